#include "effects/EffectDynamics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "effects/LevelHelpers.h"

namespace {

constexpr double kDynamicsFramesPerMs = 44.1;
// NaN: the preset leaves the value as it is.
struct DynamicsPreset {
  float attackMs, releaseMs, makeUpDb, thresholdDb, ratio, targetLevelDb, stored7;
  int automaticGain, lookAhead;
  float compensation;
};

const DynamicsPreset kPresets[3] = {
    {5000, 35000, 6, -42, NAN, -12, 15, 1, 0, NAN},
    {1, 300, 0, -9, 9, NAN, NAN, 0, 0, 2.5118864f},
    {0.3f, 100, 0, -1.5f, 500, NAN, NAN, 0, 1, 1.0f},
};

// A ratio of 0 or less would divide by zero or turn the curve over; it
// works as 1 (no compression).
float UsableRatio(float ratio) { return ratio > 0.0f ? ratio : 1.0f; }

}  // namespace

CEffectDynamics::CEffectDynamics(wxWindow* parentWindow, CEffectTempoSource* source) : CEffect(parentWindow, source) {
  ApplyPreset(0);
  ClearState();
}

void CEffectDynamics::Activate() {
  Reset();
  CEffect::Activate();
}

void CEffectDynamics::ApplyPreset(int preset) {
  const DynamicsPreset& p = kPresets[preset];
  FAttackMs.store(p.attackMs);
  FReleaseMs.store(p.releaseMs);
  SetMakeUp(p.makeUpDb);
  FThresholdDb.store(p.thresholdDb);
  if (!std::isnan(p.ratio)) FRatio.store(p.ratio);
  if (!std::isnan(p.targetLevelDb)) FTargetLevelDb.store(p.targetLevelDb);
  if (!std::isnan(p.stored7)) FStored7.store(p.stored7);
  FAutomaticGain.store(p.automaticGain);
  FLookAhead.store(p.lookAhead);
  if (!std::isnan(p.compensation)) FCompensation.store(p.compensation);
}

void CEffectDynamics::SetMakeUp(float dB) {
  FMakeUpDb.store(dB);
  FMakeUp.store(dB <= kDbToLinearFloor ? 0.0f : static_cast<float>(std::pow(10.0, dB * 0.05)));
}

void CEffectDynamics::UpdateCompensation() {
  if (FAutomaticGain.load()) return;
  const float threshold = FThresholdDb.load();
  const float c = threshold + (0.0f - threshold) / UsableRatio(FRatio.load());
  FCompensation.store(static_cast<float>(1.0 / std::pow(10.0, c * 0.05)));
}

void CEffectDynamics::SetParameter(int index, int value) {
  const float v = static_cast<float>(value);
  switch (index) {
    case 0:
      if (value >= 0 && value <= 2) ApplyPreset(value);
      break;
    case 1: FAttackMs.store(v); break;
    case 2: FReleaseMs.store(v); break;
    case 3: SetMakeUp(v); break;
    case 4:
      FThresholdDb.store(v);
      UpdateCompensation();
      break;
    case 5:
      FRatio.store(v);
      UpdateCompensation();
      break;
    case 6: FTargetLevelDb.store(v); break;
    case 7: FStored7.store(v); break;
    default: break;
  }
}

TDynamicsSettings CEffectDynamics::GetSettings() const {
  return {FAttackMs.load(),   FReleaseMs.load(),     FMakeUpDb.load(), FMakeUp.load(),
          FThresholdDb.load(), FRatio.load(),        FTargetLevelDb.load(), FStored7.load(),
          FCompensation.load(), FAutomaticGain.load(), FLookAhead.load()};
}

void CEffectDynamics::ClearState() {
  FTarget = FPreviousTarget = FGain = FStep = 1.0;
  FEnvelope = 0.0f;
  FPreviousLeft = 0.0f;
  FHold = 0;
}

void CEffectDynamics::ProcessAudio(float* frames, int count, float /*tempo*/) {
  const TDynamicsSettings s = GetSettings();
  const float ratio = UsableRatio(s.ratio);
  const double target = DbToLinear(s.targetLevelDb);
  // Look-ahead: the loudest sample of either side over this frame and the
  // 12 after it (as far as the block reaches), before their make-up. A mid
  // signal would miss peaks that left and right do not share, and a single
  // frame ahead would let a quieter frame before the peak call the attack
  // off half-way.
  auto peakAhead = [&](int i) {
    const int last = std::min(count - 1, i + kLookAheadFrames);
    float peak = 0.0f;
    for (int j = i; j <= last; ++j) peak = std::max({peak, std::fabs(frames[2 * j]), std::fabs(frames[2 * j + 1])});
    return peak;
  };
  for (int i = 0; i < count; ++i) {
    float& left = frames[2 * i];
    float& right = frames[2 * i + 1];
    if (s.lookAhead) FEnvelope = peakAhead(i) * s.makeUp;
    left *= s.makeUp;
    right *= s.makeUp;
    if (!s.lookAhead) FEnvelope = std::fabs(left + right) * 0.25f + FEnvelope * 0.5f;
    FEnvelopeDb = FastLinearToDb(FEnvelope);
    const float level = FEnvelopeDb;

    if (s.automaticGain) {
      if (level > s.thresholdDb) {
        FHold = 0;
        FTarget = target / FEnvelope;
      } else if (++FHold > kHoldFrames) {
        FTarget = 1.0;
        FHold = 0;
      }
      if (level > s.targetLevelDb) FTarget = target / FEnvelope;
    } else {
      FTarget = level > s.thresholdDb ? DbToLinear(s.thresholdDb + (level - s.thresholdDb) / ratio) / FEnvelope : 1.0;
    }

    if (FTarget != FPreviousTarget) {
      FPreviousTarget = FTarget;
      const double ms = FTarget > FGain ? s.releaseMs : s.attackMs;
      double steps = ms * kDynamicsFramesPerMs;
      // A look-ahead attack ends by the time the peak that called it is
      // reached, the window's last frame.
      if (s.lookAhead && FTarget < FGain) steps = std::min(steps, static_cast<double>(kLookAheadFrames + 1));
      // Less than a frame (or a nonsense time) reaches the target at once.
      FStep = std::pow(FTarget / FGain, 1.0 / std::max(steps, 1.0));
    }

    if (FGain != FTarget) {
      FGain *= FStep;
      if (FStep <= 1.0 && s.attackMs < 5.0f) {
        const bool crossing = left == 0.0f || (left < 0.0f) != (FPreviousLeft < 0.0f);
        if (crossing) FGain = FTarget;
      }
      if (FStep > 1.0 ? FGain > FTarget : FGain < FTarget) FGain = FTarget;
    }
    // A peak the look-ahead could not see coming (it opened this block) is
    // met at once: the gain drops to the target on that frame.
    if (s.lookAhead && FGain > FTarget) {
      const float own = std::max(std::fabs(left), std::fabs(right));
      const float ownDb = FastLinearToDb(own);
      if (ownDb > s.thresholdDb && own * FGain > DbToLinear(s.thresholdDb + (ownDb - s.thresholdDb) / ratio))
        FGain = FTarget;
    }
    FPreviousLeft = left;

    const float g = static_cast<float>(FGain);
    if (s.automaticGain) {
      left *= g;
      right *= g;
    } else {
      left = left * g * s.compensation;
      right = right * g * s.compensation;
    }
  }
}
