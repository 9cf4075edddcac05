#pragma once
// Bit-depth reducers: every sample is scaled by 2^23, rounded to the
// nearest integer (ties to even), its lowest n bits are cleared (two's
// complement) and it is scaled back, so a sample in -1..1 keeps 23 - n bits
// of its magnitude (positive samples round toward zero, negative ones
// toward -1). Parameter 0 is a knob 0..1000 (1000 at construction) that
// sets n from 14 up to the reducer's most. Not blended: UsesDryWet is 0.
#include <atomic>

#include "effects/Effect.h"

class CEffectBitReducer : public CEffect {
 public:
  static constexpr float kScale = 8388608.0f;  // 2^23
  static constexpr int kFewestClearedBits = 14;

  void Activate() override;  // reset (nothing to clear), then active
  int UsesDryWet() override { return 0; }
  int GetParameter(int index) override;  // the knob of 0, else 0
  void SetParameter(int index, int value) override;
  int GetClearedBits() const { return FClearedBits.load(); }

 protected:
  // knobSteps: the knob's range in bits above the fewest (8 or 9).
  CEffectBitReducer(wxWindow* parentWindow, CEffectTempoSource* source, int knobSteps);
  void ProcessAudio(float* frames, int count, float tempo) override;

 private:
  const int FKnobSteps;
  std::atomic<int> FKnob{1000};
  std::atomic<int> FClearedBits{0};
  std::atomic<int> FMask{0};
};

// 14..22 cleared bits.
class CEffectBitCrusher : public CEffectBitReducer {
 public:
  CEffectBitCrusher(wxWindow* parentWindow, CEffectTempoSource* source);
};

// 14..23 cleared bits: at the knob's top only the sign is left.
class CEffectBeatSplice : public CEffectBitReducer {
 public:
  CEffectBeatSplice(wxWindow* parentWindow, CEffectTempoSource* source);
};
