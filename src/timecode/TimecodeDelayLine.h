#pragma once
// A stereo delay line of fixed length: what comes out is the input of
// length samples earlier, carried across calls. Built (and its rings
// allocated) outside the audio thread; Process, Write and Read run on the
// audio thread without allocating. One owner thread at a time.
#include <memory>

class TimecodeDelayLine {
 public:
  // The rings start as copies of left and right (length values each) when
  // both are given, else zero.
  explicit TimecodeDelayLine(int length, const float* left = nullptr, const float* right = nullptr);

  int Length() const { return FLength; }
  int WriteIndex() const { return FWriteIndex; }
  void SetWriteIndex(int index);
  // Copies count samples (clipped to the length) from index writeIndex +
  // offset on, wrapping; returns the count copied.
  int Read(float* outLeft, float* outRight, int count, int offset) const;
  // Replaces both rings; only when count equals the length (returns 0),
  // else -1 and nothing changes.
  int Load(const float* left, const float* right, int count);
  void Clear();
  // in and out may be different arrays or the same one.
  void Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n);
  // Stores without output; returns the write index afterwards.
  int Write(const float* inLeft, const float* inRight, int n);

 private:
  int FLength;
  int FWriteIndex = 0;
  std::unique_ptr<float[]> FLeft;
  std::unique_ptr<float[]> FRight;
};
