#pragma once
// The process's memory as the desktop system reports it.
#include <cstdint>

namespace platform {

// Memory the system could give without swapping (MemAvailable), in bytes; 0
// when unknown.
std::uint64_t GetFreePhysicalMemory();
// Linux keeps no per-process working-set bounds: the request is accepted and
// nothing changes (pages are not locked). Always 1.
int SetProcessWorkingSet(std::uint64_t minimumBytes, std::uint64_t maximumBytes);

}  // namespace platform
