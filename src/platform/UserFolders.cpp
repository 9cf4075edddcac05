/*
 * Finds the user's folders, login name and executable path by trying sources in order and falling
 * back when one gives nothing usable. The environment comes first for the home folder but last for
 * the login name. XdgEntry reads the desktop's folder settings, and its two callers differ in what
 * they accept: only GetUserDocumentsFolder checks that the folder exists.
 */
#include "platform/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace platform {
namespace {

// Stops at one character, so the root "/" stays whole.
std::string StripTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The entry's strings lie in buffer, so both arguments must outlive the use of the result. Null
// means an error or no such user.
const passwd* OwnEntry(std::vector<char>& buffer, passwd& entry) {
  passwd* found = nullptr;
  buffer.resize(16384);
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0) return nullptr;
  return found;
}

bool IsFolder(const std::string& path) {
  struct stat st{};
  // stat follows links, so a link to a folder counts as a folder.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// XDG_<key>_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (else ~/.config): only
// "$HOME/..." or absolute values; empty when absent or disabled (the value
// is the home folder itself).
std::string XdgEntry(const std::string& key, const std::string& home) {
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
    config = xdg;
  else
    config = home + "/.config";
  std::ifstream dirs(config + "/user-dirs.dirs");
  std::string line;
  const std::string prefix = "XDG_" + key + "_DIR=\"";
  while (std::getline(dirs, line)) {
    // The first line with this key decides; if its value is unusable, later lines are not tried.
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    const std::size_t end = line.find('"', prefix.size());
    if (end == std::string::npos) return {};
    std::string value = line.substr(prefix.size(), end - prefix.size());
    // With home "/home/u", "$HOME/Texts/" becomes "/home/u/Texts", while "$HOME/" ends up equal to
    // home and so counts as disabled.
    if (value.compare(0, 5, "$HOME") == 0)
      value = home + value.substr(5);
    else if (value.empty() || value[0] != '/')
      return {};
    value = StripTrailingSlash(value);
    return value == home ? std::string() : value;
  }
  return {};
}

}  // namespace

std::string GetUserHomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return StripTrailingSlash(home);
  std::vector<char> buffer;
  passwd entry{};
  if (const passwd* own = OwnEntry(buffer, entry); own && own->pw_dir && *own->pw_dir == '/')
    return StripTrailingSlash(own->pw_dir);
  return "/";
}

std::string GetUserDocumentsFolder() {
  const std::string home = GetUserHomeFolder();
  std::string value = XdgEntry("DOCUMENTS", home);
  if (!value.empty() && IsFolder(value)) return value;
  if (IsFolder(home + "/Documents")) return home + "/Documents";
  return home;
}

// The result may not exist yet; a key other than DESKTOP or MUSIC falls back to Documents.
std::string GetXdgUserFolder(const std::string& key, const std::string& home) {
  std::string value = XdgEntry(key, home);
  if (!value.empty()) return value;
  if (key == "DESKTOP") return home + "/Desktop";
  if (key == "MUSIC") return home + "/Music";
  return home + "/Documents";
}

std::string GetUserLoginName() {
  std::vector<char> buffer;
  passwd entry{};
  if (const passwd* own = OwnEntry(buffer, entry); own && own->pw_name && *own->pw_name)
    return own->pw_name;
  for (const char* name : {"USER", "LOGNAME"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return {};
}

std::string GetExecutablePath() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return {};
  // readlink adds no terminator, so the length bounds the string.
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

int CreatePrivateFolder(const std::string& path) {
  if (IsFolder(path)) return 1;
  // EEXIST may mean that someone else made the folder just now, or that a plain file has the name;
  // the last check tells them apart.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return 0;
  return IsFolder(path) ? 1 : 0;
}

}  // namespace platform
