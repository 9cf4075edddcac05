#pragma once
// The system's own timecode format, decoded without the timecode library: a
// carrier of 28 samples per cycle at nominal speed (1,575 Hz at 44,100 Hz).
// The left channel is a steady carrier that gives speed (from its zero
// crossings) and direction (from its phase against the right channel); each
// half-wave of the right channel is loud or quiet and carries one symbol
// (+/-100 loud, +/-10 quiet, the sign being the half-wave's polarity). A frame
// of 32 half-waves holds the sync +100 -10 +10 -100 and 28 symbols whose even
// positions carry 13 data bits and an even-parity symbol. One frame value
// unit is 4,480 samples of the medium.
//
// Threads: constructed and destroyed outside the audio thread (the band
// filter allocates); Analyse runs on the audio thread, allocates nothing and
// owns every member. One instance per live input.
#include <memory>

class CEffectEqualizerIIR;

class TimecodeDecoder {
 public:
  static constexpr int kSamplesPerCycle = 28;
  static constexpr int kFrameUnitSamples = 4480;
  static constexpr int kMaxSymbols = 400;
  static constexpr int kMaxBlockFrames = 4410;
  static constexpr float kAbsentBelowDb = -36.0f;
  static constexpr int kLoud = 100;
  static constexpr int kQuiet = 10;

  TimecodeDecoder();
  ~TimecodeDecoder();
  TimecodeDecoder(const TimecodeDecoder&) = delete;
  TimecodeDecoder& operator=(const TimecodeDecoder&) = delete;

  // Processes n stereo frames (at most kMaxBlockFrames; more are ignored) and
  // answers the speed: signed, 1.0 nominal, negative backwards. The buffer
  // is changed in place. A block without a usable carrier (silence, too few
  // or too irregular crossings) halves the last speed.
  double Analyse(float* frames, int n);

  // Symbol reading and frame decoding (parts of Analyse; public for tests).
  void ExtractSymbols(const float* frames, int n, int sign);
  void DecodeFrame(int direction);
  void AppendSymbol(int symbol);

  int GetCurrentValue() const { return FCurrentValue; }
  int GetPreviousValue() const { return FPreviousValue; }
  double GetSpeed() const { return FSpeed; }
  int GetSymbolCount() const { return FSymbolCount; }
  const int* GetSymbols() const { return FSymbols; }

  // 20 x log10(x) by the fast bit-level logarithm; -318.7 for x <= 0.
  static float FastDecibels(float x);

 private:
  void ResetSymbolState();
  // The 13-bit value of the data symbols at(j) for j = 0..26, or -1.
  template <class At>
  static int ReadValue(At at);

  int FCurrentValue = -1;
  int FPreviousValue = -1;
  std::unique_ptr<CEffectEqualizerIIR> FEqualiser;
  double FSpeed = 1.0;
  float FBlockPeak = 0.0f;
  int FDirection = 1;
  int FLastCrossing = -1;
  int FPreviousSign = 0;
  float FPreviousSample = 0.0f;
  float FHalfWavePeak = 0.0f;
  float FRunningPeak = 0.0f;
  int FSymbols[kMaxSymbols] = {};
  int FSymbolCount = 0;
  // The unfiltered copy of the block.
  float FCopy[2 * kMaxBlockFrames] = {};
};
