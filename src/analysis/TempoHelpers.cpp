/*
 * Arithmetic over the caller's arrays: converts a lag to BPM, finds a peak, and measures how
 * strongly values repeat at a lag.
 */
#include "analysis/TempoHelpers.h"

#include <cmath>

float PeriodToBPM(float period, float rate) { return rate * 60.0f / period; }

float IntervalToBPM(float period, float rate) { return PeriodToBPM(period, rate); }

void FindPeakBelow50(const float* values, int start, int end, float* peak, int* index) {
  float best = 0.0f;
  int at = start;
  for (int i = start; i < end; ++i) {
    const float v = values[i];
    if (v < 50.0f && v > best) {
      best = v;
      at = i;
    }
  }
  *peak = best;
  *index = at;
}

double AutoCorrelationAt(const float* values, int n, int lag) {
  if (lag < 0) return 0.0;
  double sum = 0.0;
  // Reads as far as values[n - 2 + lag], so the array must hold n - 1 + lag values.
  for (int i = 0; i < n - 1; ++i) sum += static_cast<double>(values[i]) * values[i + lag];
  return sum;
}

double SmoothEnvelope(const float* in, float* out, int n, int delay) {
  if (delay < 1 || delay > n) return 0.0;
  // A longer delay keeps more of the earlier output: 193 gives b = 0.25, 386 gives 0.5.
  const float b = static_cast<float>(std::pow(0.5, 386.0 / delay));
  const float a = 1.0f - b;
  double energy = 0.0;
  for (int i = 0; i < n; ++i) {
    const float y = i >= delay ? out[i - delay] : in[n - delay + i];
    out[i] = b * y + a * in[i];
    energy += static_cast<double>(out[i]) * out[i];
  }
  return energy;
}
