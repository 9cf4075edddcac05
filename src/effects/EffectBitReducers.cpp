/*
 * Lowers the bit depth by masking scaled integer samples; SetParameter turns the knob into a mask
 * ahead of time, and ProcessAudio loads that mask once per block.
 */
#include "effects/EffectBitReducers.h"

#include <algorithm>
#include <cstdint>

#include "effects/EffectHelpers.h"

CEffectBitReducer::CEffectBitReducer(wxWindow* parentWindow, CEffectTempoSource* source, int knobSteps)
    : CEffect(parentWindow, source), FKnobSteps(knobSteps) {
  // FMask starts at 0, which would clear every bit and mute the output, so a mask is derived from
  // the knob here.
  SetParameter(0, 1000);
}

void CEffectBitReducer::Activate() {
  Reset();
  CEffect::Activate();
}

int CEffectBitReducer::GetParameter(int index) { return index == 0 ? FKnob.load() : 0; }

void CEffectBitReducer::SetParameter(int index, int value) {
  if (index != 0) return;
  FKnob.store(value);
  // Knob 500 with 8 steps gives 4 + 14 = 18 cleared bits; the clamp covers knob values outside
  // 0..1000.
  const int n = std::clamp(RoundToNearest(static_cast<float>(value) / 1000.0f * static_cast<float>(FKnobSteps)) +
                               kFewestClearedBits,
                           kFewestClearedBits, kFewestClearedBits + FKnobSteps);
  FClearedBits.store(n);
  FMask.store(static_cast<int>(~((uint32_t{1} << n) - 1u)));
}

void CEffectBitReducer::ProcessAudio(float* frames, int count, float /*tempo*/) {
  const int mask = FMask.load(std::memory_order_relaxed);
  for (int i = 0; i < 2 * count; ++i) {
    const float scaled = frames[i] * kScale;
    // With 23 bits cleared, 0.25 becomes 0 and -0.25 becomes -1.
    frames[i] = static_cast<float>(RoundToNearest(scaled) & mask) / kScale;
  }
}

CEffectBitCrusher::CEffectBitCrusher(wxWindow* parentWindow, CEffectTempoSource* source)
    : CEffectBitReducer(parentWindow, source, 8) {}

CEffectBeatSplice::CEffectBeatSplice(wxWindow* parentWindow, CEffectTempoSource* source)
    : CEffectBitReducer(parentWindow, source, 9) {}
