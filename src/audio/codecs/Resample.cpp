#include "audio/codecs/Resample.h"

#include <algorithm>
#include <climits>
#include <cmath>

int ResampledLength(int fromRate, int frames, int toRate) {
  const int64_t length = ResampledLength(fromRate, static_cast<int64_t>(frames), toRate);
  return length >= INT_MAX ? INT_MAX : static_cast<int>(length);
}

int64_t ResampledLength(int fromRate, int64_t frames, int toRate) {
  if (fromRate <= 0 || frames <= 0 || toRate <= 0) return 0;
  // Exact in integers while the product fits (every real file); a double
  // beyond.
  if (frames <= INT64_MAX / toRate) {
    const int64_t product = frames * toRate;
    const int64_t quotient = product / fromRate;
    const int64_t twice = 2 * (product % fromRate);
    // A half goes to the even neighbour, as rint does.
    return twice > fromRate || (twice == fromRate && (quotient & 1)) ? quotient + 1 : quotient;
  }
  const double length = std::rint(static_cast<double>(frames) * toRate / fromRate);
  return length >= static_cast<double>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(length);
}

void ResampleLinear(const float* src, int srcFrames, float* dst, int dstFrames, int channels) {
  if (srcFrames < 1 || dstFrames <= 0 || channels < 1) return;
  const double step = static_cast<double>(srcFrames) / dstFrames;
  const int last = srcFrames - 1;
  for (int c = 0; c < channels; ++c) {
    for (int j = 0; j < dstFrames - 1; ++j) {
      const double p = step * j;
      const int k = static_cast<int>(p);
      const float t = static_cast<float>(p - k);
      const float s0 = src[static_cast<size_t>(k) * channels + c];
      const float s1 = k < last ? src[static_cast<size_t>(k + 1) * channels + c] : s0;
      dst[static_cast<size_t>(j) * channels + c] = s0 * (1.0f - t) + s1 * t;
    }
    dst[static_cast<size_t>(dstFrames - 1) * channels + c] = src[static_cast<size_t>(last) * channels + c];
  }
}

void ResampleArrayLinear(double a, double b, int count, const float* src, float* dst) {
  if (count <= 0 || !(a > 0.0) || !(b > 0.0)) return;
  const double step = a / b;
  for (int i = 0; i < count - 1; ++i) {
    const double p = step * i;
    const int k = static_cast<int>(p);
    const float t = static_cast<float>(p - k);
    dst[i] = (1.0f - t) * src[k] + t * src[k + 1];
  }
  // With fewer source values than one step (step x count < 1) the last
  // value comes from the first source value, not from before the array.
  const int k = static_cast<int>(std::floor(step * count)) - 1;
  dst[count - 1] = src[k > 0 ? k : 0];
}
