#pragma once
// Small kernels over float arrays, each with a scalar path and a 4-wide SSE
// path (taken when g_cpuHasSSE is set) that give the same values. They run
// inside the audio render: no allocation, no locks. Counts <= 0 do nothing;
// the arrays of one call do not overlap.
#include <cmath>

void ScaleSamples(float* v, float factor, int n);       // v[i] *= factor
void AddConstant(float* v, float x, int n);             // v[i] += x
void SubtractConstant(float* v, float x, int n);        // v[i] -= x
// v[i] += x for callers that keep v 16-byte aligned and n a multiple of 4.
void AddConstantAligned(float* v, float x, int n);
void SquareSamples(float* v, int n);                    // v[i] = v[i]^2
void MultiplySamples(float* a, const float* b, int n);  // a[i] *= b[i]
void AddSamples(float* a, const float* b, int n);       // a[i] += b[i]
void SubtractSamples(float* a, const float* b, int n);  // a[i] -= b[i]
void SumSamples(const float* a, const float* b, float* out, int n);  // out[i] = a[i] + b[i]
// *sum = sum of a[i] * b[i]; the two paths may differ by float rounding.
void DotProduct(const float* a, const float* b, int n, float* sum);
// n counts floats of interleaved stereo: *sumEven and *sumOdd are the dot
// products of the left and of the right values over the n / 2 frames.
void DotProductStereo(const float* a, const float* b, int n, float* sumEven, float* sumOdd);
// out[i] = in[i] / 32768.
void Int16ToFloatSamples(const short* in, float* out, int n);
// out[i] = in[i] * 32767 rounded to nearest, limited to -32768..32767.
void FloatToInt16Samples(const float* in, short* out, int n);

// One value of FloatToInt16Samples: limited in float before rounding, so
// large values never wrap; NaN gives -32768.
inline short FloatToInt16Sample(float x) {
  float v = x * 32767.0f;
  if (v > 32767.0f) v = 32767.0f;
  if (v < -32768.0f) v = -32768.0f;
  long r = std::lrintf(v);
  if (r > 32767) r = 32767;
  if (r < -32768) r = -32768;
  return static_cast<short>(r);
}

// x^n by repeated squaring; 1 / x^|n| for negative n, 1 for n = 0.
float PowInt(float x, int n);
