/*
 * Checks which try-locks succeed while a lock is free, held exclusively or held shared, on both a
 * static and a heap-allocated lock. Each attempt runs on a second thread that is joined before its
 * results are read.
 */
#include "common/QVSRWLock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {
// Statics are ready before main runs.
constinit QVSRWLock g_staticLock;
}  // namespace

TEST(QVSRWLock, TryLockRespectsExclusiveAndSharedHolders) {
  enum Held { kNone, kExclusive, kShared };
  const struct {
    Held held;
    int tryExclusive, tryShared;
  } table[] = {{kNone, 1, 1}, {kExclusive, 0, 0}, {kShared, 0, 1}};
  for (QVSRWLock* lock : {&g_staticLock, new QVSRWLock}) {
    lock->Init();
    for (const auto& row : table) {
      if (row.held == kExclusive) lock->Lock();
      if (row.held == kShared) lock->LockShared();
      // Tried from another thread: the lock is not recursive.
      int gotExclusive = -1, gotShared = -1;
      std::thread([&] {
        gotExclusive = lock->TryLock();
        // Released at once, so that the shared attempt that follows meets only the outer holder
        // and not this thread's own lock.
        if (gotExclusive) lock->Unlock();
        gotShared = lock->TryLockShared();
        if (gotShared) lock->UnlockShared();
      }).join();
      EXPECT_EQ(gotExclusive, row.tryExclusive) << "held " << row.held;
      EXPECT_EQ(gotShared, row.tryShared) << "held " << row.held;
      if (row.held == kExclusive) lock->Unlock();
      if (row.held == kShared) lock->UnlockShared();
    }
    lock->Destroy();
    if (lock != &g_staticLock) delete lock;
  }
}
