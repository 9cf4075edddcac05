#pragma once
// A tempo source for effect tests (engine tests only).
#include <atomic>

#include "effects/Effect.h"

class FixedTempo : public CEffectTempoSource {
 public:
  explicit FixedTempo(float bpm) : FBpm(bpm) {}
  float GetBPM() override { return FBpm.load(); }
  void Set(float bpm) { FBpm.store(bpm); }

 private:
  std::atomic<float> FBpm;
};
