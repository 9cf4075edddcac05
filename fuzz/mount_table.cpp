// The mount table, whose mount points and sources carry names users and
// removable media choose, read into the drive table.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "common/DriveTable.h"
#include "platform/MountTable.h"

namespace {
std::string g_text;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  SetDriveSources({[] { return g_text; }, [] { return std::vector<std::string>(); }});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  g_text.assign(reinterpret_cast<const char*>(data), size);
  platform::ParseMountInfo(g_text);
  const int count = EnumerateDrives();
  for (int i = -1; i <= count; ++i) {
    std::string name, root;
    int kind = 0;
    GetDriveEntry(i, &name, &root, &kind);
  }
  return 0;
}
