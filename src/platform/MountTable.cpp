/*
 * Reads the kernel's mount list and turns such text into entries; the two steps are separate, so
 * the parser takes any string.
 */
#include "platform/MountTable.h"

#include <fstream>
#include <sstream>

namespace platform {

namespace {

// The kernel writes blank, tab, line feed and backslash in names as \ooo.
std::string Unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The first digit ends at 3 so that the value fits one byte: \040 gives 0*64 + 4*8 + 0 = 32, a
    // blank. A backslash without three such digits is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(const std::string& text) {
  std::vector<MountEntry> entries;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    // The optional fields vary in number, so the lone dash is searched from index 6: with one
    // optional field it sits at 7, the type at 8, the source at 9.
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (fields.size() < 6 || dash + 2 >= fields.size()) continue;
    MountEntry e;
    e.FMountPoint = Unescape(fields[4]);
    e.FFsType = Unescape(fields[dash + 1]);
    e.FSource = Unescape(fields[dash + 2]);
    if (e.FMountPoint.empty() || e.FMountPoint[0] != '/') continue;
    entries.push_back(std::move(e));
  }
  return entries;
}

std::string ReadMountInfo() {
  std::ifstream file("/proc/self/mountinfo");
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace platform
