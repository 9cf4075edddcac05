/*
 * Set raises a flag under the mutex and wakes one waiter, and Wait lowers it before letting go of
 * that mutex.
 */
#include "platform/AutoResetEvent.h"

#include <chrono>

namespace platform {

void AutoResetEvent::Set() {
  std::lock_guard<std::mutex> guard(FMutex);
  FSignalled = true;
  FSignal.notify_one();
}

void AutoResetEvent::Reset() {
  std::lock_guard<std::mutex> guard(FMutex);
  FSignalled = false;
}

bool AutoResetEvent::Wait(int timeoutMs) {
  std::unique_lock<std::mutex> lock(FMutex);
  if (timeoutMs < 0)
    FSignal.wait(lock, [this] { return FSignalled; });
  else
    FSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return FSignalled; });
  // Covers both branches: a timeout without a signal gives false, and a timeout of 0 merely polls.
  const bool signalled = FSignalled;
  FSignalled = false;
  return signalled;
}

}  // namespace platform
