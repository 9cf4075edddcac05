/*
 * Scales a block in place by a triangular ramp or a raised cosine.
 */
#include "effects/WindowFunction.h"

#include <cmath>
#include <numbers>

void ApplyWindowFunction(int kind, int count, float* values) {
  if (count <= 0) return;
  if (kind == kWindowTriangular) {
    const int h = count / 2;  // an odd last value stays as it is
    for (int i = 0; i < h; ++i) {
      // For count = 8 the factors are 0, 0.25, 0.5, 0.75, then 1, 0.75, 0.5, 0.25.
      const float ramp = static_cast<float>(i) / static_cast<float>(h);
      values[i] *= ramp;
      values[h + i] *= 1.0f - ramp;
    }
    return;
  }
  if (kind != kWindowHamming && kind != kWindowHann) return;
  // The end factors are a - (1 - a): 0.08 for Hamming, 0 for Hann.
  const double a = kind == kWindowHamming ? 0.54 : 0.5;
  const double span = count > 1 ? count - 1 : 1;  // one value: angle 0, not 0 / 0
  for (int i = 0; i < count; ++i)
    values[i] *= static_cast<float>(a - (1.0 - a) * std::cos(2.0 * std::numbers::pi * i / span));
}
