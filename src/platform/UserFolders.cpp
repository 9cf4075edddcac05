#include "platform/UserFolders.h"

#include <cstdlib>
#include <fstream>

namespace platform {

namespace {

// One line: XDG_<KEY>_DIR="$HOME/..." or an absolute path in quotes.
bool ReadEntry(const std::string& line, const std::string& key, const std::string& home, std::string* out) {
  const std::string prefix = "XDG_" + key + "_DIR=";
  if (line.compare(0, prefix.size(), prefix) != 0) return false;
  std::string value = line.substr(prefix.size());
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return false;
  value = value.substr(1, value.size() - 2);
  if (value.compare(0, 5, "$HOME") == 0) {
    value = home + value.substr(5);
  } else if (value.empty() || value.front() != '/') {
    return false;
  }
  while (value.size() > 1 && value.back() == '/') value.pop_back();
  // "$HOME/" alone means the feature is off for that folder.
  if (value == home) return false;
  *out = value;
  return true;
}

}  // namespace

std::string GetXdgUserFolder(const std::string& key, const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string file =
      (config && config[0] == '/' ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  std::string found;
  while (std::getline(in, line))
    if (ReadEntry(line, key, home, &found)) return found;
  return home + (key == "DESKTOP" ? "/Desktop" : "/Documents");
}

}  // namespace platform
