/*
 * Transforms 256 complex values in place: Forward reorders them by bit-reversed index and then
 * combines them in eight passes of butterflies. Inverse, RealForward and TwoReal all reduce their
 * work to one Forward call and rearrange its input or output. The shared tables are only read once
 * built.
 */
#include "timecode/TimecodeFft.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace {

constexpr int kN = TimecodeFft::kSize;
// Must stay the base-2 logarithm of kN, or the reversal loop yields wrong indexes. The uint8_t
// entries hold indexes up to 255, so a larger size needs a wider type too.
constexpr int kLog2N = 8;

struct FftTables {
  TimecodeComplex twiddle[kN / 2];  // e^(-2 pi i k / N)
  uint8_t reversed[kN];
  FftTables() {
    const long double step = 2.0L * 3.141592653589793238462643383279L / kN;
    for (int k = 0; k < kN / 2; ++k)
      twiddle[k] = {static_cast<float>(std::cos(step * k)), static_cast<float>(-std::sin(step * k))};
    for (int i = 0; i < kN; ++i) {
      int r = 0;
      for (int b = 0; b < kLog2N; ++b)
        if (i & (1 << b)) r |= 1 << (kLog2N - 1 - b);
      reversed[i] = static_cast<uint8_t>(r);
    }
  }
};

const FftTables& Tables() {
  static const FftTables tables;
  return tables;
}

// Forces the build at load time, before any audio thread exists.
[[maybe_unused]] const FftTables& kBuiltAtLoad = Tables();

}  // namespace

// Covers an instance constructed during static initialisation, before kBuiltAtLoad has had its
// turn.
TimecodeFft::TimecodeFft() { Tables(); }

void TimecodeFft::Forward(TimecodeComplex* x) const {
  const FftTables& t = Tables();
  for (int i = 0; i < kN; ++i) {
    const int r = t.reversed[i];
    // Swaps each pair once: 1 and 128 change places at i = 1, and a second swap at i = 128 would
    // undo it.
    if (r > i) std::swap(x[i], x[r]);
  }
  // Radix-2 decimation in time.
  for (int half = 1, step = kN / 2; half < kN; half *= 2, step /= 2) {
    for (int start = 0; start < kN; start += 2 * half) {
      for (int j = 0; j < half; ++j) {
        // half * step stays 128, so the angle is -2 pi j / (2 * half): the first pass uses entry 0
        // alone, the last all 128 entries.
        const TimecodeComplex w = t.twiddle[j * step];
        TimecodeComplex& a = x[start + j];
        TimecodeComplex& b = x[start + j + half];
        const float re = w.re * b.re - w.im * b.im;
        const float im = w.re * b.im + w.im * b.re;
        b = {a.re - re, a.im - im};
        a = {a.re + re, a.im + im};
      }
    }
  }
}

void TimecodeFft::Inverse(TimecodeComplex* x) const {
  // conj(FFT(conj(x))) / N
  for (int i = 0; i < kN; ++i) x[i].im = -x[i].im;
  Forward(x);
  constexpr float scale = 1.0f / kN;
  for (int i = 0; i < kN; ++i) x[i] = {x[i].re * scale, -x[i].im * scale};
}

void TimecodeFft::RealForward(float* data) const {
  TimecodeComplex full[kN];
  for (int i = 0; i < kN; ++i) full[i] = {data[i], 0.0f};
  Forward(full);
  data[0] = full[0].re;
  data[1] = full[kN / 2].re;
  for (int k = 1; k < kN / 2; ++k) {
    data[2 * k] = full[k].re;
    data[2 * k + 1] = full[k].im;
  }
}

void TimecodeFft::TwoReal(TimecodeComplex* in, TimecodeComplex* outA, TimecodeComplex* outB) const {
  Forward(in);
  // outA must not be the array in: this write clears the imaginary part that the next line still
  // reads.
  outA[0] = {in[0].re, 0.0f};
  outB[0] = {in[0].im, 0.0f};
  // At k = 128 the bin is its own mirror, so z and c are conjugates, both results are real and the
  // two writes to each slot agree.
  for (int k = 1; k <= kN / 2; ++k) {
    const TimecodeComplex z = in[k];
    const TimecodeComplex c = {in[kN - k].re, -in[kN - k].im};  // conj Z[N-k]
    // A = (Z + c) / 2, B = (Z - c) / 2i
    outA[k] = {(z.re + c.re) * 0.5f, (z.im + c.im) * 0.5f};
    outB[k] = {(z.im - c.im) * 0.5f, -(z.re - c.re) * 0.5f};
    outA[kN - k] = {outA[k].re, -outA[k].im};
    outB[kN - k] = {outB[k].re, -outB[k].im};
  }
}
