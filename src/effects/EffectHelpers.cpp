/*
 * Turns knob positions already scaled to 0..1 into beat fractions and supplies a few float
 * operations. BeatMapRange computes its steps from two end values, while the fixed maps pass their
 * tables to one shared search. Nothing is kept between calls.
 */
#include "effects/EffectHelpers.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace {

// thresholds[i] guards values[i]; the last value is taken when no test holds.
template <size_t N>
float BeatChain(float v, const float (&thresholds)[N], const float (&values)[N + 1]) {
  // The thresholds must fall, since the first one exceeded decides: with {0.444, 0.333}, 0.4 fails
  // the first and passes the second, giving values[1]. NaN takes the last value.
  for (size_t i = 0; i < N; ++i)
    if (v > thresholds[i]) return values[i];
  return values[N];
}

}  // namespace

float BeatMapRange(float v, float min, float max) {
  if (min > max) std::swap(min, max);
  if (v <= 0.0f) return min;
  int doublings = 0;
  // The doubling limit ends the search when doubling steps over max or when min is 0 and never
  // grows.
  for (float x = min; !(std::fabs(x - max) <= 0.01f); x *= 2.0f)
    if (++doublings >= 1000) return min;
  const int n = doublings + 1;
  int below = 0;  // range limits k / n strictly below v
  for (int k = 1; k < n; ++k)
    if (v > static_cast<float>(k) / static_cast<float>(n)) ++below;
  // For 0.5..4 there are n = 4 values; v = 0.6 exceeds 1/4 and 2/4, so below is 2 and max is
  // halved once, giving 2.
  return std::ldexp(max, -(n - 1 - below));
}

float BeatMapQuarterToOne(float v) { return BeatChain(v, {0.444f, 0.333f}, {1, 0.5f, 0.25f}); }
float BeatMapEighthToOne(float v) { return BeatChain(v, {0.444f, 0.333f, 0.222f}, {1, 0.5f, 0.25f, 0.125f}); }
float BeatMapSixteenthToOne(float v) {
  return BeatChain(v, {0.444f, 0.333f, 0.222f, 0.111f}, {1, 0.5f, 0.25f, 0.125f, 0.0625f});
}
float BeatMapHalfToTwo(float v) { return BeatChain(v, {0.666f, 0.333f}, {2, 1, 0.5f}); }
float BeatMapOneToFour(float v) { return BeatChain(v, {0.667f, 0.333f}, {4, 2, 1}); }
float BeatMapHalfToFour(float v) { return BeatChain(v, {0.75f, 0.5f, 0.25f}, {4, 2, 1, 0.5f}); }
float BeatMapQuarterToFour(float v) { return BeatChain(v, {0.8f, 0.6f, 0.4f, 0.2f}, {4, 2, 1, 0.5f, 0.25f}); }
float BeatMapOneToSixteen(float v) { return BeatChain(v, {0.8f, 0.6f, 0.4f, 0.2f}, {16, 8, 4, 2, 1}); }
float BeatMapHalfToSixteen(float v) {
  return BeatChain(v, {0.833f, 0.666f, 0.5f, 0.333f, 0.166f}, {16, 8, 4, 2, 1, 0.5f});
}
float BeatMapQuarterToSixteen(float v) {
  return BeatChain(v, {0.857f, 0.714f, 0.571f, 0.428f, 0.285f, 0.142f}, {16, 8, 4, 2, 1, 0.5f, 0.25f});
}
float BeatMapEighthToSixteen(float v) {
  return BeatChain(v, {0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f, 0.125f}, {16, 8, 4, 2, 1, 0.5f, 0.25f, 0.125f});
}
float BeatMapSixteenthToSixteen(float v) {
  return BeatChain(v, {0.888f, 0.777f, 0.666f, 0.555f, 0.444f, 0.333f, 0.222f, 0.111f},
                   {16, 8, 4, 2, 1, 0.5f, 0.25f, 0.125f, 0.0625f});
}

float PowFloat(float x, float y) { return std::pow(x, y); }
float SqrtFloat(float x) { return std::sqrt(x); }
int RoundToNearest(float x) {
  // The largest int has no exact float, so the test uses 2^31, the first value too large to
  // convert.
  constexpr float kTwoTo31 = 2147483648.0f;
  if (!(x == x)) return 0;
  if (x >= kTwoTo31) return std::numeric_limits<int>::max();
  if (x <= -kTwoTo31) return std::numeric_limits<int>::min();
  return static_cast<int>(std::lrintf(x));  // floats this large are whole already
}
