#pragma once
// Frames the stereo input of the carrier decoder: the last 256 samples of
// left + i right, oldest first, transformed every hop samples (no window).
// Audio thread; no allocation; one owner thread at a time.
#include "timecode/TimecodeFft.h"

class TimecodeCarrierFramer {
 public:
  static constexpr int kLength = TimecodeFft::kSize;

  // Takes up to n samples, stopping after the one that completes a frame;
  // returns the number taken. *done tells whether Spectrum() holds a new
  // frame's spectrum.
  int Push(const float* left, const float* right, int n, int hop, bool* done);
  const TimecodeComplex* Spectrum() const { return FFrame; }
  void Reset();
  // The rings (kLength values each, in ring order), the write index and the
  // samples since the last frame.
  void SetState(const float* left, const float* right, int writeIndex, int counter);
  void GetState(float* left, float* right, int* writeIndex, int* counter) const;

 private:
  float FLeft[kLength] = {};
  float FRight[kLength] = {};
  int FWriteIndex = 0;
  int FCounter = 0;
  TimecodeComplex FFrame[kLength] = {};
  TimecodeFft FFft;
};
