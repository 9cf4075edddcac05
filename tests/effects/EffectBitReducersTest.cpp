/*
 * Checks two effects that turn each sample into an integer in steps of 2^-23 and clear its lowest
 * bits. Parameter 0 sets how many bits go, from 14 to 22 for the crusher and to 23 for the splice.
 * Make returns either one through the common base, so the same tables drive both. Samples change
 * only after Activate.
 */
#include "effects/EffectBitReducers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<CEffectBitReducer> Make(bool splice) {
  if (splice) return std::make_unique<CEffectBeatSplice>(nullptr, nullptr);
  return std::make_unique<CEffectBitCrusher>(nullptr, nullptr);
}

// The rounding cases are written in these steps, as a halfway value cannot be read off a plain
// decimal.
constexpr float kLsb = 1.0f / 8388608.0f;  // one step of 2^23

}  // namespace

TEST(EffectBitReducers, SamplesKeepTheirTopBits) {
  const struct {
    bool splice;
    int knob;
    float in, want;
  } cases[] = {
      // steps of 1/32
      {false, 500, 0.3f, 0.28125f},
      {false, 500, -0.3f, -0.3125f},
      // only the sign is left: 0..1 to 0, -1..0 to -1
      {true, 1000, 0.999f, 0.0f},
      {true, 1000, 1e-6f, 0.0f},
      {true, 1000, -1e-6f, -1.0f},
      {true, 1000, -0.999f, -1.0f},
      {true, 1000, -1.0f, -1.0f},
      // 14 bits cleared: steps of 1/512, the same for both
      {false, 0, 0.3f, 153.0f / 512},
      {false, 0, -0.3f, -154.0f / 512},
      {true, 0, -0.3f, -154.0f / 512},
      {false, 1000, 0.75f, 0.5f},  // 22 bits: halves
      {false, 1000, -0.25f, -0.5f},
      // rounding ties to even before the mask: -0.5 steps round to 0,
      // -16,384.5 to -16,384 (away from zero both would fall one step)
      {false, 0, -0.5f * kLsb, 0.0f},
      {false, 0, -16384.5f * kLsb, -1.0f / 512},
      {false, 0, 16383.5f * kLsb, 1.0f / 512},
      {false, 0, 16383.25f * kLsb, 0.0f},
      // far outside -1..1 the integer saturates; NaN gives 0
      {false, 500, 1e10f, static_cast<float>(0x7FFC0000) / 8388608.0f},
      {false, 500, INFINITY, static_cast<float>(0x7FFC0000) / 8388608.0f},
      {false, 500, -1e10f, -256.0f},
      {false, 500, -INFINITY, -256.0f},
      {false, 500, NAN, 0.0f},
  };
  // With 18 bits cleared a step is 2^18 / 2^23 = 1/32. Masking rounds down, not towards zero: 0.3
  // is 9.6 steps and becomes 9/32 = 0.28125, while -0.3 becomes -10/32 = -0.3125.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.splice ? "splice " : "crusher ") << c.knob << " " << c.in);
    auto fx = Make(c.splice);
    fx->SetParameter(0, c.knob);
    fx->Activate();
    float frame[2] = {c.in, c.in};
    fx->Process(frame, 1, 120);
    // The wanted values are exact in a float, so no tolerance is needed.
    EXPECT_EQ(frame[0], c.want);
    EXPECT_EQ(frame[1], c.want);
  }
}

TEST(EffectBitReducers, KnobSetsTheClearedBits) {
  const struct {
    bool splice;
    int knob, bits;
  } cases[] = {
      {false, 1000, 22}, {true, 1000, 23}, {false, 0, 14},  {true, 0, 14},      {false, 500, 18},
      {true, 500, 18},   {false, 62, 14},  {false, 63, 15}, {false, -500, 14}, {false, 5000, 22},
      {true, 5000, 23},  {true, 55, 14},   {true, 56, 15},
  };
  // The crusher spreads 8 steps over the knob and rounds: 62 gives 0.496 and stays at 14, 63 gives
  // 0.504 and moves to 15. The splice has 9 steps, so its first change lies between 55 and 56, and
  // 500 gives 4.5 steps but lands on 18, not 19.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.splice ? "splice " : "crusher ") << c.knob);
    auto fx = Make(c.splice);
    fx->SetParameter(0, c.knob);
    // Knob values outside 0 to 1000 come back as they were set; only the bit count is limited.
    EXPECT_EQ(fx->GetParameter(0), c.knob);
    EXPECT_EQ(fx->GetClearedBits(), c.bits);
  }
  // At construction: knob 1000.
  EXPECT_EQ(Make(false)->GetClearedBits(), 22);
  EXPECT_EQ(Make(true)->GetClearedBits(), 23);
  EXPECT_EQ(Make(true)->GetParameter(0), 1000);
}

TEST(EffectBitReducers, NotBlendedAndIdleWhileInactive) {
  for (bool splice : {false, true}) {
    auto fx = Make(splice);
    EXPECT_EQ(fx->UsesDryWet(), 0);
    // There is no parameter 1: setting it changes nothing and reading it gives 0.
    fx->SetParameter(1, 3);
    EXPECT_EQ(fx->GetParameter(1), 0);
    EXPECT_EQ(fx->GetClearedBits(), splice ? 23 : 22);
    std::vector<float> frames = {0.3f, -0.3f, 0.7f, -0.9f};
    const std::vector<float> in = frames;
    fx->Process(frames.data(), 2, 120);
    EXPECT_EQ(frames, in);
    fx->Activate();
    fx->Process(frames.data(), 2, 120);
    EXPECT_NE(frames, in);
  }
}
