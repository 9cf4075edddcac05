/*
 * Compares the plate reverb effect, sample for sample, with a bare engine given the same preset
 * and input. Expected turns interleaved frames into the separate channels the engine takes and
 * back again. The engine carries its tail from block to block, so effect and reference must see
 * the same blocks and presets in the same order. Further tests cover the block size limit, the
 * inactive state and restarting.
 */
#include "effects/EffectPlateReverb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "effects/NRevReverb.h"
#include "support/FullScaleNoise.h"

namespace {

// What an engine set to the preset makes of the interleaved frames.
std::vector<float> Expected(NRevReverb& reverb, const std::vector<float>& frames) {
  const size_t n = frames.size() / 2;
  std::vector<float> left(n), right(n), out(frames.size());
  for (size_t i = 0; i < n; ++i) {
    left[i] = frames[2 * i];
    right[i] = frames[2 * i + 1];
  }
  // Input and output are the same buffers, so the engine works in place.
  reverb.Process(left.data(), right.data(), left.data(), right.data(), static_cast<int>(n));
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
  return out;
}

}  // namespace

TEST(EffectPlateReverb, CallsAboveTheLargestBlockPassUnchanged) {
  const std::vector<float> in = FullScaleNoise(4411, 1);
  // Straight, and through the mix at full and half wet.
  for (float mix : {-1.0f, 1.0f, 0.5f}) {
    SCOPED_TRACE(mix);
    CEffectPlateReverb fx(nullptr, nullptr);
    std::vector<float> frames = in;
    if (mix < 0) {
      fx.Activate();
      fx.Process(frames.data(), 4411, 120);
    } else {
      fx.SetDryWet(mix);
      fx.ProcessMix(frames.data(), 4411, 120);
    }
    EXPECT_EQ(frames, in);
    // One frame less is processed.
    fx.Process(frames.data(), 4410, 120);
    // After the mix path this also shows that ProcessMix started the effect, as an inactive one
    // would leave the frames alone.
    EXPECT_NE(frames, in);
  }
}

TEST(EffectPlateReverb, PresetsReachTheEngineAtTheNextBlock) {
  CEffectPlateReverb fx(nullptr, nullptr);
  EXPECT_EQ(fx.GetParameter(0), 0);
  fx.Activate();
  NRevReverb reference;
  // The reference needs the same oversampling set-up as the effect's engine, or the exact
  // comparison below would fail.
  reference.SetOversampling(1, 101);
  const struct {
    int set;
    int enginePreset;  // what the engine then runs
  } steps[] = {{0, 0}, {3, 3}, {9, 3}, {-1, 3}, {5, 5}, {1, 1}};
  // Presets 9 and -1 are stored and read back as given, yet the engine keeps running 3.
  uint32_t seed = 40;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.set);
    fx.SetParameter(0, step.set);
    EXPECT_EQ(fx.GetParameter(0), step.set);
    CEffectPlateReverb::ApplyPreset(reference, step.enginePreset);
    std::vector<float> frames = FullScaleNoise(4410, ++seed);
    const std::vector<float> want = Expected(reference, frames);
    fx.Process(frames.data(), 4410, 120);
    EXPECT_EQ(frames, want);
  }
  // Other indexes are ignored.
  fx.SetParameter(1, 4);
  EXPECT_EQ(fx.GetParameter(1), 0);
  EXPECT_EQ(fx.GetParameter(0), 1);
}

TEST(EffectPlateReverb, ActivateStartsFromSilenceAndInactiveLeavesFrames) {
  CEffectPlateReverb fx(nullptr, nullptr);
  std::vector<float> frames = FullScaleNoise(4410, 9);
  const std::vector<float> in = frames;
  fx.Process(frames.data(), 4410, 120);
  // Without Activate the block must come back bit for bit.
  EXPECT_EQ(frames, in);  // inactive

  fx.Activate();
  fx.Process(frames.data(), 4410, 120);
  fx.Deactivate();
  fx.Activate();  // the tail of the noise is gone
  std::vector<float> silence(2 * 4410, 0.0f);
  fx.Process(silence.data(), 4410, 120);
  // Exact zeros are required, so even a faint remainder of the tail would fail.
  EXPECT_EQ(silence, std::vector<float>(2 * 4410, 0.0f));
}
