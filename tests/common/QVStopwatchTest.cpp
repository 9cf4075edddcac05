/*
 * Checks the stopwatch's last interval and total time against sleeps as lower bounds and
 * surrounding clock reads as upper bounds.
 */
#include "common/QVStopwatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;
double MsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}
void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

// Sleeps only give lower bounds on a loaded machine; clock reads taken around
// the ticks give the upper bounds.
TEST(QVStopwatch, MeasuresTheLastIntervalAndTheTimeSinceTheFirstTick) {
  QVStopwatch watch;
  EXPECT_EQ(watch.GetLastIntervalMs(), 0.0);
  const auto t0 = Clock::now();
  watch.Tick();
  EXPECT_EQ(watch.GetLastIntervalMs(), 0.0);
  // The first tick only sets the starting point, so both values stay zero until a second one.
  EXPECT_EQ(watch.GetElapsedMs(), 0.0);

  Pause(100);
  const auto t1 = Clock::now();
  watch.Tick();
  const auto t1after = Clock::now();
  EXPECT_GE(watch.GetLastIntervalMs(), 100.0);
  EXPECT_LE(watch.GetLastIntervalMs(), MsBetween(t0, t1after));
  EXPECT_DOUBLE_EQ(watch.GetElapsedMs(), watch.GetLastIntervalMs());

  Pause(40);
  watch.Tick();
  const auto t2after = Clock::now();
  EXPECT_GE(watch.GetLastIntervalMs(), 40.0);
  // t1 was read just before the second tick, so the span from t1 to t2after encloses the last
  // interval.
  EXPECT_LE(watch.GetLastIntervalMs(), MsBetween(t1, t2after));
  EXPECT_GE(watch.GetElapsedMs(), 140.0);
  EXPECT_LE(watch.GetElapsedMs(), MsBetween(t0, t2after));

  watch.Reset();
  EXPECT_EQ(watch.GetLastIntervalMs(), 0.0);
  EXPECT_EQ(watch.GetElapsedMs(), 0.0);
  watch.Tick();
  Pause(10);
  watch.Tick();
  EXPECT_GE(watch.GetElapsedMs(), 10.0);
  // Had Reset kept the old starting point, the elapsed time would reach back at least 100 ms
  // before t1 and break this bound.
  EXPECT_LT(watch.GetElapsedMs(), MsBetween(t1, Clock::now()));
}
