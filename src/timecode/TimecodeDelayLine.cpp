/*
 * Keeps the last FLength stereo samples in two rings that share one index, FWriteIndex. The slot
 * it points at is the next to be overwritten and so holds the oldest sample, which makes one lap
 * of the ring the delay. Process takes that sample out before storing the new one, Write only
 * stores, and Read looks into the rings without moving the index.
 */
#include "timecode/TimecodeDelayLine.h"

#include <algorithm>

TimecodeDelayLine::TimecodeDelayLine(int length, const float* left, const float* right)
    : FLength(std::max(length, 1)),
      FLeft(std::make_unique<float[]>(FLength)),
      FRight(std::make_unique<float[]>(FLength)) {
  // FLength is at least 1 by now, which keeps the modulo in Read from dividing by zero.
  if (left && right) {
    std::copy(left, left + FLength, FLeft.get());
    std::copy(right, right + FLength, FRight.get());
  }
}

void TimecodeDelayLine::SetWriteIndex(int index) {
  if (index >= 0 && index < FLength) FWriteIndex = index;
}

int TimecodeDelayLine::Read(float* outLeft, float* outRight, int count, int offset) const {
  count = std::clamp(count, 0, FLength);
  // Offset 0 starts at the oldest sample, -1 at the newest. The remainder keeps a negative sign:
  // length 4, index 1 and offset -3 give -2, which the next line turns into 2.
  int at = (FWriteIndex + offset) % FLength;
  if (at < 0) at += FLength;
  for (int i = 0; i < count; ++i) {
    outLeft[i] = FLeft[at];
    outRight[i] = FRight[at];
    if (++at == FLength) at = 0;
  }
  return count;
}

int TimecodeDelayLine::Load(const float* left, const float* right, int count) {
  if (count != FLength) return -1;
  std::copy(left, left + FLength, FLeft.get());
  std::copy(right, right + FLength, FRight.get());
  FWriteIndex = 0;
  return 0;
}

void TimecodeDelayLine::Clear() {
  std::fill(FLeft.get(), FLeft.get() + FLength, 0.0f);
  std::fill(FRight.get(), FRight.get() + FLength, 0.0f);
}

void TimecodeDelayLine::Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) {
  for (int i = 0; i < n; ++i) {
    // Read both inputs first: out may be the same array as in.
    const float l = inLeft[i], r = inRight[i];
    outLeft[i] = FLeft[FWriteIndex];
    outRight[i] = FRight[FWriteIndex];
    FLeft[FWriteIndex] = l;
    FRight[FWriteIndex] = r;
    if (++FWriteIndex == FLength) FWriteIndex = 0;
  }
}

int TimecodeDelayLine::Write(const float* inLeft, const float* inRight, int n) {
  for (int i = 0; i < n; ++i) {
    FLeft[FWriteIndex] = inLeft[i];
    FRight[FWriteIndex] = inRight[i];
    if (++FWriteIndex == FLength) FWriteIndex = 0;
  }
  return FWriteIndex;
}
