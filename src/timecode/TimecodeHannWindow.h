#pragma once
// The periodic Hann windows of the timecode decoders, 256 and 128 points
// (w[0] = 0, no final zero). The tables are immutable and shared by every
// instance: they are built during static initialisation, before main() can
// start any audio thread, and never freed, so any thread may read them
// without a lock and constructing an instance allocates nothing.

class TimecodeHannWindow {
 public:
  // length: 256 or 128 (anything else is taken as 256).
  explicit TimecodeHannWindow(int length);

  const float* Values() const { return FValues; }
  int Length() const { return FLength; }

 private:
  int FLength;
  const float* FValues;
};
