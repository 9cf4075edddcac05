#pragma once
// Linear resamplers and the resampled-length rule. Stateless; any thread.
// (File reading converts rates with StreamResampler.)
#include <cstdint>

// rint(frames * toRate / fromRate), or 0 when any argument is not positive.
// The int form stops at INT_MAX; file lengths and positions take the 64-bit
// form, which stops at INT64_MAX.
int ResampledLength(int fromRate, int frames, int toRate);
int64_t ResampledLength(int fromRate, int64_t frames, int toRate);
// Interleaved frames; the step is srcFrames / dstFrames and the last output
// frame is a copy of the last source frame. Equal counts copy exactly.
void ResampleLinear(const float* src, int srcFrames, float* dst, int dstFrames, int channels);
// One channel with the step a / b; dst[count - 1] takes the source value at
// floor(a / b * count) - 1 (at least 0).
void ResampleArrayLinear(double a, double b, int count, const float* src, float* dst);
