#include "common/QVThread.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "support/LogCapture.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Polls until the condition holds or timeoutMs pass; the machine may be loaded.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
  const auto start = Clock::now();
  while (!condition()) {
    if (MsSince(start) > timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

struct Counter {
  std::atomic<int> started{0};
  std::atomic<int> calls{0};  // finished calls
  std::atomic<bool> hold{false};  // keeps a call running while set
  std::atomic<int> busyMs{0};
  std::atomic<Clock::rep> firstStart{0};
  static int Callback(void* user) {
    auto* self = static_cast<Counter*>(user);
    if (self->started++ == 0) self->firstStart = Clock::now().time_since_epoch().count();
    while (self->hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (self->busyMs) std::this_thread::sleep_for(std::chrono::milliseconds(self->busyMs.load()));
    ++self->calls;
    return 0;
  }
  double FirstStartMsAfter(Clock::time_point start) const {
    return std::chrono::duration<double, std::milli>(Clock::time_point(Clock::duration(firstStart.load())) - start)
        .count();
  }
};

}  // namespace

TEST(QVThread, PriorityCodesAndTheirEffectOnTheWorker) {
  const struct {
    int code, system;
  } table[] = {{0, -15}, {1, -2}, {2, -1}, {3, 0}, {4, 1}, {5, 2}, {6, 15}, {7, -15}, {-1, -15}, {100, -15}};
  for (const auto& row : table) EXPECT_EQ(ToWin32Priority(row.code), row.system) << "code " << row.code;

  // Lowering a priority needs no rights, so these always apply.
  struct Seen {
    int policy = -1, nice = -100;
  };
  auto probe = [](int code) {
    Seen seen;
    QVThread thread;
    EXPECT_EQ(thread.Start(
                  [](void* user) {
                    auto* s = static_cast<Seen*>(user);
                    s->policy = sched_getscheduler(0);
                    s->nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
                    return 0;
                  },
                  &seen, code),
              1);
    thread.Join();
    return seen;
  };
  EXPECT_EQ(probe(0).policy, SCHED_IDLE);
  EXPECT_EQ(probe(7).policy, SCHED_IDLE);
  const Seen belowNormal = probe(2);
  EXPECT_EQ(belowNormal.policy, SCHED_OTHER);
  if (getpriority(PRIO_PROCESS, 0) <= 5) {
    EXPECT_EQ(belowNormal.nice, 5);
  }
}

TEST(QVThread, RunsTheCallbackOnceAndJoins) {
  Counter counter;
  counter.busyMs = 50;
  QVThread thread;
  ASSERT_EQ(thread.Start(&Counter::Callback, &counter, 3), 1);
  thread.Join();
  EXPECT_EQ(counter.calls, 1);  // Join returned only after the callback ended

  // A second start on a held thread is refused; after the join it may run again.
  QVThread held;
  hmtest::LogCapture log;
  ASSERT_EQ(held.Start(&Counter::Callback, &counter, 3), 1);
  EXPECT_EQ(held.Start(&Counter::Callback, &counter, 3), 0);
  EXPECT_TRUE(log.Contains("error: QVThread::Start"));
  held.Join();
  EXPECT_EQ(counter.calls, 2);

  QVThread empty;  // without a callback the thread just ends
  EXPECT_EQ(empty.Start(nullptr, nullptr, 3), 1);
  empty.Join();
  empty.Join();  // nothing held any more
}

TEST(QVThread, JoinKeepsWaitingForAWorkerThatOutlivesTheWait) {
  std::atomic<bool> finished{false};
  platform::NativeThread thread;
  ASSERT_TRUE(thread.Start(
      [](void* user) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        static_cast<std::atomic<bool>*>(user)->store(true);
      },
      &finished));
  hmtest::LogCapture log;
  EXPECT_EQ(JoinWorker(thread, 20, "Owner::Stop"), 0);
  // The owner may free the worker's data now: it has really ended.
  EXPECT_TRUE(finished);
  EXPECT_FALSE(thread.IsStarted());
  EXPECT_TRUE(log.Contains("error: Owner::Stop -- worker still running after 20 ms"));
}

TEST(QVPeriodicThread, RunsOncePerPeriodStartingOnePeriodAfterStart) {
  Counter counter;
  QVPeriodicThread thread;
  const auto start = Clock::now();
  ASSERT_EQ(thread.Start(&Counter::Callback, &counter, 3, 100), 1);
  ASSERT_TRUE(WaitUntil([&] { return counter.calls >= 1; }));
  EXPECT_GE(counter.FirstStartMsAfter(start), 99.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  thread.Stop();
  const double elapsedMs = MsSince(start);
  // The period is the pause between calls, so there can never be more calls
  // than periods; fewer only when the machine is very loaded.
  const int calls = counter.calls;
  EXPECT_LE(calls, static_cast<int>(elapsedMs / 100.0));
  EXPECT_GE(calls, 4);
}

TEST(QVPeriodicThread, WakeRunsTheCallbackAtOnceAndWakesCollapse) {
  Counter counter;
  QVPeriodicThread thread;
  ASSERT_EQ(thread.Start(&Counter::Callback, &counter, 3, 60000), 1);
  double best = 1e9;
  for (int round = 1; round <= 5; ++round) {
    const auto woken = Clock::now();
    thread.Wake();
    ASSERT_TRUE(WaitUntil([&] { return counter.calls >= round; }));
    best = std::min(best, MsSince(woken));
  }
  EXPECT_LT(best, 100.0);

  // Wakes given while the callback runs make one further run, not three.
  counter.hold = true;
  thread.Wake();
  ASSERT_TRUE(WaitUntil([&] { return counter.started == 6; }));
  thread.Wake();
  thread.Wake();
  thread.Wake();
  counter.hold = false;
  ASSERT_TRUE(WaitUntil([&] { return counter.calls >= 7; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(counter.calls, 7);
  thread.Stop();
}

TEST(QVPeriodicThread, StopReturnsPromptlyAndTheCallbackNeverRunsAgain) {
  {  // stopped while waiting, before any call
    Counter counter;
    QVPeriodicThread thread;
    ASSERT_EQ(thread.Start(&Counter::Callback, &counter, 3, 60000), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto stopped = Clock::now();
    thread.Stop();
    EXPECT_LT(MsSince(stopped), 2000.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(counter.calls, 0);
  }
  {  // stopped after running a while
    Counter counter;
    QVPeriodicThread thread;
    ASSERT_EQ(thread.Start(&Counter::Callback, &counter, 3, 10), 1);
    ASSERT_TRUE(WaitUntil([&] { return counter.calls >= 3; }));
    thread.Stop();
    const int calls = counter.calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(counter.calls, calls);
    thread.Stop();  // a second stop does nothing

    // The same object can be started again.
    ASSERT_EQ(thread.Start(&Counter::Callback, &counter, 3, 10), 1);
    ASSERT_TRUE(WaitUntil([&] { return counter.calls > calls; }));
  }  // the destructor stops it
}

TEST(QVPeriodicThread, StopLetsACallbackInProgressFinish) {
  Counter counter;
  counter.busyMs = 300;
  QVPeriodicThread thread;
  ASSERT_EQ(thread.Start(&Counter::Callback, &counter, 3, 60000), 1);
  thread.Wake();
  ASSERT_TRUE(WaitUntil([&] { return counter.started == 1; }));
  thread.Stop();
  EXPECT_EQ(counter.calls, 1);
  EXPECT_EQ(counter.started, 1);
}

// A worker may delete its own thread object; nothing of the object is touched
// after that (the sanitizer build reports any use of the freed memory).
TEST(QVThread, AWorkerMayDeleteItsOwnThreadObject) {
  struct Job {
    std::atomic<bool> done{false};
    platform::NativeThread* native = nullptr;
    QVThread* once = nullptr;
    QVPeriodicThread* periodic = nullptr;
  };
  hmtest::LogCapture log;
  {
    Job job;
    job.native = new platform::NativeThread;
    ASSERT_TRUE(job.native->Start(
        [](void* user) {
          auto* j = static_cast<Job*>(user);
          delete j->native;
          j->done = true;
        },
        &job));
    ASSERT_TRUE(WaitUntil([&] { return job.done.load(); }));
  }
  {
    Job job;
    job.once = new QVThread;
    ASSERT_EQ(job.once->Start(
                  [](void* user) {
                    auto* j = static_cast<Job*>(user);
                    delete j->once;
                    j->done = true;
                    return 0;
                  },
                  &job, 3),
              1);
    ASSERT_TRUE(WaitUntil([&] { return job.done.load(); }));
  }
  {
    Job job;
    job.periodic = new QVPeriodicThread;
    ASSERT_EQ(job.periodic->Start(
                  [](void* user) {
                    auto* j = static_cast<Job*>(user);
                    delete j->periodic;
                    j->done = true;
                    return 0;
                  },
                  &job, 3, 1),
              1);
    ASSERT_TRUE(WaitUntil([&] { return job.done.load(); }));
  }
  // Let the detached workers finish what follows their callbacks.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(log.Contains("error"));  // deleting from inside is not a failed join
}
