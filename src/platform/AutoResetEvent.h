#pragma once
// An auto-reset event: one signal releases one wait, and signals given while
// nobody waits collapse into one that the next wait consumes.
#include <condition_variable>
#include <mutex>

namespace platform {

class AutoResetEvent {
 public:
  void Set();
  void Reset();
  // Waits until signalled or timeoutMs have passed (negative: no limit).
  // True when it was signalled; the signal is consumed.
  bool Wait(int timeoutMs);

 private:
  std::mutex FMutex;
  std::condition_variable FSignal;
  bool FSignalled = false;
};

}  // namespace platform
