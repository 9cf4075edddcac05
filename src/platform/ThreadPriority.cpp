#include "platform/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {

// Low among the real-time levels: above every ordinary thread, below the
// threads of sound servers and the kernel's own.
constexpr int kTimeCriticalFifoLevel = 10;

bool SetPolicy(int policy, int level) {
  sched_param param{};
  param.sched_priority = level;
  return pthread_setschedparam(pthread_self(), policy, &param) == 0;
}

// Linux keeps a nice value per thread.
bool SetNice(int nice) {
  return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0;
}

int NiceOf(int systemPriority) {
  if (systemPriority <= -2) return 10;
  if (systemPriority == -1) return 5;
  if (systemPriority == 0) return 0;
  if (systemPriority == 1) return -5;
  return -10;
}

}  // namespace

bool SetCallerThreadPriority(int systemPriority) {
  if (systemPriority <= -15) return SetPolicy(SCHED_IDLE, 0);
  if (systemPriority >= 15) {
    if (SetPolicy(SCHED_FIFO, kTimeCriticalFifoLevel)) return true;
    if (!SetPolicy(SCHED_OTHER, 0)) return false;
    return SetNice(-10) || SetNice(-5);
  }
  // A thread inherits its creator's policy; leave SCHED_IDLE or SCHED_FIFO first.
  if (!SetPolicy(SCHED_OTHER, 0)) return false;
  return SetNice(NiceOf(systemPriority));
}

}  // namespace platform
