/*
 * Keeps the last kLength samples of each channel in rings and, every hop samples, turns them into
 * one complex spectrum, stopping there so that the caller can read it before the next frame
 * overwrites it.
 */
#include "timecode/TimecodeCarrierFramer.h"

#include <algorithm>

int TimecodeCarrierFramer::Push(const float* left, const float* right, int n, int hop, bool* done) {
  constexpr int kMask = kLength - 1;
  *done = false;
  for (int i = 0; i < n; ++i) {
    FLeft[FWriteIndex] = left[i];
    FRight[FWriteIndex] = right[i];
    FWriteIndex = (FWriteIndex + 1) & kMask;
    if (++FCounter < hop) continue;
    FCounter = 0;
    // The write index now points at the oldest sample: at 64 the copy reads 64 to 255, then 0 to
    // 63.
    for (int k = 0; k < kLength; ++k) {
      const int at = (FWriteIndex + k) & kMask;
      FFrame[k] = {FLeft[at], FRight[at]};
    }
    FFft.Forward(FFrame);
    *done = true;
    return i + 1;
  }
  return n;
}

void TimecodeCarrierFramer::Reset() {
  std::fill(FLeft, FLeft + kLength, 0.0f);
  std::fill(FRight, FRight + kLength, 0.0f);
  std::fill(FFrame, FFrame + kLength, TimecodeComplex{});
  FWriteIndex = 0;
  FCounter = 0;
}

void TimecodeCarrierFramer::SetState(const float* left, const float* right, int writeIndex, int counter) {
  std::copy(left, left + kLength, FLeft);
  std::copy(right, right + kLength, FRight);
  // Masking wraps a restored index into the rings.
  FWriteIndex = writeIndex & (kLength - 1);
  FCounter = std::max(counter, 0);
}

void TimecodeCarrierFramer::GetState(float* left, float* right, int* writeIndex, int* counter) const {
  std::copy(FLeft, FLeft + kLength, left);
  std::copy(FRight, FRight + kLength, right);
  *writeIndex = FWriteIndex;
  *counter = FCounter;
}
