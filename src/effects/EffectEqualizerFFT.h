#pragma once
// Three-band block equaliser on 512-point transforms with 50 % overlap.
// Parameters 1, 2, 3: low (below 340 Hz), mid and high (from 6,995 Hz) gain
// in dB. Audio goes through an input ring into 512-frame blocks and back
// through an output ring that starts with 512 frames of silence, so any
// call size up to kEffectMaxFrames comes out without gaps, delayed by a
// fixed kLatencyFrames. The channel calls Process directly (no dry/wet).
#include <atomic>

#include "common/QVRingBuffer.h"
#include "effects/Effect.h"

class CEffectEqualizerFFT : public CEffect {
 public:
  static constexpr int kBlockFrames = 512;
  static constexpr int kHop = kBlockFrames / 2;
  // The block overlap delays by one block, the silence in the output ring
  // by another.
  static constexpr int kLatencyFrames = 2 * kBlockFrames;

  CEffectEqualizerFFT(wxWindow* parentWindow, CEffectTempoSource* source);
  ~CEffectEqualizerFFT() override;

  // Reset (the rings and blocks start again from silence), then active.
  void Activate() override;
  int UsesDryWet() override;
  // Index 1..3 sets a band; other indexes do nothing. Any thread: the gains
  // are rebuilt at the next Process.
  void SetParameter(int index, int value) override;

  // Live objects of this class.
  static int GetLiveCount();

 protected:
  void ClearState() override;
  void ApplyRequests(unsigned bits) override;
  void ProcessAudio(float* frames, int count, float tempo) override;

 private:
  static constexpr unsigned kRequestGains = kRequestFirstOwn;
  static constexpr int kBlockBytes = kBlockFrames * 2 * static_cast<int>(sizeof(float));

  struct Channel {
    float previousInput[kBlockFrames];
    float previousA[kBlockFrames];  // windowed results of the last call
    float previousB[kBlockFrames];
  };

  void UpdateGains();
  void ProcessBlock();
  // in -> forward transform, band gains, inverse transform, window -> out.
  void Filter(const float* in, float* out);

  std::atomic<float> FBandDb[3] = {};
  float FWindow[kBlockFrames];
  float FGains[kBlockFrames];
  QVRingBuffer FInput;
  QVRingBuffer FOutput;
  float FBlock[2 * kBlockFrames];  // interleaved
  Channel FChannels[2];
  float FZeros[kBlockFrames];
  float FRe[kBlockFrames], FIm[kBlockFrames], FOutRe[kBlockFrames], FOutIm[kBlockFrames];
  float FNew[kBlockFrames], FA[kBlockFrames], FWindowedA[kBlockFrames], FOut[kBlockFrames];
};
