#pragma once
// Processor times as the desktop system reports them, in 100-ns units. The
// machine's times are summed over all processors since boot, and its kernel
// time includes its idle time.
#include <cstdint>

namespace platform {

// From the first line of /proc/stat: idle = idle + iowait; user = user + nice;
// kernel = system + irq + softirq + steal + idle.
bool GetSystemTimes(uint64_t* idle, uint64_t* kernel, uint64_t* user);
// This process's times, all its threads included (getrusage).
bool GetProcessTimes(uint64_t* kernel, uint64_t* user);

}  // namespace platform
