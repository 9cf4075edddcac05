/*
 * Converts the kernel's processor counters to 100-ns units, for the whole machine from /proc/stat
 * and for this process from getrusage. On failure both functions return false and leave the
 * outputs untouched; a null output is skipped.
 */
#include "platform/SystemTimes.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace platform {

namespace {

constexpr uint64_t kUnitsPerSecond = 10000000;  // 100-ns units

// Reads the start of a small file; returns the bytes read or -1.
int ReadStart(const char* path, char* buffer, int size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  int total = 0;
  // One read may return less than asked, so it goes on until the buffer is full or the file ends.
  // The text gets no terminator; callers must use the length.
  while (total < size) {
    const ssize_t n = ::read(fd, buffer + total, static_cast<size_t>(size - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<int>(n);
  }
  ::close(fd);
  return total;
}

uint64_t FromTimeval(const timeval& t) {
  // A microsecond is 10 units: 2 s and 500000 us give 25000000.
  return static_cast<uint64_t>(t.tv_sec) * kUnitsPerSecond + static_cast<uint64_t>(t.tv_usec) * 10;
}

}  // namespace

bool GetSystemTimes(uint64_t* idle, uint64_t* kernel, uint64_t* user) {
  char text[1024];
  const int length = ReadStart("/proc/stat", text, sizeof text);
  // The space matters: it tells the summed line from those of single processors, such as "cpu0".
  if (length < 4 || text[0] != 'c' || text[1] != 'p' || text[2] != 'u' || text[3] != ' ') return false;
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  if (ticksPerSecond <= 0) return false;

  // user nice system idle iowait irq softirq steal (later kernels add guest
  // times, which are already part of user and nice).
  uint64_t field[8] = {};
  const char* p = text + 4;
  const char* end = text + length;
  int count = 0;
  while (count < 8) {
    while (p < end && *p == ' ') ++p;
    if (p >= end || *p == '\n') break;
    const auto result = std::from_chars(p, end, field[count]);
    if (result.ec != std::errc()) return false;
    p = result.ptr;
    ++count;
  }
  // The first four fields are required; later ones that are absent count as zero.
  if (count < 4) return false;

  // At 100 ticks per second, one tick is 100000 units.
  const uint64_t scale = kUnitsPerSecond / static_cast<uint64_t>(ticksPerSecond);
  const uint64_t idleTicks = field[3] + field[4];
  if (idle) *idle = idleTicks * scale;
  // Idle time is counted in here too, so busy time is kernel + user - idle.
  if (kernel) *kernel = (field[2] + field[5] + field[6] + field[7] + idleTicks) * scale;
  if (user) *user = (field[0] + field[1]) * scale;
  return true;
}

bool GetProcessTimes(uint64_t* kernel, uint64_t* user) {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return false;
  if (kernel) *kernel = FromTimeval(usage.ru_stime);
  if (user) *user = FromTimeval(usage.ru_utime);
  return true;
}

}  // namespace platform
