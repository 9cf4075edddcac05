#pragma once
// Linear resamplers and the resampled-length rule. Stateless; any thread.

// rint(frames * toRate / fromRate), or 0 when any argument is not positive.
int ResampledLength(int fromRate, int frames, int toRate);
// Interleaved frames; the step is srcFrames / dstFrames and the last output
// frame is a copy of the last source frame. Equal counts copy exactly.
void ResampleLinear(const float* src, int srcFrames, float* dst, int dstFrames, int channels);
// Interleaved frames taken at the source positions start + j x step (start
// at least 0), interpolated between the two frames around each; past the
// last source frame the last one is used. Lets consecutive reads continue
// one interpolation exactly.
void ResampleLinearAt(const float* src, int srcFrames, double start, double step, float* dst, int dstFrames,
                      int channels);
// One channel with the step a / b; dst[count - 1] takes the source value at
// floor(a / b * count) - 1 (at least 0).
void ResampleArrayLinear(double a, double b, int count, const float* src, float* dst);
