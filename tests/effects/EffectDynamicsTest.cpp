#include "effects/EffectDynamics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/FullScaleNoise.h"

namespace {

void ExpectSettings(const TDynamicsSettings& s, const TDynamicsSettings& want) {
  EXPECT_FLOAT_EQ(s.attackMs, want.attackMs);
  EXPECT_FLOAT_EQ(s.releaseMs, want.releaseMs);
  EXPECT_FLOAT_EQ(s.makeUpDb, want.makeUpDb);
  EXPECT_NEAR(s.makeUp, want.makeUp, 1e-6);
  EXPECT_FLOAT_EQ(s.thresholdDb, want.thresholdDb);
  EXPECT_FLOAT_EQ(s.ratio, want.ratio);
  EXPECT_FLOAT_EQ(s.targetLevelDb, want.targetLevelDb);
  EXPECT_FLOAT_EQ(s.stored7, want.stored7);
  EXPECT_NEAR(s.compensation, want.compensation, 1e-6);
  EXPECT_EQ(s.automaticGain, want.automaticGain);
  EXPECT_EQ(s.lookAhead, want.lookAhead);
}

}  // namespace

TEST(EffectDynamics, PresetTable) {
  CEffectDynamics fx(nullptr, nullptr);
  const float sixDb = std::pow(10.0f, 0.3f);
  // attack, release, make-up dB, linear, threshold, ratio, target, 7, compensation, automatic, look-ahead
  ExpectSettings(fx.GetSettings(), {5000, 35000, 6, sixDb, -42, 1, -12, 15, 1, 1, 0});
  fx.SetParameter(0, 1);
  ExpectSettings(fx.GetSettings(), {1, 300, 0, 1, -9, 9, -12, 15, 2.5118864f, 0, 0});
  fx.SetParameter(0, 2);
  ExpectSettings(fx.GetSettings(), {0.3f, 100, 0, 1, -1.5f, 500, -12, 15, 1, 0, 1});
  fx.SetParameter(0, 3);
  fx.SetParameter(0, -1);
  ExpectSettings(fx.GetSettings(), {0.3f, 100, 0, 1, -1.5f, 500, -12, 15, 1, 0, 1});
  fx.SetParameter(0, 0);  // keeps the ratio and the compensation
  ExpectSettings(fx.GetSettings(), {5000, 35000, 6, sixDb, -42, 500, -12, 15, 1, 1, 0});

  // Parameters; the compensation follows threshold and ratio in compressor mode only.
  fx.SetParameter(4, -30);
  EXPECT_FLOAT_EQ(fx.GetSettings().compensation, 1.0f);
  fx.SetParameter(0, 1);
  fx.SetParameter(4, -20);
  fx.SetParameter(5, 4);
  EXPECT_NEAR(fx.GetSettings().compensation, 1 / std::pow(10.0, (-20 + 20 / 4.0) * 0.05), 1e-5);
  fx.SetParameter(5, 0);  // would divide by zero: works as 1
  EXPECT_NEAR(fx.GetSettings().compensation, 1.0, 1e-6);
  fx.SetParameter(3, -400);
  EXPECT_EQ(fx.GetSettings().makeUp, 0.0f);
  fx.SetParameter(3, -6);
  EXPECT_NEAR(fx.GetSettings().makeUp, std::pow(10.0, -0.3), 1e-6);
  for (int index : {1, 2, 6, 7}) fx.SetParameter(index, 77);
  const TDynamicsSettings s = fx.GetSettings();
  EXPECT_EQ(s.attackMs + s.releaseMs + s.targetLevelDb + s.stored7, 4 * 77.0f);
  EXPECT_EQ(fx.GetParameter(1), 0);
}

TEST(EffectDynamics, LimiterLowersTheGainAheadOfAPeak) {
  CEffectDynamics fx(nullptr, nullptr);
  fx.SetParameter(0, 2);
  fx.Activate();
  constexpr int kFrames = 400, kPeak = 100;
  std::vector<float> in(2 * kFrames, 0.1f);
  for (int i = kPeak; i < kFrames; ++i) in[2 * i] = in[2 * i + 1] = 0.99f;
  std::vector<float> out = in;
  fx.Process(out.data(), kFrames, 0);
  const int ahead = kPeak - CEffectDynamics::kLookAheadFrames;
  for (int i = 0; i < ahead; ++i) ASSERT_EQ(out[2 * i], in[2 * i]) << i;
  for (int i = ahead; i <= kPeak; ++i) {
    ASSERT_LT(out[2 * i], in[2 * i]) << i;
    if (i > ahead) {
      ASSERT_LT(out[2 * i] / in[2 * i], out[2 * i - 2] / in[2 * i - 2]) << i;
    }
  }
  // Held at the threshold (-1.5 dB, ratio 500) once the gain has settled.
  for (int i = kPeak + 30; i < kFrames; ++i) ASSERT_NEAR(out[2 * i], std::pow(10.0f, -1.5f / 20), 0.005f) << i;
}

// Music 12 dB over full scale, its left and right apart (a mid signal would
// not see it), in blocks of any size: no sample leaves above the threshold
// the ratio allows, also where a peak opens the next block.
TEST(EffectDynamics, LimiterHoldsStereoPeaksUnderItsCeilingAcrossBlocks) {
  const float over = std::pow(10.0f, 12.0f / 20);
  // At most threshold + (12 dB + 1.5 dB) / 500 over it.
  const float ceiling = std::pow(10.0f, (-1.5f + 13.5f / 500 + 0.001f) / 20);
  for (int block : {37, 512, 1024, 4410}) {
    CEffectDynamics fx(nullptr, nullptr);
    fx.SetParameter(0, 2);
    fx.Activate();
    std::vector<float> signal = FullScaleNoise(44100, 5);
    // Bursts: loud for 300 frames, quiet for 700, so the gain keeps moving.
    for (std::size_t f = 0; f < signal.size() / 2; ++f) {
      const float level = (f / 300) % 3 == 0 ? over : 0.05f;
      signal[2 * f] *= level;
      signal[2 * f + 1] *= -0.3f * level;
    }
    float peak = 0.0f;
    for (std::size_t f = 0; f < signal.size() / 2; f += block) {
      const int n = static_cast<int>(std::min<std::size_t>(block, signal.size() / 2 - f));
      fx.Process(signal.data() + 2 * f, n, 0);
    }
    for (float v : signal) peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, ceiling) << "blocks of " << block << ": peak " << 20 * std::log10(peak) << " dB";
  }
}

TEST(EffectDynamics, AutomaticGainHoldsThenReturns) {
  CEffectDynamics fx(nullptr, nullptr);  // preset 0
  fx.Activate();
  const float makeUp = fx.GetSettings().makeUp;
  auto run = [&](float level, int frames) {
    std::vector<float> gains;
    std::vector<float> block(2 * 4410);
    for (int done = 0; done < frames; done += 4410) {
      std::fill(block.begin(), block.end(), level);
      fx.Process(block.data(), 4410, 0);
      for (int i = 0; i < 4410; ++i) gains.push_back(block[2 * i] / (level * makeUp));
    }
    return gains;
  };
  // Loud: the gain heads for the target level (-12 dB) over the release time.
  const std::vector<float> loud = run(0.05f, 4410 * 20);
  EXPECT_GT(loud.back(), loud.front());
  // Below -42 dB: the target is held for 176,400 frames, then returns to 1.
  const std::vector<float> quiet = run(0.0001f, 4410 * 60);
  const int hold = CEffectDynamics::kHoldFrames;
  EXPECT_GT(quiet[hold - 2000], quiet[hold - 8000]);  // still rising
  EXPECT_LT(quiet[hold + 8000], quiet[hold + 2000]);  // on its way back
  EXPECT_GT(quiet[hold + 8000], 1.0f);
}
