/*
 * Splits a float into exponent and mantissa bits for a cheap log2, which the decibel functions and
 * the stereo RMS meter share, while the way back to linear goes through std::pow.
 */
#include "effects/LevelHelpers.h"

#include "effects/VectorKernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

float FastLog2(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const int exponent = static_cast<int>((bits >> 23) & 0xFF);
  bits = (bits & 0x007FFFFFu) | 0x3F800000u;  // mantissa with exponent 0: 1 <= m < 2
  float m;
  std::memcpy(&m, &bits, sizeof m);
  // The quadratic runs from 1 at m = 1 to 2 at m = 2, so 128 is taken off instead of the bias 127:
  // x = 8 has exponent 130 and m = 1, giving 2 + 1.6667 - 0.6667 = 3.
  return static_cast<float>(exponent - 128) + m * (2.0f - m * 0.33333334f) - 0.6666667f;
}

float FastLog10(float x) { return FastLog2(x) / 3.3125f; }

float FastLinearToDb(float x) { return x > 0.0f ? 20.0f * FastLog10(x) : kSilenceDb; }

float DbToLinear(float dB) { return dB > kDbToLinearFloor ? std::pow(10.0f, dB * 0.05f) : 0.0f; }

double DbToLinearDouble(double dB) {
  return dB > -318.8 ? std::pow(10.0, dB * 0.05) : 0.0;
}

void StereoLevelsDb(const float* block, int n, float* leftDb, float* rightDb) {
  float sums[2] = {0.0f, 0.0f};
  if (n > 0) DotProductStereo(block, block, 2 * n, &sums[0], &sums[1]);
  float* levels[2] = {leftDb, rightDb};
  for (int c = 0; c < 2; ++c) {
    const float root = n > 0 && sums[c] > 0.0f ? std::sqrt(sums[c] / static_cast<float>(n)) : 0.0f;
    *levels[c] = root > 0.0f ? 20.0f * FastLog10(root) : kSilenceDb;
  }
}
