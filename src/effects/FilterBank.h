#pragma once
// Two filters behind one object. The stereo path is a mixer channel's cut-off
// filter: a 4th-order low- or high-pass (two Butterworth sections per
// channel), off at cut-off -1. The band path is the analysis band filter: a
// 6-pole Chebyshev low- or high-pass on mono blocks, scaled by 1/6.
// SetCutoff may run on another thread than the processing: it only marks the
// bank for redesign, which the next Process call does. Processing allocates
// nothing and takes no lock.
#include <atomic>
#include <memory>

class Biquad;

constexpr int kFilterBankBandMax = 8824;  // samples the band path's buffers hold

class FilterBank {
 public:
  FilterBank();
  ~FilterBank();
  FilterBank(const FilterBank&) = delete;
  FilterBank& operator=(const FilterBank&) = delete;

  // Deletes the stereo path's sections; processing the stereo path then does
  // nothing.
  void Free();
  // hz -1 switches the stereo path off; lowPass 1 low-pass, 0 high-pass.
  void SetCutoff(float hz, int lowPass);
  // length is the frame count x 4 (the byte length of one channel).
  void ProcessStereo(float* interleaved, int length);
  // Filters n mono samples in place; a block of one repeated value is left
  // as it is. Longer blocks than kFilterBankBandMax run in pieces.
  void ProcessBand(float* mono, int n);

 private:
  void DesignBand(double fc, int mode);
  void RunStages(int n);
  void ProcessBandPiece(float* mono, int n);

  float FStage[3][5] = {};  // per band stage: A2, A1, A0, B1, B2
  std::atomic<int> FDirty{1};
  std::atomic<int> FMode{1};         // 1 low-pass, 0 high-pass
  std::atomic<float> FCutoff{19000.0f};  // Hz; -1 stereo path off
  float FStageInputs[3][2] = {};     // last two inputs of each band stage
  float FStageOutputs[3][2] = {};    // and its last two outputs
  float FBuffers[4][kFilterBankBandMax] = {};  // input copy, then each stage's output
  std::unique_ptr<Biquad> FSections[4];  // left: 0, 1; right: 2, 3
};
