/*
 * Stores raw steady-clock counts at each tick and converts only their differences to milliseconds,
 * so a change of the wall clock does not affect a result.
 */
#include "common/QVStopwatch.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

int64_t ReadCounter() { return static_cast<int64_t>(Clock::now().time_since_epoch().count()); }

}  // namespace

QVStopwatch::QVStopwatch() : FFrequency(Clock::period::den / Clock::period::num) {}

void QVStopwatch::Tick() {
  ++FTickCount;
  if (FTickCount == 1) {
    FFirst = FPrevious = FCurrent = ReadCounter();
    return;
  }
  // On the second tick previous stays at first.
  if (FTickCount > 2) FPrevious = FCurrent;
  FCurrent = ReadCounter();
}

double QVStopwatch::GetLastIntervalMs() const {
  return FTickCount < 2 ? 0.0 : ToMs(FCurrent - FPrevious);
}

double QVStopwatch::GetElapsedMs() const { return FTickCount < 2 ? 0.0 : ToMs(FCurrent - FFirst); }

double QVStopwatch::ToMs(int64_t counts) const {
  // At 1000000000 counts per second, 2500000 counts give 2.5 ms.
  return static_cast<double>(counts) * 1000.0 / static_cast<double>(FFrequency);
}
