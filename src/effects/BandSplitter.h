#pragma once
// Fixed 3-band crossover at 44,100 Hz for the IIR equaliser, one band per
// object: 0 low (-3 dB at 340 Hz), 1 mid, 2 high (-3 dB at 8 kHz). Each band
// is a gain and a chain of direct form II second-order sections, in double.
// No allocation, no locks; the state lives as long as the object.

class BandSplitter {
 public:
  explicit BandSplitter(int band);  // a band outside 0..2 is taken as 0
  // floats counts the values of interleaved stereo (two per frame); out gets
  // the band's part of each channel.
  void Process(const float* in, float* out, int floats);

 private:
  int FBand;
  double FLeft[8] = {};   // w1, w2 of each section
  double FRight[8] = {};
};

// The same crossover with steeper slopes: a second coefficient set whose
// chain runs twice in series per channel.
class SteepBandSplitter {
 public:
  explicit SteepBandSplitter(int band);
  void Process(const float* in, float* out, int floats);

 private:
  int FBand;
  double FState[4][8] = {};  // left first pass, left second, right first, right second
};
