#pragma once
// The key detector's sample buffer: a byte ring without a lock (one thread
// drives a detector at a time). Writes and reads are all-or-nothing.
#include "common/QVRingBuffer.h"

class KeySampleRing {
 public:
  explicit KeySampleRing(int size) { FRing.Create(size, 0); }

  int Write(const void* data, int len) { return FRing.Write(data, len); }
  // A null out discards.
  int Read(void* out, int len) { return FRing.Read(out, len); }
  int Used() const { return FRing.GetUsed(); }
  void Reset() { FRing.Reset(); }

 private:
  QVRingBuffer FRing;
};
