#pragma once
// The power of one reference tone over the last 128 samples of one
// channel, measured every hop: a 128-sample ring correlated with a cosine
// and a sine kernel. The symbol clock uses it to find where the tone's
// phase jumps (the symbol boundaries). Built outside the audio thread;
// Process and the state access run on the audio thread without allocating.
// One owner thread at a time.

class TimecodeToneCorrelator {
 public:
  static constexpr int kLength = 128;

  TimecodeToneCorrelator(const float* cosKernel, const float* sinKernel);

  // Takes samples until hop samples have come since the last result (then
  // correlates and returns true) or the input is used up (false). *count:
  // in, samples available; out, samples taken.
  bool Process(const float* in, int* count, int hop);
  void Reset();
  double Power() const { return static_cast<double>(FI) * FI + static_cast<double>(FQ) * FQ; }
  void SetKernels(const float* cosKernel, const float* sinKernel);
  void GetKernels(float* cosKernel, float* sinKernel) const;
  int HopCounter() const { return FHopCounter; }
  void SetHopCounter(int counter) { FHopCounter = counter; }

 private:
  int FWriteIndex = 0;
  int FHopCounter = 0;
  float FRing[kLength] = {};
  float FI = 0.0f;
  float FQ = 0.0f;
  float FCos[kLength] = {};
  float FSin[kLength] = {};
};
