/*
 * Runs a one-pole all-pass and mixes its output with the input, so one side of the cutoff is
 * scaled and the other keeps its level.
 */
#include "timecode/TimecodeShelfFilter.h"

#include <cmath>
#include <numbers>

TimecodeShelfFilter::TimecodeShelfFilter(bool invert) : FInvert(invert) { SetCutoff(100.0, 44100.0); }

void TimecodeShelfFilter::SetCutoff(double frequency, double rate) {
  const double t = std::tan(std::numbers::pi * frequency / rate);
  FCoefficient = static_cast<float>((t - 1.0) / (t + 1.0));
}

void TimecodeShelfFilter::Process(const float* in, float* out, int n) {
  const float k = FCoefficient, gain = FGain;
  float s = FState;
  for (int i = 0; i < n; ++i) {
    const float x = in[i];
    const float f = x - k * s;
    float g = s + k * f;  // the all-pass output
    if (FInvert) g = -g;
    s = f + 1e-16f;  // keeps the recursion out of denormals
    // The halving makes gain 1 return x, as g cancels out.
    out[i] = (gain * (x + g) + (x - g)) * 0.5f;
  }
  FState = s;
}
