#pragma once
// A first-order shelving filter on one channel: an all-pass splits the band
// at the cutoff and the gain scales the band below it (the band above with
// invert on). Audio thread; no allocation; one owner thread at a time.

class TimecodeShelfFilter {
 public:
  // Starts with gain 1 and a cutoff of 100 Hz at 44,100 Hz.
  explicit TimecodeShelfFilter(bool invert);

  // in and out may be the same array.
  void Process(const float* in, float* out, int n);
  void SetCutoff(double frequency, double rate);
  void SetGain(float gain) { FGain = gain; }
  float Gain() const { return FGain; }
  void SetState(float state) { FState = state; }
  float State() const { return FState; }
  float Coefficient() const { return FCoefficient; }
  void SetCoefficient(float k) { FCoefficient = k; }

 private:
  float FCoefficient = 0.0f;
  float FGain = 1.0f;
  float FState = 0.0f;
  bool FInvert;
};
