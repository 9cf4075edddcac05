#pragma once
// One second-order section designed from the Audio EQ Cookbook at 44,100 Hz,
// run in direct form I on one channel of an interleaved float buffer.
// Designing keeps the histories; only Reset clears them. Audio-thread safe:
// no allocation, no locks.

class FilterBank;

enum : int {
  kBiquadLowPass = 1,
  kBiquadHighPass = 2,
  kBiquadBandPassSkirt = 3,  // constant skirt gain
  kBiquadBandPassPeak = 4,   // 0 dB peak
  kBiquadNotch = 5,
  kBiquadAllPass = 6,
  kBiquadPeaking = 7,
  kBiquadLowShelf = 8,
  kBiquadHighShelf = 9,
};

class Biquad {
 public:
  Biquad();  // designs a 1,700 Hz, 6 dB, Q 1 band-pass (type 4)

  // Any type outside 1..9 leaves the coefficients as they were.
  void SetParams(float frequency, float gainDb, float Q, int type);
  void Reset();
  // Filters buffer[channel + k * stride], k = 0 .. frames - 1, in place.
  void Process(float* buffer, int frames, int channel, int stride);
  // Magnitude response in dB at a frequency.
  float ResponseDb(float frequency) const;

 private:
  friend class FilterBank;  // sets its initial sections' coefficients directly

  // The defaults the constructor designs with.
  int FType;
  float FFrequency;
  float FGain;
  float FQ;
  float FX1 = 0, FX2 = 0, FY1 = 0, FY2 = 0;
  // Not normalised: the sum is divided by FA0 when running.
  float FA0 = 1, FA1 = 0, FA2 = 0, FB0 = 1, FB1 = 0, FB2 = 0;
};
