#pragma once
// Stereo reverb after the classic NRev design: a pre-delay and an input
// low-pass ("damp3") feed six parallel feedback combs, each with a one-pole
// low-pass in its loop ("damp"); their sum runs through three diffusion
// allpasses, a low-pass ("damp2") and two more allpasses, then through two
// allpasses per output channel. The two reverb outputs are mixed by the
// stereo width and added to the dry input:
//   out = dry x 10^(dry dB / 20) + reverb x 10^(wet dB / 20).
// The combs' feedback gives a decay of 60 dB in "roomsize" seconds at low
// frequencies; delay lengths are scaled from the design's 25,641 Hz to the
// sample rate and rounded up to primes.
//
// Threads: SetSampleRate allocates and is for set-up only. Everything else
// allocates nothing and takes no lock; the owner calls the setters, Mute and
// Process from one thread (the audio thread), or before that thread starts.
#include <array>
#include <vector>

class NRevReverb {
 public:
  static constexpr int kCombCount = 6;
  static constexpr int kAllpassCount = 9;
  static constexpr double kMaxPreDelayMs = 1000.0;
  static constexpr int kDefaultSampleRate = 44100;

  NRevReverb();  // kDefaultSampleRate, muted, decay 1 s, wet -10 dB, dry 0 dB

  // Only a factor of 1 is accepted (the converter type is kept and has
  // nothing to do there); 0 for any other factor, which changes nothing.
  int SetOversampling(int factor, int converterType);
  int GetOversamplingFactor() const { return FOversampling; }
  int GetConverterType() const { return FConverterType; }
  // 8,000..192,000 Hz: sizes every line for it, mutes and gives 1; 0 (and
  // nothing changed) outside that range. Allocates.
  int SetSampleRate(int rate);
  int GetSampleRate() const { return FSampleRate; }

  // Decay to -60 dB in seconds (at or below 0: no feedback).
  void SetRoomSize(double seconds);
  void SetWet(double dB);
  void SetDry(double dB);
  void SetFeedback(double gain);  // the nine allpasses; held within -0.98..0.98
  void SetDamp(double value);     // comb loops, 0..1
  void SetDamp2(double value);    // low-pass in the diffusion chain, 0..1
  void SetDamp3(double value);    // input low-pass, 0..1
  void SetWidth(double value);    // 0 mono .. 1 full width
  void SetPreDelay(double ms);    // held within 0..kMaxPreDelayMs
  double GetRoomSize() const { return FRoomSize; }
  double GetPreDelay() const { return FPreDelayMs; }

  // Frames until the first reverb output: pre-delay plus the shortest comb.
  int GetReverbOnsetFrames() const;

  // Clears every line and filter state.
  void Mute();

  // count frames; an output may be the same array as its input.
  void Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count);

 private:
  struct DelayLine {
    std::vector<float> buffer;
    int position = 0;
  };
  struct Comb : DelayLine {
    float store = 0.0f;  // loop low-pass state
    float gain = 0.0f;
  };

  void UpdateCombGains();
  void UpdateWetMix();

  int FOversampling = 1;
  int FConverterType = 0;
  int FSampleRate = 0;

  double FRoomSize = 1.0;
  double FWetDb = -10.0;
  double FWidth = 1.0;
  double FPreDelayMs = 0.0;
  float FDryGain = 1.0f;
  float FWet1 = 0.0f, FWet2 = 0.0f;  // own channel and other channel
  float FFeedback = 0.7f;
  float FDamp = 0.5f, FDamp2 = 0.5f, FDamp3 = 0.5f;

  std::array<Comb, kCombCount> FCombs;
  std::array<DelayLine, kAllpassCount> FAllpasses;
  DelayLine FPreDelay;
  int FPreDelayFrames = 0;
  float FInputState = 0.0f;      // damp3
  float FDiffusionState = 0.0f;  // damp2
};
