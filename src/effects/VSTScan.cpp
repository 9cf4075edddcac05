// The plug-in scan of the VST host: folders, the probe in a process of its
// own (the probe program, VSTProbe.h), and the check of a registry entry
// before its library is loaded.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/DebugLog.h"
#include "common/QVFileSystem.h"
#include "common/QVString.h"
#include "effects/ExtEffects.h"
#include "effects/VSTEffect.h"
#include "effects/VSTProbe.h"

extern char** environ;

int CheckVSTEntry(ExtEffectEntry& entry);

namespace {

std::string g_effectsFolder;
std::string g_installFolder;
// Set by static initializers of programs that embed the scan too, so it is
// made on first use.
std::string& ProbeProgram() {
  static std::string program;
  return program;
}
const std::vector<std::string>* g_systemFolders = nullptr;

constexpr char kPluginSuffix[] = ".so";
constexpr size_t kPluginSuffixLength = sizeof kPluginSuffix - 1;
// How often a waiting probe looks at its cancel flag.
constexpr int kCancelPollMs = 50;

bool EndsWithSuffix(const std::string& path) {
  return path.size() >= kPluginSuffixLength &&
         strcasecmp(path.c_str() + path.size() - kPluginSuffixLength, kPluginSuffix) == 0;
}

bool FileStamp(const std::string& path, std::int64_t* size, std::int64_t* time) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = st.st_size;
  *time = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return true;
}

// What the probe program reported of a plug-in.
struct ProbeReport {
  int stage = -1;
  int parameter = -1;
  int inputs = 0;
  int outputs = 0;
  int result = -1;  // TVSTProbeResult; -1 while the run did not end
  std::string name;
};

void ParseReport(const std::string& text, ProbeReport& report) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    std::istringstream values(rest);
    if (key == "stage") {
      report.parameter = -1;
      values >> report.stage >> report.parameter;
    } else if (key == "layout") {
      values >> report.inputs >> report.outputs;
    } else if (key == "name") {
      report.name = rest.substr(0, static_cast<size_t>(kVSTTextSize - 1));
    } else if (key == "result") {
      values >> report.result;
    }
  }
}

// Where the run stopped, for the log: "while processing audio".
std::string Where(const ProbeReport& report) {
  std::string text = "while ";
  text += VSTProbeStageText(report.stage);
  if (report.stage == kVSTProbeChangingParameter && report.parameter >= 0)
    text += " " + std::to_string(report.parameter);
  return text;
}

// Starts the probe program on path with the report pipe as descriptor 3.
pid_t StartProbe(const std::string& path, int reportWrite) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  posix_spawn_file_actions_adddup2(&actions, reportWrite, kVSTProbeReportFd);
  // Every signal as a fresh program has it, whatever the starting thread
  // blocks or ignores: a plug-in's crash must end the probe.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string program = ProbeProgram();
  std::string argument = path;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = -1;
  // An argument vector, never a shell: nothing in the path is run.
  if (posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ) != 0) child = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

enum class ProbeEnd { kAnswered, kFailed, kTimedOut, kCancelled };

// Runs the probe program on path; the library's code never runs in this
// process, so a crash, a hang or an exit there costs only the probe.
ProbeEnd ProbeInChild(const std::string& path, int timeLimitMs, const std::atomic<int>* cancel,
                      ProbeReport& report, int& status) {
  DebugLog("VSTScan -- probing %s", path.c_str());
  if (ProbeProgram().empty() || access(ProbeProgram().c_str(), X_OK) != 0) {
    DebugLog("error: VSTScan -- no probe program (%s): %s not listed", ProbeProgram().c_str(), path.c_str());
    return ProbeEnd::kFailed;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return ProbeEnd::kFailed;
  // The write end must not already be the descriptor it becomes in the child
  // (a duplicate onto itself would keep its close-on-exec flag).
  if (fds[1] == kVSTProbeReportFd) {
    const int moved = fcntl(fds[1], F_DUPFD_CLOEXEC, kVSTProbeReportFd + 1);
    close(fds[1]);
    fds[1] = moved;
  }
  const pid_t child = fds[1] >= 0 ? StartProbe(path, fds[1]) : -1;
  if (fds[1] >= 0) close(fds[1]);
  if (child < 0) {
    close(fds[0]);
    DebugLog("error: VSTScan -- the probe program (%s) does not start", ProbeProgram().c_str());
    return ProbeEnd::kFailed;
  }
  std::string reply;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
  ProbeEnd end = ProbeEnd::kTimedOut;
  while (true) {
    if (cancel && cancel->load()) {
      end = ProbeEnd::kCancelled;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    const int wait = static_cast<int>(cancel && left > kCancelPollMs ? kCancelPollMs : left);
    const int ready = poll(&p, 1, wait);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char buffer[512];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      end = ProbeEnd::kAnswered;
      break;
    }
    reply.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (end != ProbeEnd::kAnswered) kill(child, SIGKILL);
  status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ParseReport(reply, report);
  if (end == ProbeEnd::kAnswered && (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.result < 0))
    end = ProbeEnd::kFailed;
  return end;
}

// The channel layouts CVSTEffect runs: mono or stereo in, stereo out.
bool LoadableLayout(const ProbeReport& report) {
  return report.inputs >= 1 && report.inputs <= 2 && report.outputs == 2;
}

// True when the plug-in loads, is an effect and ran without a fault; says
// why in the log otherwise.
bool ProbeUsable(const std::string& path, std::string& name, int timeLimitMs, const std::atomic<int>* cancel,
                 ProbeReport& report) {
  name.clear();
  // A plug-in known to misbehave in hosts is never listed.
  if (GetPluginNameFromPath(path) == "vanguard") return false;
  int status = 0;
  switch (ProbeInChild(path, timeLimitMs, cancel, report, status)) {
    case ProbeEnd::kCancelled:
      DebugLog("VSTScan -- probe of %s cancelled", path.c_str());
      return false;
    case ProbeEnd::kTimedOut:
      DebugLog("warning: VSTScan -- %s did not answer in time (%d ms) %s: not listed", path.c_str(),
               timeLimitMs, Where(report).c_str());
      return false;
    case ProbeEnd::kFailed:
      if (WIFSIGNALED(status))
        DebugLog("warning: VSTScan -- %s failed while probed: it crashed (signal %d, %s) %s: not listed",
                 path.c_str(), WTERMSIG(status), strsignal(WTERMSIG(status)), Where(report).c_str());
      else if (WIFEXITED(status) && report.stage >= 0)
        DebugLog("warning: VSTScan -- %s failed while probed: it ended the probe (status %d) %s: not listed",
                 path.c_str(), WEXITSTATUS(status), Where(report).c_str());
      return false;
    case ProbeEnd::kAnswered: break;
  }
  if (report.result != kVSTProbeUsable) {
    DebugLog("VSTScan -- %s not listed: %s", path.c_str(), VSTProbeResultText(report.result));
    return false;
  }
  name = report.name;
  return true;
}

}  // namespace

int ProbeVSTPlugin(const std::string& path, std::string& name, int timeLimitMs, const std::atomic<int>* cancel) {
  ProbeReport report;
  if (!ProbeUsable(path, name, timeLimitMs, cancel, report)) return 0;
  if (!LoadableLayout(report)) {
    // Listed, it would only fail when the user adds it.
    DebugLog("VSTScan -- %s has %d inputs and %d outputs: not listed", path.c_str(), report.inputs,
             report.outputs);
    name.clear();
    return 0;
  }
  return 1;
}

int ProbeVSTEntry(const std::string& path, ExtEffectEntry& entry, const std::atomic<int>* cancel) {
  entry = ExtEffectEntry();
  if (!FileStamp(path, &entry.probedSize, &entry.probedTime)) return 0;  // regular files only
  if (!ProbeVSTPlugin(path, entry.name, kVSTProbeTimeLimitMs, cancel)) return 0;
  entry.type = kEffectTypeVST;
  entry.filename = path;
  return 1;
}

int CheckVSTEntry(ExtEffectEntry& entry) {
  const std::string& path = entry.filename;
  std::int64_t size = 0, time = 0;
  if (path.empty() || path[0] != '/' || !EndsWithSuffix(path) || !FileStamp(path, &size, &time)) {
    DebugLog("error: CVSTEffect -- %s is not a plug-in file", path.c_str());
    return 0;
  }
  if (size == entry.probedSize && time == entry.probedTime) return 1;
  // Not probed in this run, or changed since: probed again first, run as the
  // host runs it. Its channel layout is the loader's to judge, with a
  // message to the user.
  std::string name;
  ProbeReport report;
  if (!ProbeUsable(path, name, kVSTProbeTimeLimitMs, nullptr, report)) return 0;
  entry.probedSize = size;
  entry.probedTime = time;
  return 1;
}

namespace {

using FolderId = std::pair<dev_t, ino_t>;

// Lists one folder and, depth permitting, its subfolders.
void ListFolderTree(const std::string& folder, int depth, std::set<FolderId>& seen, std::vector<std::string>& out) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  // A folder reached a second time (a link to a folder above it, or two
  // links to one folder) is not listed again.
  if (!seen.insert({st.st_dev, st.st_ino}).second) return;
  std::vector<std::string> files, folders;
  QVFileSystem::FindHandle handle = nullptr;
  QVString entryName;
  int isFolder = 0;
  for (int found = QVFileSystem::FindFirstEntry(QVString(folder.c_str()), QVString("*"), &handle,
                                                &entryName, &isFolder);
       found; found = QVFileSystem::FindNextEntry(handle, &entryName, &isFolder)) {
    char utf8[4096];
    entryName.toUTF8(utf8, sizeof utf8);
    const std::string name = utf8;
    if (isFolder) {
      if (name != "." && name != "..") folders.push_back(name);
    } else if (EndsWithSuffix(name)) {
      files.push_back(name);
    }
  }
  QVFileSystem::FindClose(handle);
  for (const std::string& file : files) {
    const std::string path = folder + "/" + file;
    std::int64_t size = 0, time = 0;
    if (FileStamp(path, &size, &time)) out.push_back(path);  // regular files only
  }
  if (depth <= 0) return;
  for (const std::string& sub : folders) ListFolderTree(folder + "/" + sub, depth - 1, seen, out);
}

}  // namespace

std::vector<std::string> ListVSTFolders(const std::vector<std::string>& folders) {
  std::vector<std::string> files;
  // One set for all: a folder two scan folders lead to (Debian links its
  // packages' folders into both "vst" and "lxvst") is listed once.
  std::set<FolderId> seen;
  for (std::string folder : folders) {
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty() || folder[0] != '/' || !QVFileSystem::IsFolder(folder.c_str())) continue;
    ListFolderTree(folder, kVSTScanDepth, seen, files);
  }
  return files;
}

std::vector<std::string> ListVSTFolder(const std::string& folder) { return ListVSTFolders({folder}); }

namespace {

void ProbeAndAdd(const std::vector<std::string>& candidates) {
  for (const std::string& path : candidates) {
    if (GetExtEffectCount(-1) >= kMaxExtEffects) return;
    ExtEffectEntry entry;
    if (ProbeVSTEntry(path, entry) && !AddExtEffect(entry)) return;
  }
}

}  // namespace

void ScanVSTFolder(const std::string& folder) { ProbeAndAdd(ListVSTFolder(folder)); }

std::vector<std::string> GetVSTScanFolders(const std::string& folder) {
  std::vector<std::string> folders;
  auto add = [&folders](const std::string& f) {
    if (!f.empty() && f[0] == '/') folders.push_back(f);
  };
  add(folder);
  if (!g_effectsFolder.empty()) add(g_effectsFolder + "vst");
  if (!g_installFolder.empty()) add(g_installFolder + "effects/vst");
  std::vector<std::string> listed;
  if (const char* env = std::getenv("VST_PATH")) {
    std::string list = env;
    for (size_t start = 0; start <= list.size();) {
      size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      const std::string part = list.substr(start, end - start);
      if (!part.empty()) {
        add(part);
        listed.push_back(part);
      }
      start = end + 1;
    }
  }
  // The folders Linux distributions install plug-ins into: "vst" of old,
  // "lxvst" where Debian puts its packages'.
  std::vector<std::string> usual;
  const char* home = std::getenv("HOME");
  const std::string homeFolder = home && *home ? home : "";
  if (g_systemFolders) {
    usual = *g_systemFolders;
    for (const char* sub : {"/.vst", "/.lxvst"})
      if (!homeFolder.empty()) usual.push_back(homeFolder + sub);
  } else {
    for (const char* kind : {"vst", "lxvst"}) {
      usual.push_back(std::string("/usr/lib/") + kind);
      usual.push_back(std::string("/usr/local/lib/") + kind);
      if (!homeFolder.empty()) usual.push_back(homeFolder + "/." + kind);
    }
  }
  for (const std::string& d : usual) {
    bool named = false;
    for (const std::string& l : listed) named = named || l == d;
    if (!named) add(d);
  }
  return folders;
}

void ScanVSTPlugins(const std::string& folder) { ProbeAndAdd(ListVSTFolders(GetVSTScanFolders(folder))); }

void SetEffectsFolder(const std::string& folder) { g_effectsFolder = folder; }
void SetInstallFolder(const std::string& folder) { g_installFolder = folder; }
void SetVSTProbeProgram(const std::string& path) { ProbeProgram() = path; }
const std::string& GetVSTProbeProgram() { return ProbeProgram(); }
void SetVSTSystemFolders(const std::vector<std::string>* folders) { g_systemFolders = folders; }
