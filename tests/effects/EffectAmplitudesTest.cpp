/*
 * Feeds a constant 1 through the effect, so that each output sample is the LFO's gain itself.
 * Parameters are set first, then Activate is called, then Process runs in blocks that each bring
 * their own tempo. RunLfo collects the two channels and FrequencyHz turns the left one into a
 * rate. The phase lives in the effect between calls, so the tests for smooth changes and long play
 * keep one object throughout.
 */
#include "effects/EffectAmplitudes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A tenth of a second at 44,100 Hz.
constexpr int kCall = 4410;

// Runs the LFO over a constant 1 and gives the left (h) and right outputs.
struct LfoRun {
  std::vector<float> left, right;
};

LfoRun RunLfo(CEffectAmplitudes& fx, int frames, float tempo) {
  LfoRun run;
  std::vector<float> block(2 * kCall);
  // Only whole blocks are run, so a frame count that is no multiple of kCall is rounded up.
  for (int done = 0; done < frames; done += kCall) {
    std::fill(block.begin(), block.end(), 1.0f);
    fx.Process(block.data(), kCall, tempo);
    for (int i = 0; i < kCall; ++i) {
      run.left.push_back(block[2 * i]);
      run.right.push_back(block[2 * i + 1]);
    }
  }
  return run;
}

// Frequency from the upward crossings of 0.5.
double FrequencyHz(const std::vector<float>& h) {
  // The first crossing only marks the start, so crossings counts full periods. At 0.125 Hz a run
  // of 20 s covers 2.5 periods, enough for the two crossings that one period needs.
  int first = -1, last = -1, crossings = 0;
  for (size_t i = 1; i < h.size(); ++i) {
    if (h[i - 1] < 0.5f && h[i] >= 0.5f) {
      if (first < 0)
        first = static_cast<int>(i);
      else
        ++crossings;
      last = static_cast<int>(i);
    }
  }
  return crossings > 0 ? crossings * 44100.0 / (last - first) : 0.0;
}

}  // namespace

TEST(EffectAmplitudes, LfoFrequency) {
  // In mode 0 the knob runs from 1 to 16 cycles per beat: at 120 BPM, 2 beats a second give 2 Hz
  // up to 32 Hz. At 90 BPM the knob values 200 and 201 lie on either side of a step, 1.5 Hz
  // against 3 Hz. Mode 1 goes the other way, down to one cycle in 16 beats.
  const struct {
    int mode, knob;
    float tempo;
    double hz;
  } cases[] = {
      {0, 0, 120, 2},   {0, 1000, 120, 32}, {0, 500, 0, 8},      {0, 200, 90, 1.5},
      {0, 201, 90, 3},  {1, 1000, 120, 0.125}, {1, 0, 120, 2},   {1, 500, 0, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " knob " << c.knob << " tempo " << c.tempo);
    CEffectAmplitudes fx(nullptr, nullptr);
    fx.SetParameter(0, c.mode);
    fx.SetParameter(1, c.knob);
    EXPECT_EQ(fx.GetParameter(1), c.knob);
    // The mode cannot be read back: parameter 0 gives 0 in mode 1 too.
    EXPECT_EQ(fx.GetParameter(0), 0);
    fx.Activate();
    const LfoRun run = RunLfo(fx, 44100 * 20, c.tempo);
    EXPECT_NEAR(FrequencyHz(run.left), c.hz, c.hz * 1e-3);
    for (size_t i = 0; i < run.left.size(); i += 97) {
      if (c.mode == 1)
        ASSERT_NEAR(run.left[i] + run.right[i], 1.0f, 1e-6f) << i;  // in opposition
      else
        ASSERT_EQ(run.left[i], run.right[i]) << i;
    }
  }
  // Other modes are ignored.
  CEffectAmplitudes fx(nullptr, nullptr);
  fx.SetParameter(0, 1);
  fx.SetParameter(0, 2);
  fx.Activate();
  // 0.5 Hz is slower than one cycle per beat, the slowest rate of mode 0, so mode 1 must still be
  // in force.
  EXPECT_NEAR(FrequencyHz(RunLfo(fx, 44100 * 20, 120).left), 0.5, 1e-3);
}

TEST(EffectAmplitudes, TempoAndRateChangesCarryThePhaseOver) {
  CEffectAmplitudes fx(nullptr, nullptr);
  fx.SetParameter(1, 1000);
  fx.Activate();
  std::vector<float> h;
  const float tempi[] = {120, 141, 141, 97};
  for (int k = 0; k < 8; ++k) {
    if (k == 5) fx.SetParameter(1, 300);
    const LfoRun run = RunLfo(fx, kCall, tempi[k % 4]);
    h.insert(h.end(), run.left.begin(), run.left.end());
  }
  // The largest move of h in one frame: half the fastest angle step.
  const double maxStep = 0.5 * 16 * 141 / 60.0 * 2 * std::numbers::pi / 44100;
  // At 16 cycles per beat and 141 BPM the LFO runs at 37.6 Hz, which moves h by at most about
  // 0.0027 a frame. A phase restarted at a block border could jump by up to 1.
  for (size_t i = 1; i < h.size(); ++i) ASSERT_LE(std::fabs(h[i] - h[i - 1]), maxStep * 1.01 + 1e-6) << "frame " << i;
}

// Half an hour with the tempo changing at every call: the phase keeps its
// precision (a float phase that only grows drifts by radians).
TEST(EffectAmplitudes, PhaseStaysPreciseOverLongPlay) {
  CEffectAmplitudes fx(nullptr, nullptr);
  fx.SetParameter(1, 1000);
  fx.Activate();
  std::vector<float> block(2 * kCall);
  long double angle = 0;
  const int calls = 30 * 60 * 10;
  for (int k = 0; k < calls; ++k) {
    const float tempo = k % 2 ? 121.0f : 120.0f;
    const long double step = 16.0L * tempo * 2 * std::numbers::pi_v<long double> / 44100 / 60;
    std::fill(block.begin(), block.end(), 1.0f);
    fx.Process(block.data(), kCall, tempo);
    // Only the last of the 18,000 calls is compared, since by then any drift has added up.
    if (k == calls - 1) {
      for (int i = 0; i < kCall; i += 7) {
        const long double a = angle + step * (i - (k == 0 ? 1 : 0));
        ASSERT_NEAR(block[2 * i], static_cast<float>(0.5L * std::cos(a) + 0.5L), 2e-4) << i;
      }
    }
    // The first call moves the phase by one step less than its frames, 4,409 instead of 4,410;
    // each later call moves it by the full 4,410.
    angle += step * (kCall - (k == 0 ? 1 : 0));
  }
}
