#pragma once
// The 256-point complex FFT of the timecode decoders. Forward is unscaled,
// X[k] = sum x[n] e^(-2 pi i k n / N); inverse is scaled by 1/N. The twiddle
// and bit-reversal tables are immutable and shared: built during static
// initialisation, before main() can start any audio thread, and never
// freed. An instance has no state of its own, so it may be used from any
// thread; the transforms allocate nothing (audio thread).

struct TimecodeComplex {
  float re;
  float im;
};

class TimecodeFft {
 public:
  static constexpr int kSize = 256;

  TimecodeFft();

  int Size() const { return kSize; }
  // In place on kSize values.
  void Forward(TimecodeComplex* data) const;
  void Inverse(TimecodeComplex* data) const;
  // In place on kSize real samples; afterwards the kSize / 2 complex slots
  // hold X[0..N/2-1], with the real X[N/2] in the imaginary part of slot 0.
  void RealForward(float* data) const;
  // Forward on in (real parts: sequence A, imaginary parts: sequence B), then
  // the full spectra of A and B into outA and outB (kSize values each).
  void TwoReal(TimecodeComplex* in, TimecodeComplex* outA, TimecodeComplex* outB) const;
};
