/*
 * Holds one locked copy of the configured values and decides whether a path lies inside the
 * allowed media folders.
 */
#include "channel/ChannelCoresValues.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex g_lock;
TChannelCoresValues g_values;

// Gives the absolute path with links and ".." resolved, or an empty string when the path does not
// exist.
std::string Resolve(const std::string& path) {
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return std::string();
  return resolved;
}

}  // namespace

void SetChannelCoresValues(const TChannelCoresValues& values) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_values = values;
}

TChannelCoresValues GetChannelCoresValues() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_values;
}

int IsInsideMediaRoots(const std::string& path) {
  if (path.empty() || path[0] != '/') return 0;
  const std::string file = Resolve(path);
  struct stat info;
  if (file.empty() || stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  for (const std::string& root : GetChannelCoresValues().mediaRoots) {
    if (root.empty() || root[0] != '/') continue;
    std::string folder = Resolve(root);
    if (folder.empty()) continue;
    // The closing slash keeps the match to whole folder names: root /media/a must not accept
    // /media/ab/x.mp3.
    if (folder.back() != '/') folder += '/';
    if (file.compare(0, folder.size(), folder) == 0) return 1;
  }
  return 0;
}
