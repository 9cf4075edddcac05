#pragma once
// Gain computer with three presets: 0 slow automatic gain, 1 compressor,
// 2 look-ahead limiter (the master limiter). Parameters (SetParameter only):
// 0 preset, 1 attack ms, 2 release ms, 3 make-up dB, 4 threshold dB,
// 5 ratio, 6 target level dB of the automatic gain, 7 stored only.
#include <atomic>

#include "effects/Effect.h"

// The settings the presets and parameters write; read by the audio thread
// at every frame.
struct TDynamicsSettings {
  float attackMs;
  float releaseMs;
  float makeUpDb;
  float makeUp;  // linear
  float thresholdDb;
  float ratio;
  float targetLevelDb;
  float stored7;
  float compensation;  // linear
  int automaticGain;   // 1: automatic gain mode, 0: compressor mode
  int lookAhead;
};

class CEffectDynamics : public CEffect {
 public:
  static constexpr int kLookAheadFrames = 12;
  static constexpr int kHoldFrames = 176400;  // 4 s below the threshold

  CEffectDynamics(wxWindow* parentWindow, CEffectTempoSource* source);

  void Activate() override;  // Reset, then active
  void SetParameter(int index, int value) override;
  TDynamicsSettings GetSettings() const;

 protected:
  void ClearState() override;
  void ProcessAudio(float* frames, int count, float tempo) override;

 private:
  void ApplyPreset(int preset);
  void SetMakeUp(float dB);
  void UpdateCompensation();

  // Written by the GUI thread, read by the audio thread.
  std::atomic<float> FAttackMs{0}, FReleaseMs{0}, FMakeUpDb{0}, FMakeUp{1}, FThresholdDb{0}, FRatio{1};
  std::atomic<float> FTargetLevelDb{0}, FStored7{0}, FCompensation{1};
  std::atomic<int> FAutomaticGain{0}, FLookAhead{0};

  // Audio thread.
  float FEnvelope = 0.0f;
  float FEnvelopeDb = 0.0f;
  float FPreviousLeft = 0.0f;
  double FTarget = 1.0, FPreviousTarget = 1.0, FGain = 1.0, FStep = 1.0;
  int FHold = 0;
};
