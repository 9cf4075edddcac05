/*
 * Passes each call on to one pthread read/write lock; the try forms turn its result, zero for
 * success, into 1 or 0.
 */
#include "common/QVSRWLock.h"

void QVSRWLock::Init() {}

void QVSRWLock::Destroy() {}

void QVSRWLock::Lock() { pthread_rwlock_wrlock(&FLock); }

void QVSRWLock::Unlock() { pthread_rwlock_unlock(&FLock); }

int QVSRWLock::TryLock() { return pthread_rwlock_trywrlock(&FLock) == 0 ? 1 : 0; }

void QVSRWLock::LockShared() { pthread_rwlock_rdlock(&FLock); }

void QVSRWLock::UnlockShared() { pthread_rwlock_unlock(&FLock); }

int QVSRWLock::TryLockShared() { return pthread_rwlock_tryrdlock(&FLock) == 0 ? 1 : 0; }
