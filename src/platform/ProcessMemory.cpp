/*
 * Reports available memory, falling back on sysinfo's free RAM when /proc/meminfo cannot be read
 * or yields no figure above zero.
 */
#include "platform/ProcessMemory.h"

#include <sys/sysinfo.h>

#include <cstdio>
#include <cstring>

namespace platform {

std::uint64_t GetFreePhysicalMemory() {
  if (FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, meminfo))
      if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) break;
    std::fclose(meminfo);
    // The file counts in KiB: 2048 becomes 2097152 bytes.
    if (kib) return kib * 1024ULL;
  }
  struct sysinfo info{};
  if (sysinfo(&info) != 0) return 0;
  return static_cast<std::uint64_t>(info.freeram) * info.mem_unit;
}

int SetProcessWorkingSet(std::uint64_t, std::uint64_t) { return 1; }

}  // namespace platform
