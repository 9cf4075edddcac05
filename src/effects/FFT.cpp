#include "effects/FFT.h"

#include <bit>
#include <cmath>
#include <memory>
#include <numbers>

#include "effects/VectorKernels.h"

namespace {

constexpr int kReverseTableBits = 16;
constexpr int kTwiddleEntries = 2 * kFFTMaxSize;

// Twiddle entries of one direction, indexed by the block size s of a stage:
// the twiddles e^(i n d) at n = -2 and n = -1, from which the butterflies
// step to n = 0, 1, 2 ...; d = -2 pi / s forward, +2 pi / s inverse.
// Held and stepped in double: in float the recurrence drifts by about 3e-4
// over the 256 steps of a 512-point stage, far above float rounding.
struct TwiddleSet {
  double sin2[kTwiddleEntries];
  double sin1[kTwiddleEntries];
  double cos2[kTwiddleEntries];
  double cos1[kTwiddleEntries];
};

// Built once and only read afterwards: a transform never rewrites tables
// another thread may be reading.
struct FFTTables {
  std::unique_ptr<int[]> reverse[kReverseTableBits];  // table b - 1 has 2^b entries
  TwiddleSet forward;
  TwiddleSet inverse;

  FFTTables() : forward(), inverse() {
    for (int b = 1; b <= kReverseTableBits; ++b) {
      const int n = 1 << b;
      reverse[b - 1] = std::make_unique<int[]>(static_cast<size_t>(n));
      for (int j = 0; j < n; ++j) reverse[b - 1][j] = ReverseBitsSlow(j, b);
    }
    for (int s = 2; s <= kFFTMaxSize; s <<= 1) {
      const double delta = 2.0 * std::numbers::pi / s;
      Fill(forward, s, -delta);
      Fill(inverse, s, delta);
    }
  }

  static int ReverseBitsSlow(int index, int count) {
    int r = 0;
    for (int i = 0; i < count; ++i, index >>= 1) r = (r << 1) | (index & 1);
    return r;
  }

  static void Fill(TwiddleSet& set, int s, double d) {
    set.sin2[s] = std::sin(-2 * d);
    set.sin1[s] = std::sin(-d);
    set.cos2[s] = std::cos(-2 * d);
    set.cos1[s] = std::cos(-d);
  }
};

const FFTTables& Tables() {
  static const auto* tables = new FFTTables();  // process lifetime, never freed
  return *tables;
}

bool IsPowerOfTwoIn(int n, int low, int high) { return n >= low && n <= high && std::has_single_bit(static_cast<unsigned>(n)); }

}  // namespace

void InitFFTTables() { Tables(); }

int ReverseBits(int index, int count) {
  if (count >= 1 && count <= kReverseTableBits && index >= 0 && index < (1 << count)) return Tables().reverse[count - 1][index];
  if (count <= 0 || count > 30) return 0;
  return FFTTables::ReverseBitsSlow(index, count);
}

int ComplexFFT(int N, int inverse, const float* realIn, const float* imagIn, float* realOut, float* imagOut) {
  if (!IsPowerOfTwoIn(N, 2, kFFTMaxSize)) return 0;
  if (!realIn || !imagIn || !realOut || !imagOut) return 0;
  if (realOut == realIn || imagOut == imagIn || realOut == imagOut) return 0;
  const FFTTables& tables = Tables();

  const int bits = std::countr_zero(static_cast<unsigned>(N));
  const int* reverse = tables.reverse[bits - 1].get();
  for (int j = 0; j < N; ++j) {
    const int r = reverse[j];
    realOut[r] = realIn[j];
    imagOut[r] = imagIn[j];
  }

  const TwiddleSet& tw = inverse ? tables.inverse : tables.forward;
  int blockEnd = 1;
  for (int s = 2; s <= N; s <<= 1) {
    const double sm2 = tw.sin2[s], sm1 = tw.sin1[s], cm2 = tw.cos2[s], cm1 = tw.cos1[s];
    const double w = 2.0 * cm1;
    for (int i = 0; i < N; i += s) {
      // The twiddle advances by a three-term recurrence; its first value is 1.
      double ar2 = cm2, ar1 = cm1, ai2 = sm2, ai1 = sm1;
      for (int n = 0; n < blockEnd; ++n) {
        const int j = i + n;
        const int k = j + blockEnd;
        const double ar0d = w * ar1 - ar2;
        ar2 = ar1;
        ar1 = ar0d;
        const double ai0d = w * ai1 - ai2;
        ai2 = ai1;
        ai1 = ai0d;
        const float ar0 = static_cast<float>(ar0d), ai0 = static_cast<float>(ai0d);
        const float tr = ar0 * realOut[k] - ai0 * imagOut[k];
        const float ti = ar0 * imagOut[k] + ai0 * realOut[k];
        realOut[k] = realOut[j] - tr;
        imagOut[k] = imagOut[j] - ti;
        realOut[j] += tr;
        imagOut[j] += ti;
      }
    }
    blockEnd = s;
  }

  if (inverse) {
    const float scale = 1.0f / static_cast<float>(N);
    ScaleSamples(realOut, scale, N);
    ScaleSamples(imagOut, scale, N);
  }
  return 1;
}

namespace {

// Spectrum of n real samples as n / 2 bins of the forward (e^-i) transform,
// bin 0 left as the complex transform gave it (DC in re0 + im0, half rate in
// re0 - im0). n is checked by the callers.
void RealSpectrum(int n, const float* samples, float* re, float* im) {
  const int m = n / 2;
  float even[kFFTMaxSize], odd[kFFTMaxSize];
  for (int k = 0; k < m; ++k) {
    even[k] = samples[2 * k];
    odd[k] = samples[2 * k + 1];
  }
  ComplexFFT(m, 0, even, odd, re, im);

  // W = wr - i wi = e^(-i k theta): the same sign as the complex transform,
  // so that every bin is the plain forward spectrum.
  const float theta = std::numbers::pi_v<float> / static_cast<float>(m);
  const float half = std::sin(0.5f * theta);
  const float wpr = -2.0f * half * half;
  const float wpi = std::sin(theta);
  float wr = 1.0f + wpr, wi = wpi;
  for (int k = 1; k < n / 4; ++k) {
    const int q = m - k;
    const float h1r = 0.5f * (re[k] + re[q]);
    const float h1i = 0.5f * (im[k] - im[q]);
    const float h2r = 0.5f * (im[k] + im[q]);
    const float h2i = -0.5f * (re[k] - re[q]);
    re[k] = h1r + wr * h2r + wi * h2i;
    im[k] = h1i + wr * h2i - wi * h2r;
    re[q] = h1r - wr * h2r - wi * h2i;
    im[q] = -h1i + wr * h2i - wi * h2r;
    const float oldWr = wr;
    wr = wr + (wpr * wr - wpi * wi);
    wi = wi + (wpr * wi + wpi * oldWr);
  }
  // Bin n / 4: the complex transform leaves its conjugate.
  im[n / 4] = -im[n / 4];
}

}  // namespace

int RealFFT(int n, const float* samples, float* realOut, float* imagOut) {
  if (!IsPowerOfTwoIn(n, 4, 2 * kFFTMaxSize) || !samples || !realOut || !imagOut || realOut == imagOut) return 0;
  RealSpectrum(n, samples, realOut, imagOut);
  const float re0 = realOut[0], im0 = imagOut[0];
  realOut[0] = re0 + im0;
  imagOut[0] = re0 - im0;
  return 1;
}

int RealPowerSpectrum(int n, const float* samples, float* power) {
  if (!IsPowerOfTwoIn(n, 4, 2 * kFFTMaxSize) || !samples || !power) return 0;
  float re[kFFTMaxSize], im[kFFTMaxSize];
  RealSpectrum(n, samples, re, im);
  const int m = n / 2;
  for (int k = 1; k < m; ++k) power[k] = re[k] * re[k] + im[k] * im[k];
  const float dc = re[0] + im[0], nyquist = re[0] - im[0];
  power[0] = dc * dc + nyquist * nyquist;
  return 1;
}
