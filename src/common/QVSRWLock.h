#pragma once
// A slim reader/writer lock: exclusive or shared, not recursive (a thread that
// holds it must not take it again). Writers are not starved by a stream of
// readers. Ready from construction, also for statics before main runs; Init
// and Destroy are kept for owners that pair them and do nothing more.
#include <pthread.h>

class QVSRWLock {
 public:
  constexpr QVSRWLock() noexcept : FLock(PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP) {}
  QVSRWLock(const QVSRWLock&) = delete;
  QVSRWLock& operator=(const QVSRWLock&) = delete;

  void Init();
  void Destroy();
  void Lock();
  void Unlock();
  // 1 when taken, else 0; never waits.
  int TryLock();
  void LockShared();
  void UnlockShared();
  int TryLockShared();

 private:
  pthread_rwlock_t FLock;
};
