#include "common/QVThread.h"

#include "common/DebugLog.h"
#include "platform/ThreadPriority.h"

namespace {

// Runs on the new thread before its callback.
void ApplyPriority(int code) {
  const int priority = ToWin32Priority(code);
  if (platform::SetCallerThreadPriority(priority)) return;
  // Raising priorities needs rights most users lack; say so once, not per thread.
  static std::atomic<bool> s_reported{false};
  if (!s_reported.exchange(true))
    DebugLog("warning: thread priority %d was refused by the system; the thread runs at the one it had",
             priority);
}

// A held thread is never replaced: its callback may still use the fields.
bool RefuseRestart(const platform::NativeThread& thread, const char* owner) {
  if (!thread.IsStarted()) return false;
  DebugLog("error: %s -- the thread was started already", owner);
  return true;
}

int StartWorker(platform::NativeThread& thread, platform::NativeThread::Entry entry, void* self,
                const char* owner) {
  if (!thread.Start(entry, self)) {
    DebugLog("error: %s -- cannot create the thread", owner);
    return 0;
  }
  return 1;
}

}  // namespace

int ToWin32Priority(int code) {
  switch (code) {
    case 1: return -2;
    case 2: return -1;
    case 3: return 0;
    case 4: return 1;
    case 5: return 2;
    case 6: return 15;
    default: return -15;
  }
}

int JoinWorker(platform::NativeThread& thread, int waitMs, const char* owner) {
  if (!thread.IsStarted()) return 1;
  if (thread.IsCallerThread()) {
    DebugLog("error: %s -- a worker cannot wait for its own end", owner);
    return 0;
  }
  const int inTime = thread.WaitForEnd(waitMs) ? 1 : 0;
  if (!inTime)
    DebugLog("error: %s -- worker still running after %d ms, waiting for it to end", owner, waitMs);
  thread.Join();
  return inTime;
}

QVThread::~QVThread() {
  // A worker deleting its own object cannot wait for itself; the thread is
  // detached and touches nothing of the object afterwards.
  if (!FThread.IsCallerThread()) Join();
}

int QVThread::Start(QVThreadCallback callback, void* user, int priority) {
  if (RefuseRestart(FThread, "QVThread::Start")) return 0;
  FCallback = callback;
  FUser = user;
  FPriority = priority;
  return StartWorker(FThread, &QVThread::ThreadProc, this, "QVThread::Start");
}

void QVThread::Join() { JoinWorker(FThread, kThreadStopWaitMs, "QVThread::Join"); }

void QVThread::ThreadProc(void* self) {
  auto* thread = static_cast<QVThread*>(self);
  ApplyPriority(thread->FPriority);
  if (thread->FCallback) thread->FCallback(thread->FUser);
}

QVPeriodicThread::~QVPeriodicThread() {
  // Deleted by its own callback: the worker leaves once the callback returns.
  if (!FThread.IsCallerThread()) Stop();
}

int QVPeriodicThread::Start(QVThreadCallback callback, void* user, int priority, int periodMs) {
  if (RefuseRestart(FThread, "QVPeriodicThread::Start")) return 0;
  FCallback = callback;
  FUser = user;
  FPriority = priority;
  FPeriodMs = periodMs;
  FStop.store(0);
  FWakeEvent.Reset();
  return StartWorker(FThread, &QVPeriodicThread::PeriodicThreadProc, this, "QVPeriodicThread::Start");
}

void QVPeriodicThread::Wake() { FWakeEvent.Set(); }

void QVPeriodicThread::Stop() {
  FStop.store(1);
  FWakeEvent.Set();
  JoinWorker(FThread, kThreadStopWaitMs, "QVPeriodicThread::Stop");
}

void QVPeriodicThread::PeriodicThreadProc(void* self) {
  auto* thread = static_cast<QVPeriodicThread*>(self);
  ApplyPriority(thread->FPriority);
  if (!thread->FCallback) return;
  for (;;) {
    thread->FWakeEvent.Wait(thread->FPeriodMs);
    if (thread->FStop.load()) return;
    thread->FCallback(thread->FUser);
    if (platform::NativeThread::CallerWasReleased() || thread->FStop.load()) return;
  }
}
