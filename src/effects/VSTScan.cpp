// The plug-in scan of the VST host: folders, the probe in a child process,
// and the check of a registry entry before its library is loaded.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/DebugLog.h"
#include "common/QVFileSystem.h"
#include "common/QVString.h"
#include "effects/ExtEffects.h"
#include "effects/VSTEffect.h"
#include "platform/Vst2.h"

vst::AEffect* OpenVSTLibrary(const std::string& path, void** library, int withMacho);
void CloseVSTPlugin(vst::AEffect* plugin);
int CheckVSTEntry(ExtEffectEntry& entry);

namespace {

std::string g_effectsFolder;
std::string g_installFolder;

constexpr char kSuffix[] = ".so";
constexpr size_t kSuffixLength = sizeof kSuffix - 1;

bool EndsWithSuffix(const std::string& path) {
  return path.size() >= kSuffixLength &&
         strcasecmp(path.c_str() + path.size() - kSuffixLength, kSuffix) == 0;
}

bool FileStamp(const std::string& path, std::int64_t* size, std::int64_t* time) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = st.st_size;
  *time = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return true;
}

// What the child process learnt of a plug-in.
struct ProbeAnswer {
  std::int32_t usable = 0;
  std::int32_t inputs = 0;
  std::int32_t outputs = 0;
  std::int32_t nameLength = 0;
};

// The probe's steps, run in the child process.
int ProbeHere(const std::string& path, std::string& name, ProbeAnswer& answer) {
  name.clear();
  void* library = nullptr;
  vst::AEffect* plugin = OpenVSTLibrary(path, &library, 1);
  if (!plugin) return 0;
  plugin->resvd1 = 0;
  plugin->resvd2 = 0;
  auto dispatch = [plugin](std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                           float opt) { return plugin->dispatcher(plugin, opcode, index, value, ptr, opt); };
  int usable = 1;
  dispatch(vst::effOpen, 0, 0, nullptr, 0.0f);
  dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  dispatch(vst::effSetBlockSize, 0, 4410, nullptr, 0.0f);
  answer.inputs = plugin->numInputs;
  answer.outputs = plugin->numOutputs;
  const auto version = dispatch(vst::effGetVstVersion, 0, 0, nullptr, 0.0f);
  dispatch(vst::effGetPlugCategory, 0, 0, nullptr, 0.0f);
  dispatch(vst::effIdentify, 0, 0, nullptr, 0.0f);
  name = GetPluginNameFromPath(path);
  if (version >= 2) {
    char text[kVSTTextSize] = {};
    dispatch(vst::effGetEffectName, 0, 0, text, 0.0f);
    text[kVSTTextSize - 1] = '\0';
    if (std::strlen(text) > 1) name = text;
    if (plugin->flags & vst::effFlagsIsSynth) usable = 0;
  }
  if (version >= 2300) dispatch(vst::effSetPanLaw, 0, 0, nullptr, 0.707107f);
  dispatch(vst::effSetProgram, 0, 0, nullptr, 0.0f);
  dispatch(vst::effMainsChanged, 0, 1, nullptr, 0.0f);
  if (version >= 2300) dispatch(vst::effStartProcess, 0, 0, nullptr, 0.0f);
  CloseVSTPlugin(plugin);
  dlclose(library);
  return usable;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string GetPluginNameFromPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (EndsWithSuffix(name)) name.resize(name.size() - kSuffixLength);
  return name;
}

namespace {

// Runs the probe in a child process; the library's own code never runs in
// this one, so a crash, a hang or an exit there costs only the child. False
// when the child gave no complete answer.
bool ProbeInChild(const std::string& path, std::string& name, int timeLimitMs, ProbeAnswer& answer) {
  DebugLog("VSTScan -- probing %s", path.c_str());
  int fds[2];
  if (pipe(fds) != 0) return false;
  // The child inherits our unwritten stdio buffers; a library that calls
  // exit() there would write them a second time.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child == 0) {
    close(fds[0]);
    std::string found;
    ProbeAnswer mine;
    mine.usable = ProbeHere(path, found, mine);
    if (found.size() >= static_cast<size_t>(kVSTTextSize)) found.resize(kVSTTextSize - 1);
    mine.nameLength = static_cast<std::int32_t>(found.size());
    const bool ok = WriteAll(fds[1], &mine, sizeof mine) && WriteAll(fds[1], found.data(), found.size());
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  std::string reply;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
  bool ended = false;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[512];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ended = true;
    else reply.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (!ended) {
    DebugLog("warning: VSTScan -- %s did not answer in time", path.c_str());
    kill(child, SIGKILL);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || reply.size() < sizeof answer) {
    if (ended) DebugLog("warning: VSTScan -- %s failed while probed", path.c_str());
    return false;
  }
  std::memcpy(&answer, reply.data(), sizeof answer);
  if (answer.nameLength < 0 || reply.size() != sizeof answer + static_cast<size_t>(answer.nameLength))
    return false;
  name.assign(reply.data() + sizeof answer, static_cast<size_t>(answer.nameLength));
  return true;
}

// The channel layouts CVSTEffect runs: mono or stereo in, stereo out.
bool LoadableLayout(const ProbeAnswer& answer) {
  return answer.inputs >= 1 && answer.inputs <= 2 && answer.outputs == 2;
}

// True when the plug-in loads and is an effect.
bool ProbeUsable(const std::string& path, std::string& name, int timeLimitMs, ProbeAnswer& answer) {
  name.clear();
  // A plug-in known to misbehave in hosts is never listed.
  if (GetPluginNameFromPath(path) == "vanguard") return false;
  return ProbeInChild(path, name, timeLimitMs, answer) && answer.usable == 1;
}

}  // namespace

int ProbeVSTPlugin(const std::string& path, std::string& name, int timeLimitMs) {
  ProbeAnswer answer;
  if (!ProbeUsable(path, name, timeLimitMs, answer)) return 0;
  if (!LoadableLayout(answer)) {
    // Listed, it would only fail when the user adds it.
    DebugLog("VSTScan -- %s has %d inputs and %d outputs: not listed", path.c_str(),
             static_cast<int>(answer.inputs), static_cast<int>(answer.outputs));
    return 0;
  }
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
  // Not probed in this run, or changed since: probe it again first. Its
  // channel layout is the loader's to judge, with a message to the user.
  std::string name;
  ProbeAnswer answer;
  if (!ProbeUsable(path, name, kVSTProbeTimeLimitMs, answer)) return 0;
  entry.probedSize = size;
  entry.probedTime = time;
  return 1;
}

namespace {

using FolderId = std::pair<dev_t, ino_t>;

// Scans one folder and, depth permitting, its subfolders. False once the
// registry is full.
bool ScanFolderTree(const std::string& folder, int depth, std::set<FolderId>& seen) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
  // A folder reached a second time (a link to a folder above it, or two
  // links to one folder) is not scanned again.
  if (!seen.insert({st.st_dev, st.st_ino}).second) return true;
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
    ExtEffectEntry entry;
    if (!FileStamp(path, &entry.probedSize, &entry.probedTime)) continue;  // regular files only
    if (!ProbeVSTPlugin(path, entry.name)) continue;
    entry.type = kEffectTypeVST;
    entry.filename = path;
    if (!AddExtEffect(entry)) return false;
  }
  if (depth <= 0) return true;
  for (const std::string& sub : folders)
    if (!ScanFolderTree(folder + "/" + sub, depth - 1, seen)) return false;
  return true;
}

}  // namespace

void ScanVSTFolder(const std::string& folderIn) {
  std::string folder = folderIn;
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || folder[0] != '/' || !QVFileSystem::IsFolder(folder.c_str())) return;
  std::set<FolderId> seen;
  ScanFolderTree(folder, kVSTScanDepth, seen);
}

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
  std::vector<std::string> defaults = {"/usr/lib/vst", "/usr/local/lib/vst"};
  if (const char* home = std::getenv("HOME"); home && *home) defaults.push_back(std::string(home) + "/.vst");
  for (const std::string& d : defaults) {
    bool named = false;
    for (const std::string& l : listed) named = named || l == d;
    if (!named) add(d);
  }
  return folders;
}

void ScanVSTPlugins(const std::string& folder) {
  for (const std::string& f : GetVSTScanFolders(folder)) ScanVSTFolder(f);
}

void SetEffectsFolder(const std::string& folder) { g_effectsFolder = folder; }
void SetInstallFolder(const std::string& folder) { g_installFolder = folder; }
