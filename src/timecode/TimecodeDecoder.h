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
// Crossings are followed across blocks, so slow play in small device blocks
// (a tenth of the speed gives a crossing every 140 samples) still measures
// its speed. The carrier counts as locked only while it is as loud, as
// regular and as steadily a quarter cycle ahead of the right channel as a
// record makes it; music and noise are not, and the decoder then holds as
// on silence: no symbols, and a speed that halves on every block.
//
// Threads: constructed and destroyed outside the audio thread (the band
// filter allocates); Analyse runs on the audio thread, allocates nothing and
// owns every member. One instance per live input.
#include <cstdint>
#include <memory>

class CEffectEqualizerIIR;

// A value unit boundary seen while decoding a block: two frames read in a
// row whose values step by one in the direction of play. A run of equal
// values, misread or not, never makes one.
struct TTimecodeBoundary {
  int value = -1;      // the value of the unit just entered
  int direction = 0;   // 1 forwards, -1 backwards
  int frame = 0;       // the block's frame at which its frame was complete
};

class TimecodeDecoder {
 public:
  static constexpr int kSamplesPerCycle = 28;
  static constexpr int kFrameUnitSamples = 4480;
  static constexpr int kFrameSamples = kFrameUnitSamples / 10;  // 32 half-waves
  static constexpr int kMaxSymbols = 400;
  static constexpr int kMaxBlockFrames = 4410;
  static constexpr float kAbsentBelowDb = -36.0f;
  static constexpr int kLoud = 100;
  static constexpr int kQuiet = 10;
  // Crossings (and their direction votes) remembered across blocks.
  static constexpr int kCrossingHistory = 16;
  // A block with fewer crossings than kSpeedCrossings measures its speed
  // over the last ones seen (at least 3), back to kSpeedWindowFrames
  // before its end.
  static constexpr int kSpeedCrossings = 8;
  static constexpr int kSpeedWindowFrames = 4 * kMaxBlockFrames;
  static constexpr int kMaxBoundaries = 4;

  TimecodeDecoder();
  ~TimecodeDecoder();
  TimecodeDecoder(const TimecodeDecoder&) = delete;
  TimecodeDecoder& operator=(const TimecodeDecoder&) = delete;

  // Processes n stereo frames (at most kMaxBlockFrames; more are ignored) and
  // answers the speed: signed, 1.0 nominal, negative backwards. The buffer
  // is changed in place. A block without a locked carrier (silence, music,
  // noise, too irregular crossings) halves the last speed; a block with few
  // crossings measures the speed over the last ones seen, and with fewer
  // than three of them in the window the stored speed stays (while one is).
  double Analyse(float* frames, int n);
  // Whether the last block's carrier was locked.
  bool IsLocked() const { return FLocked; }
  // The value unit boundaries of the last block, in order (the last
  // kMaxBoundaries of them; a block holds at most three below 2.5 times the
  // nominal speed).
  int GetBoundaryCount() const { return FBoundaryCount; }
  const TTimecodeBoundary* GetBoundaries() const { return FBoundaries; }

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
  // Silence, or a carrier that is not locked: forget the crossings and the
  // symbols, halve the speed.
  double Hold();
  // The zero crossings of the filtered carrier in frames (left, right
  // filtered), with their direction votes, into the history. The peaks are
  // the channels' recent ones.
  void FindCrossings(const float* frames, int n, float leftPeak, float rightPeak);
  void TakeValue(int value, int direction);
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

  // The carrier across blocks: the frame clock at the block's start, the
  // last filtered pair of the previous block, the DC blocker's state, the
  // crossing times (frames on the clock) and their direction votes, newest
  // at index (count - 1) % kCrossingHistory. A vote is the right channel
  // where the carrier crossed, relative to its peak and signed so that it is
  // positive forwards.
  int64_t FClock = 0;
  float FLastLeft = 0.0f, FLastRight = 0.0f;
  float FDcIn[2] = {}, FDcOut[2] = {};
  double FCrossingTimes[kCrossingHistory] = {};
  float FVotes[kCrossingHistory] = {};
  int FCrossingCount = 0;
  float FLastLeftPeak = 0.0f, FLastRightPeak = 0.0f;
  // The carrier's half-wave under way: its sign (0 before the first) and
  // the largest magnitude it reached.
  int FCarrierSign = 0;
  float FCarrierPeak = 0.0f;
  // This block's crossings (times and votes).
  double FBlockTimes[kMaxBlockFrames] = {};
  float FBlockVotes[kMaxBlockFrames] = {};
  int FBlockCrossings = 0;
  bool FLocked = false;
  TTimecodeBoundary FBoundaries[kMaxBoundaries];
  int FBoundaryCount = 0;
  int FFrameInBlock = 0;  // the frame ExtractSymbols is at
};
