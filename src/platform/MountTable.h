#pragma once
// The mounted file systems of this process, as /proc/self/mountinfo lists
// them.
#include <string>
#include <vector>

namespace platform {

struct MountEntry {
  std::string FMountPoint;  // octal escapes (\040 ...) decoded
  std::string FFsType;
  std::string FSource;
};

// One entry per well-formed line, in the text's order; other lines are
// skipped.
std::vector<MountEntry> ParseMountInfo(const std::string& text);

// The text of /proc/self/mountinfo; empty when it cannot be read.
std::string ReadMountInfo();

}  // namespace platform
