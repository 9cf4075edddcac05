/*
 * Keeps the newest samples in a ring and, once per hop, sums their products with both kernels into
 * FI and FQ, from which Power is computed. A call stops at its first result, so the caller reads
 * Power and calls again with the rest of the input.
 */
#include "timecode/TimecodeToneCorrelator.h"

#include <algorithm>

TimecodeToneCorrelator::TimecodeToneCorrelator(const float* cosKernel, const float* sinKernel) {
  SetKernels(cosKernel, sinKernel);
}

bool TimecodeToneCorrelator::Process(const float* in, int* count, int hop) {
  const int n = *count;
  for (int i = 0; i < n; ++i) {
    FRing[FWriteIndex] = in[i];
    // The mask wraps 127 + 1 to 0, which works only while kLength is a power of two.
    FWriteIndex = (FWriteIndex + 1) & (kLength - 1);
    if (++FHopCounter >= hop) {
      // Oldest sample first: the write index points at it.
      float sumI = 0.0f, sumQ = 0.0f;
      for (int t = 0; t < kLength; ++t) {
        const float x = FRing[(FWriteIndex + t) & (kLength - 1)];
        sumI += x * FCos[t];
        sumQ += x * FSin[t];
      }
      FI = sumI;
      FQ = sumQ;
      FHopCounter = 0;
      *count = i + 1;
      return true;
    }
  }
  return false;
}

// The kernels stay. With a hop below 128, the first results still include zeros from the cleared
// ring.
void TimecodeToneCorrelator::Reset() {
  std::fill(FRing, FRing + kLength, 0.0f);
  FWriteIndex = 0;
  FHopCounter = 0;
  FI = FQ = 0.0f;
}

void TimecodeToneCorrelator::SetKernels(const float* cosKernel, const float* sinKernel) {
  std::copy(cosKernel, cosKernel + kLength, FCos);
  std::copy(sinKernel, sinKernel + kLength, FSin);
}

void TimecodeToneCorrelator::GetKernels(float* cosKernel, float* sinKernel) const {
  std::copy(FCos, FCos + kLength, cosKernel);
  std::copy(FSin, FSin + kLength, sinKernel);
}
