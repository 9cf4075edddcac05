#pragma once
// Fixed 3-band crossover at 44,100 Hz for the IIR equaliser, one band per
// object: 0 low (-3 dB at 340 Hz), 1 mid, 2 high (-3 dB at 8 kHz). The
// crossovers are third-order Butterworth pairs, whose low and high parts add
// up to an all-pass; the low band also passes the 8 kHz pair's all-pass, so
// the three bands sum to a flat response and an equaliser at 0 dB on every
// band is transparent. Each band is a chain of second-order sections in
// transposed direct form II, in double. No allocation, no locks; the state
// lives as long as the object. Used by one (audio) thread.

class BandSplitter {
 public:
  static constexpr int kMaxSections = 4;
  struct Section {
    double b0, b1, b2, a1, a2;  // a0 = 1
  };

  explicit BandSplitter(int band);  // a band outside 0..2 is taken as 0
  // floats counts the values of interleaved stereo (two per frame); out gets
  // the band's part of each channel.
  void Process(const float* in, float* out, int floats);
  // True when no state value of either channel exceeds limit in size: fed
  // silence, the band then gives back no more than about that much.
  bool IsQuiet(double limit) const;

 private:
  // One value through the chain; state holds s1, s2 per section.
  double Run(double* state, double x) const;

  int FCount = 0;
  Section FSections[kMaxSections] = {};
  double FLeft[2 * kMaxSections] = {};  // s1, s2 of each section
  double FRight[2 * kMaxSections] = {};
};

// A fixed crossover at the same frequencies with steeper slopes, from a
// coefficient table whose chain runs twice in series per channel. Its bands
// do not sum flat; the equaliser does not use it.
class SteepBandSplitter {
 public:
  explicit SteepBandSplitter(int band);
  void Process(const float* in, float* out, int floats);

 private:
  int FBand;
  double FState[4][8] = {};  // left first pass, left second, right first, right second
};
