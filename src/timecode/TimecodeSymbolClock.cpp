/*
 * Gathers one period of values, then scans them for the largest. The caller owns the result
 * arrays, which need two entries each and must persist between calls, because the older result is
 * moved within them.
 */
#include "timecode/TimecodeSymbolClock.h"

#include <algorithm>

TimecodeSymbolClock::TimecodeSymbolClock(int period)
    : FPeriod(std::max(period, 1)), FInversePeriod(1.0 / FPeriod), FValues(static_cast<size_t>(FPeriod)) {}

bool TimecodeSymbolClock::Process(double value, int* argmax, double* max, double* fraction) {
  FValues[static_cast<size_t>(FFill)] = value;
  if (++FFill < FPeriod) return false;
  FFill = 0;
  argmax[1] = argmax[0];
  max[1] = max[0];
  fraction[1] = fraction[0];
  int best = 0;
  for (int i = 1; i < FPeriod; ++i)
    if (FValues[static_cast<size_t>(i)] > FValues[static_cast<size_t>(best)]) best = i;
  argmax[0] = best;
  max[0] = FValues[static_cast<size_t>(best)];
  // Share of the period after the peak: period 8 with the peak at 5 gives 2 / 8 = 0.25.
  fraction[0] = (FPeriod - 1 - best) * FInversePeriod;
  return true;
}

void TimecodeSymbolClock::SetState(const double* values, int fill) {
  std::copy(values, values + FPeriod, FValues.begin());
  // Process writes at this index before testing it, so it must stay below the period.
  FFill = std::clamp(fill, 0, FPeriod - 1);
}

void TimecodeSymbolClock::GetState(double* values, int* fill) const {
  std::copy(FValues.begin(), FValues.end(), values);
  *fill = FFill;
}

void TimecodeSymbolClock::Reset() {
  std::fill(FValues.begin(), FValues.end(), 0.0);
  FFill = 0;
}
