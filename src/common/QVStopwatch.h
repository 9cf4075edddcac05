#pragma once
// Interval timer on the monotonic high-resolution clock. Tick marks a moment;
// the results are 0 until two ticks were counted.
#include <cstdint>

class QVStopwatch {
 public:
  QVStopwatch();

  void Tick();
  // Time between the last two ticks.
  double GetLastIntervalMs() const;
  // Time from the first tick to the last.
  double GetElapsedMs() const;
  // Forgets all ticks: the next tick is a first one.
  void Reset() { FTickCount = 0; }
  int GetTickCount() const { return FTickCount; }

 private:
  double ToMs(int64_t counts) const;

  int FTickCount = 0;
  int64_t FFrequency = 0;  // counts per second
  int64_t FFirst = 0;
  int64_t FPrevious = 0;
  int64_t FCurrent = 0;
};
