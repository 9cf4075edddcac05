#include "platform/DebugOutput.h"

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace platform {

namespace {
std::atomic<DebugSink> g_sink{&DefaultDebugSink};
}

DebugSink SetDebugSink(DebugSink sink) {
  return g_sink.exchange(sink ? sink : &DefaultDebugSink);
}

void DebugOutput(const char* line, std::size_t length) {
  g_sink.load(std::memory_order_acquire)(line, length);
}

void DefaultDebugSink(const char* line, std::size_t length) {
  // One write keeps lines from different threads whole; a short write (only
  // possible on a pipe that is full or closed) is finished, never blocked on a lock.
  while (length > 0) {
    ssize_t n = ::write(STDERR_FILENO, line, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    line += n;
    length -= static_cast<std::size_t>(n);
  }
}

}  // namespace platform
