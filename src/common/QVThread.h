#pragma once
// Worker threads: QVThread runs its callback once; QVPeriodicThread runs it
// after every wait of one period on its wake event, or at once when woken.
//
// Priority codes: 1 lowest, 2 below normal, 3 normal, 4 above normal,
// 5 highest, 6 time-critical; any other value (0 included) is idle.
#include <atomic>

#include "platform/AutoResetEvent.h"
#include "platform/NativeThread.h"

// A thread body: takes the user value; its result is ignored.
typedef int (*QVThreadCallback)(void* user);

// The idle priority code.
constexpr int kIdlePriority = 0;

// How long Join and Stop wait before they report a worker that does not end.
constexpr int kThreadStopWaitMs = 30000;

// The desktop scheduler's priority of a code: -2, -1, 0, 1, 2 and 15 for
// codes 1 to 6, else -15 (idle).
int ToWin32Priority(int code);

// Waits for a worker to end. After waitMs without its end it logs an error
// naming the owner and keeps waiting: owners free what the worker uses right
// after the wait. 1 when it ended in time, else 0 (also when called from the
// worker itself, which cannot wait for its own end and returns at once).
int JoinWorker(platform::NativeThread& thread, int waitMs, const char* owner);

class QVThread {
 public:
  QVThread() = default;
  // Joins a worker that was not joined yet. The worker itself may delete the
  // object from its callback.
  ~QVThread();
  QVThread(const QVThread&) = delete;
  QVThread& operator=(const QVThread&) = delete;

  // Runs callback(user) once on a new thread at the priority of the code.
  // 0 when this object already holds a thread or the system refuses one.
  int Start(QVThreadCallback callback, void* user, int priority);
  // Waits for the thread to end (see JoinWorker) and releases it.
  void Join();

 private:
  static void ThreadProc(void* self);

  QVThreadCallback FCallback = nullptr;
  void* FUser = nullptr;
  int FPriority = 0;
  platform::NativeThread FThread;
};

class QVPeriodicThread {
 public:
  QVPeriodicThread() = default;
  // Stops the worker. The callback itself may delete the object: the worker
  // then ends when the callback returns.
  ~QVPeriodicThread();
  QVPeriodicThread(const QVPeriodicThread&) = delete;
  QVPeriodicThread& operator=(const QVPeriodicThread&) = delete;

  // Starts the worker: callback(user) runs one period after the start, then
  // one period after each run ends. A negative period waits for wakes only.
  // 0 when this object already holds a thread or the system refuses one.
  int Start(QVThreadCallback callback, void* user, int priority, int periodMs);
  // Makes a waiting worker run at once; wakes given while the callback runs
  // collapse into one further run.
  void Wake();
  // Sets the stop flag, wakes the worker and waits for it (see JoinWorker).
  // Once it returns the callback does not run again.
  void Stop();

 private:
  static void PeriodicThreadProc(void* self);

  QVThreadCallback FCallback = nullptr;
  void* FUser = nullptr;
  int FPeriodMs = 0;
  int FPriority = 0;
  std::atomic<int> FStop{0};
  platform::NativeThread FThread;
  platform::AutoResetEvent FWakeEvent;
};
