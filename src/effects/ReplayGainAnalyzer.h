#pragma once
// Loudness of a track by the published ReplayGain analysis: an equal-loudness
// filter (10th-order Yule-Walker, then a 2nd-order Butterworth high-pass),
// RMS levels of 50 ms windows in a histogram of 0.01 dB steps, and the level
// that 5 % of the windows exceed, taken from the 64.82 dB reference. Samples
// are floats on the 16-bit scale (full scale +-32,768). One thread; no
// allocation after construction.
#include <cstdint>

constexpr float kReplayGainNotEnoughSamples = -24601.0f;

class ReplayGainAnalyzer {
 public:
  // 1, or 0 for a rate other than 48,000, 44,100, 32,000, 24,000, 22,050,
  // 16,000, 12,000, 11,025 or 8,000 Hz. Clears the album histogram too.
  int Init(int rate);
  // Starts a new title at a rate (1), or 0 for an unsupported rate.
  int ResetSampleFrequency(int rate);
  // 1, or 0 when channels is not 1 or 2 or no rate was set; with one
  // channel, right is ignored.
  int AnalyzeSamples(const float* left, const float* right, int count, int channels);
  // The gain of everything analysed since the last call (a partly filled
  // window is dropped), or kReplayGainNotEnoughSamples without a full window.
  float GetTitleGain();
  float GetAlbumGain();

 private:
  static constexpr int kOrder = 10;  // history kept before each buffer
  static constexpr int kWindowMax = 2400;  // 50 ms at 48,000 Hz
  static constexpr int kBins = 12000;      // 0.01 dB steps from 0 to 120 dB

  struct Side {
    float pre[2 * kOrder];          // last inputs of the previous call, then the first of this one
    float step[kOrder + kWindowMax];  // Yule-Walker output
    float out[kOrder + kWindowMax];   // Butterworth output
  };

  void ClearHistories();
  // The two filters, with input[-10..-1] and output[-10..-1] as history.
  static void FilterYule(const float* input, float* output, int count, const float* b, const float* a);
  static void FilterButter(const float* input, float* output, int count, const float* b, const float* a);
  static float AnalyzeResult(const uint32_t* histogram, int bins);

  Side FLeft{};
  Side FRight{};
  int FWindowLength = 0;  // 0 until a rate is set
  int FInWindow = 0;
  double FLeftSum = 0.0;
  double FRightSum = 0.0;
  // The right side's state is the left's (both cleared, then only mono
  // input): it is brought up to date when stereo input arrives.
  bool FRightMirrorsLeft = true;
  int FRateIndex = 0;
  uint32_t FTitle[kBins] = {};
  uint32_t FAlbum[kBins] = {};
};
