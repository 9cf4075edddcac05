#include "effects/Effect.h"
#include "effects/EffectHelpers.h"
#include "support/FixedTempo.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Records what the base class asks of an effect; triples its input.
class FakeEffect : public CEffect {
 public:
  explicit FakeEffect(CEffectTempoSource* source = nullptr) : CEffect(nullptr, source) {}
  void Activate() override {
    log += 'A';
    Reset();
    CEffect::Activate();
  }
  void Deactivate() override {
    log += 'D';
    CEffect::Deactivate();
  }
  std::string log;  // A activate, D deactivate, C state cleared, P processed
  int largestCall = 0;

 protected:
  void ClearState() override { log += 'C'; }
  void ProcessAudio(float* frames, int count, float /*tempo*/) override {
    if (log.empty() || log.back() != 'P') log += 'P';
    largestCall = std::max(largestCall, count);
    for (int i = 0; i < 2 * count; ++i) frames[i] *= 3.0f;
  }
};

std::vector<float> Ramp(int frames) {
  std::vector<float> v(2 * static_cast<size_t>(frames));
  for (size_t i = 0; i < v.size(); ++i) v[i] = 0.001f * static_cast<float>(i % 997) - 0.4f;
  return v;
}

}  // namespace

TEST(Effect, DryWetRuleOverMixAndActiveState) {
  enum Result { kDry, kBlend, kWet };
  const struct {
    float mix;
    bool active;
    const char* log;
    Result result;
  } cases[] = {
      {0.0f, false, "", kDry},         {0.0f, true, "DC", kDry},       {0.025f, false, "", kDry},
      {0.025f, true, "DC", kDry},      {0.0251f, false, "ACP", kBlend}, {0.0251f, true, "P", kBlend},
      {0.5f, false, "ACP", kBlend},    {0.5f, true, "P", kBlend},       {0.975f, false, "ACP", kBlend},
      {0.975f, true, "P", kBlend},     {0.9751f, false, "ACP", kWet},   {0.9751f, true, "P", kWet},
      {1.0f, false, "ACP", kWet},      {1.0f, true, "P", kWet},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mix " << c.mix << (c.active ? " active" : " inactive"));
    FakeEffect fx;
    if (c.active) {
      fx.Activate();
      fx.Process(nullptr, 0, 0);  // takes the activation's reset
    }
    fx.log.clear();
    fx.SetDryWet(c.mix);
    const std::vector<float> dry = Ramp(300);
    std::vector<float> frames = dry;
    fx.ProcessMix(frames.data(), 300, 128.0f);
    EXPECT_EQ(fx.log, c.log);
    EXPECT_EQ(fx.IsActive(), c.result == kDry ? 0 : 1);
    // The first block glides in; the rule holds exactly from the next one.
    if (c.result != kDry) {
      frames = dry;
      fx.ProcessMix(frames.data(), 300, 128.0f);
    }
    for (size_t i = 0; i < dry.size(); ++i) {
      const float wet = dry[i] * 3.0f;
      const float want = c.result == kDry ? dry[i] : c.result == kWet ? wet : wet * c.mix + dry[i] * (1.0f - c.mix);
      ASSERT_FLOAT_EQ(frames[i], want) << "value " << i;
    }
  }
}

// Switching on, moving the knob and switching off glide over
// kEffectMixRampFrames for the whole range (the input of a started effect
// fades in as well); the effect stops (and is cleared) only once the glide
// reached dry, in the block where it does.
TEST(Effect, MixChangesGlideAndTheEffectStopsOnceDry) {
  FakeEffect fx;  // wet is three times dry: output = dry x (1 + 2 mix)
  const int n = 100;
  std::vector<float> out;
  auto run = [&](float mix, int blocks) {
    fx.SetDryWet(mix);
    for (int b = 0; b < blocks; ++b) {
      std::vector<float> v(2 * n, 0.25f);
      fx.ProcessMix(v.data(), n, 120.0f);
      for (int f = 0; f < n; ++f) out.push_back(v[2 * f] / 0.25f);
    }
  };
  run(1.0f, 3);  // on
  run(0.5f, 3);  // knob
  fx.log.clear();
  run(0.0f, 1);  // off: still gliding after one block
  EXPECT_EQ(fx.log, "P");
  EXPECT_EQ(fx.IsActive(), 1);
  run(0.0f, 2);
  EXPECT_EQ(fx.log, "PDC");  // stopped in the block the glide ended
  EXPECT_EQ(fx.IsActive(), 0);

  // On, the effect's input fades in with the mix: output 1 + 3 m^2 - m, whose
  // steps stay below 5 / kEffectMixRampFrames; the knob and off glides are
  // straight, 2 / kEffectMixRampFrames a frame at the most.
  const float step = 5.0f / kEffectMixRampFrames;
  EXPECT_NEAR(out[0], 1.0f + (3.0f / kEffectMixRampFrames - 1.0f) / kEffectMixRampFrames, 1e-5f);
  EXPECT_NEAR(out[kEffectMixRampFrames - 1], 3.0f, 1e-4f);
  EXPECT_EQ(out[299], 3.0f);
  EXPECT_NEAR(out[300 + kEffectMixRampFrames / 2], 2.0f, 1e-3f);
  EXPECT_EQ(out[599], 2.0f);
  EXPECT_EQ(out.back(), 1.0f);
  for (size_t i = 1; i < out.size(); ++i)
    ASSERT_LE(std::fabs(out[i] - out[i - 1]), (i < 300 ? step : 2.0f / kEffectMixRampFrames) * 1.001f) << i;
}

TEST(Effect, BlendingLongCallsStaysInsideTheWorkBuffer) {
  FakeEffect fx;
  fx.SetDryWet(0.5f);
  const int frames = 2 * kEffectMaxFrames + 180;
  const std::vector<float> dry = Ramp(frames);
  std::vector<float> v = dry;
  fx.ProcessMix(v.data(), frames, 0);
  EXPECT_EQ(fx.largestCall, kEffectMaxFrames);
  // Past the glide in from dry.
  for (size_t i = 2 * kEffectMixRampFrames; i < v.size(); ++i) ASSERT_FLOAT_EQ(v[i], dry[i] * 3.0f * 0.5f + dry[i] * 0.5f) << i;
}

TEST(Effect, ResetAndActivateTakeEffectAtTheNextProcess) {
  FakeEffect fx;
  EXPECT_EQ(fx.GetDryWet(), 1.0f);
  EXPECT_EQ(fx.IsActive(), 0);
  std::vector<float> v = Ramp(16);
  fx.Process(v.data(), 16, 0);
  EXPECT_EQ(fx.log, "");  // inactive: nothing runs

  fx.Activate();
  fx.Reset();
  EXPECT_EQ(fx.log, "A");  // the GUI thread only posts
  fx.Process(v.data(), 16, 0);
  EXPECT_EQ(fx.log, "ACP");  // two resets, applied once, before the audio

  fx.Deactivate();
  fx.Reset();
  fx.Process(v.data(), 16, 0);
  EXPECT_EQ(fx.log, "ACPDC");  // cleared even while inactive, no audio
}

TEST(Effect, TempoOfTheSource) {
  FixedTempo tempo(133.5f);
  EXPECT_EQ(FakeEffect().GetSourceTempo(), 120.0f);
  EXPECT_EQ(FakeEffect(&tempo).GetSourceTempo(), 133.5f);
}

TEST(Effect, BaseAnswers) {
  FakeEffect fx;
  char name[8] = "keep", label[8] = "x", value[8] = "y", unit[8] = "z";
  fx.GetName(name, sizeof(name));
  EXPECT_STREQ(name, "keep");
  EXPECT_EQ(fx.DescribeParameter(0, label, value, unit, 8), 0);
  EXPECT_STREQ(label, "x");
  int x = 5, y = 6;
  fx.GetEditorPosition(&x, &y);
  EXPECT_EQ(x + y, 0);
  EXPECT_EQ(fx.UsesDryWet(), 1);
  EXPECT_EQ(fx.GetParameterCount(), 0);
  EXPECT_EQ(fx.GetParameter(1), 0);
  EXPECT_EQ(fx.HasEditor() + fx.IsEditorVisible(), 0);
}

TEST(EffectHelpers, BeatMapsAtTheirThresholds) {
  const struct {
    const char* name;
    float (*map)(float);
    std::vector<float> thresholds, values;  // top first
  } maps[] = {
      {"QuarterToOne", BeatMapQuarterToOne, {0.444f, 0.333f}, {1, 0.5f, 0.25f}},
      {"EighthToOne", BeatMapEighthToOne, {0.444f, 0.333f, 0.222f}, {1, 0.5f, 0.25f, 0.125f}},
      {"SixteenthToOne", BeatMapSixteenthToOne, {0.444f, 0.333f, 0.222f, 0.111f}, {1, 0.5f, 0.25f, 0.125f, 0.0625f}},
      {"HalfToTwo", BeatMapHalfToTwo, {0.666f, 0.333f}, {2, 1, 0.5f}},
      {"OneToFour", BeatMapOneToFour, {0.667f, 0.333f}, {4, 2, 1}},
      {"HalfToFour", BeatMapHalfToFour, {0.75f, 0.5f, 0.25f}, {4, 2, 1, 0.5f}},
      {"QuarterToFour", BeatMapQuarterToFour, {0.8f, 0.6f, 0.4f, 0.2f}, {4, 2, 1, 0.5f, 0.25f}},
      {"OneToSixteen", BeatMapOneToSixteen, {0.8f, 0.6f, 0.4f, 0.2f}, {16, 8, 4, 2, 1}},
      {"HalfToSixteen", BeatMapHalfToSixteen, {0.833f, 0.666f, 0.5f, 0.333f, 0.166f}, {16, 8, 4, 2, 1, 0.5f}},
      {"QuarterToSixteen",
       BeatMapQuarterToSixteen,
       {0.857f, 0.714f, 0.571f, 0.428f, 0.285f, 0.142f},
       {16, 8, 4, 2, 1, 0.5f, 0.25f}},
      {"EighthToSixteen",
       BeatMapEighthToSixteen,
       {0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f, 0.125f},
       {16, 8, 4, 2, 1, 0.5f, 0.25f, 0.125f}},
      {"SixteenthToSixteen",
       BeatMapSixteenthToSixteen,
       {0.888f, 0.777f, 0.666f, 0.555f, 0.444f, 0.333f, 0.222f, 0.111f},
       {16, 8, 4, 2, 1, 0.5f, 0.25f, 0.125f, 0.0625f}},
  };
  for (const auto& m : maps) {
    SCOPED_TRACE(m.name);
    ASSERT_EQ(m.values.size(), m.thresholds.size() + 1);
    EXPECT_EQ(m.map(1.0f), m.values.front());
    EXPECT_EQ(m.map(0.0f), m.values.back());
    for (size_t i = 0; i < m.thresholds.size(); ++i) {
      const float t = m.thresholds[i];
      EXPECT_EQ(m.map(t), m.values[i + 1]) << "on " << t;  // exactly on it: the lower value
      EXPECT_EQ(m.map(std::nextafter(t, 2.0f)), m.values[i]) << "just above " << t;
    }
  }
  // Knob values as the effects pass them.
  EXPECT_EQ(BeatMapOneToSixteen(800 / 1000.0f), 8.0f);
  EXPECT_EQ(BeatMapOneToSixteen(801 / 1000.0f), 16.0f);
}

TEST(EffectHelpers, BeatMapRange) {
  // Equal ranges: the fixed maps agree away from their rounded thresholds.
  for (float v : {0.05f, 0.15f, 0.3f, 0.5f, 0.65f, 0.78f, 0.95f, 1.0f}) {
    EXPECT_EQ(BeatMapRange(v, 0.25f, 16.0f), BeatMapQuarterToSixteen(v)) << v;
    EXPECT_EQ(BeatMapRange(v, 16.0f, 1.0f), BeatMapOneToSixteen(v)) << v;
    EXPECT_EQ(BeatMapRange(v, 0.5f, 4.0f), BeatMapHalfToFour(v)) << v;
  }
  EXPECT_EQ(BeatMapRange(0.0f, 0.25f, 16.0f), 0.25f);
  EXPECT_EQ(BeatMapRange(0.7f, 2.0f, 2.0f), 2.0f);
  EXPECT_EQ(BeatMapRange(0.5f, 0.0f, 4.0f), 0.0f);   // never reaches max
  EXPECT_EQ(BeatMapRange(0.9f, 0.3f, 1.0f), 0.3f);   // doubling steps over max
  EXPECT_EQ(BeatMapRange(0.9f, 0.505f, 1.0f), 1.0f);  // within 0.01 counts
}

TEST(EffectHelpers, FloatHelpers) {
  EXPECT_EQ(PowFloat(2.0f, 10.0f), 1024.0f);
  EXPECT_EQ(SqrtFloat(6.25f), 2.5f);
  const struct {
    float x;
    int want;
  } rounds[] = {{2.4f, 2}, {2.6f, 3}, {-2.6f, -3}, {2.5f, 2}, {3.5f, 4}, {-0.5f, 0},
                // saturates instead of wrapping; NaN gives 0
                {3e9f, INT_MAX}, {2147483648.0f, INT_MAX}, {2147483520.0f, 2147483520}, {-3e9f, INT_MIN},
                {INFINITY, INT_MAX}, {-INFINITY, INT_MIN}, {NAN, 0}};
  for (const auto& r : rounds) EXPECT_EQ(RoundToNearest(r.x), r.want) << r.x;
}
