/*
 * Measures the flanger, phaser and reverb effects from outside, by sending in impulses, ramps or
 * noise and finding where the sound comes out again. Parameters are set first, then Activate is
 * called, then RunBlocks feeds the buffer through in place. The tempo comes from the FixedTempo
 * object given at construction, or from none where a null pointer is passed. EchoDelays follows a
 * delay that moves, while FirstEcho times a single fixed one.
 */
#include "effects/EffectFlangers.h"
#include "effects/EffectPhaser.h"
#include "effects/EffectReverbs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "support/FixedTempo.h"
#include "support/FullScaleNoise.h"

namespace {

// Processes frames in 4,410-frame calls.
void RunBlocks(CEffect& fx, std::vector<float>& frames) {
  const int total = static_cast<int>(frames.size() / 2);
  // The tempo argument is 0 here, so the beat-based delays under test must follow the tempo object
  // instead.
  for (int done = 0; done < total; done += 4410) fx.Process(frames.data() + 2 * done, std::min(4410, total - done), 0);
}

// The delay of each impulse's first echo on the left channel.
std::vector<int> EchoDelays(CEffectFlangers& fx, int seconds, int spacing) {
  std::vector<float> frames(2 * static_cast<size_t>(44100) * seconds, 0.0f);
  for (size_t at = 0; at < frames.size() / 2; at += spacing) frames[2 * at] = 1.0f;
  RunBlocks(fx, frames);
  std::vector<int> delays;
  // The last impulse is left out, as its echo window could run past the end of the buffer.
  for (size_t at = 0; at + spacing < frames.size() / 2; at += spacing) {
    int best = 0;
    // The search starts at 20 frames to pass over the impulse itself, and the first candidate is
    // taken whatever its size. An echo must come back before the next impulse, so spacing has to
    // exceed the longest delay.
    for (int d = 20; d < spacing; ++d)
      if (std::fabs(frames[2 * (at + d)]) > std::fabs(frames[2 * (at + best)]) || best == 0) best = d;
    delays.push_back(best);
  }
  return delays;
}

}  // namespace

TEST(EffectFlangers, Mode0SweepsTwoToFiveMillisecondsOverSixteenBeats) {
  FixedTempo tempo(120);
  CEffectFlangers fx(nullptr, &tempo);
  fx.SetParameter(1, 1000);  // 16 beats: 8 s at 120 BPM
  fx.SetParameter(2, 0);
  EXPECT_EQ(fx.GetParameter(1), 1000);
  EXPECT_EQ(fx.GetParameter(2), 0);
  EXPECT_EQ(fx.GetParameter(0), 0);
  fx.Activate();
  // One reading every 10 ms, and still well above the longest delay of about 223 frames.
  constexpr int kSpacing = 441;
  const std::vector<int> delays = EchoDelays(fx, 12, kSpacing);
  const auto lowest = std::min_element(delays.begin(), delays.end());
  const auto highest = std::max_element(delays.begin(), delays.end());
  // 2 ms + 2 frames up to 5 ms + 2 frames, give or take the interpolation.
  EXPECT_NEAR(*lowest, 90, 2);
  EXPECT_NEAR(*highest, 223, 2);
  // The sweep starts midway and falls: shortest at 2 s, longest at 6 s.
  const double lowAt = (lowest - delays.begin()) * kSpacing / 44100.0;
  // The index of a reading times the spacing is the time at which its impulse went in.
  const double highAt = (highest - delays.begin()) * kSpacing / 44100.0;
  EXPECT_NEAR(lowAt, 2.0, 0.1);
  EXPECT_NEAR(highAt, 6.0, 0.1);
}

TEST(EffectFlangers, SlowTempoSweepsAsSixty) {
  FixedTempo slow(40), sixty(60);
  CEffectFlangers a(nullptr, &slow), b(nullptr, &sixty);
  for (CEffectFlangers* fx : {&a, &b}) {
    fx->SetParameter(1, 700);
    fx->Activate();
  }
  // Both runs must agree reading by reading, so 40 BPM has to be raised to exactly 60.
  EXPECT_EQ(EchoDelays(a, 3, 882), EchoDelays(b, 3, 882));
}

TEST(EffectFlangers, EveryModeStaysBounded) {
  for (int mode = 0; mode < CEffectFlangers::kModes; ++mode) {
    CEffectFlangers fx(nullptr, nullptr);
    fx.SetParameter(0, mode);
    fx.SetParameter(2, 1000);
    fx.Activate();
    std::vector<float> frames = FullScaleNoise(44100, 3);
    RunBlocks(fx, frames);
    // Full-scale noise may add up beyond 1 here; the limit of 20 is there to catch feedback that
    // grows without end.
    for (float v : frames) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 20) << "mode " << mode;
  }
}

TEST(EffectPhaser, DelaysTheRightChannelAfterTheLineFills) {
  const struct {
    int knob, delayFrames;
  } cases[] = {{1000, 4410}, {167, 1102}, {0, 441}, {500, 2425}};
  // The knob spans 10 to 100 ms in whole milliseconds: 167 gives 25.03, cut to 25 ms, which is
  // 1,102.5 frames and is cut again to 1,102.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "knob " << c.knob);
    CEffectPhaser fx(nullptr, nullptr);
    fx.SetParameter(0, c.knob);
    EXPECT_EQ(fx.GetParameter(0), c.knob);
    fx.Activate();
    constexpr int kFrames = 30000;
    std::vector<float> in(2 * kFrames);
    // Each frame has its own value and the channels have opposite signs, so a delay wrong by one
    // frame or a swapped channel shows at once.
    for (int i = 0; i < kFrames; ++i) {
      in[2 * i] = -1e-5f * static_cast<float>(i + 1);
      in[2 * i + 1] = 1e-5f * static_cast<float>(i + 1);
    }
    std::vector<float> out = in;
    RunBlocks(fx, out);
    // With knob 0, frames 0 to 441 pass as they are and frame 442 brings back frame 1.
    const int primed = c.delayFrames + 1;  // these pass undelayed
    for (int i = 0; i < kFrames; ++i) {
      ASSERT_EQ(out[2 * i], in[2 * i]) << i;
      ASSERT_EQ(out[2 * i + 1], i < primed ? in[2 * i + 1] : in[2 * (i - c.delayFrames) + 1]) << i;
    }
  }
}

namespace {

// First frame after an impulse at frame 0 where the left echo starts.
int FirstEcho(CEffectReverbs& fx, int frames) {
  std::vector<float> v(2 * static_cast<size_t>(frames), 0.0f);
  v[0] = v[1] = 0.5f;
  RunBlocks(fx, v);
  // Frame 0 holds the dry impulse and is skipped. The result is -1 if nothing comes back in time.
  for (int i = 1; i < frames; ++i)
    if (std::fabs(v[2 * i]) > 1e-7f) return i;
  return -1;
}

}  // namespace

TEST(EffectReverbs, TapsAtTheirTimes) {
  // Beat times are rounded to whole milliseconds before they become frames: a beat at 128 BPM
  // lasts 468.75 ms, taken as 469, which makes 20,682 frames.
  const struct {
    int mode, knob1;
    float bpm;
    int delayFrames;
  } cases[] = {
      {1, 500, 128, 44100 * 469 / 1000},  // one beat
      {1, 1000, 60, 88200},               // two beats, the longest tap
      {1, 0, 120, 44100 / 4},             // half a beat
      {1, 500, 40, 44100},                // slow tempi count as 60
      {0, 500, 120, 44100 * 90 / 1000},   // echo: its first tap
      {0, 0, 120, 44100 * 30 / 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " knob " << c.knob1 << " at " << c.bpm);
    FixedTempo tempo(c.bpm);
    CEffectReverbs fx(nullptr, &tempo);
    fx.SetParameter(0, c.mode);
    fx.SetParameter(1, c.knob1);
    EXPECT_EQ(fx.GetParameter(1), c.knob1);
    fx.Activate();
    // The run ends 100 frames after the expected echo, so one that comes much too late gives -1.
    EXPECT_EQ(FirstEcho(fx, c.delayFrames + 100), c.delayFrames);
  }

  // The three echo taps at 90, 120 and 148 ms each add a step.
  CEffectReverbs fx(nullptr, nullptr);
  fx.Activate();
  std::vector<float> v(2 * 8000, 0.0f);
  v[0] = v[1] = 0.5f;
  RunBlocks(fx, v);
  // A tap must raise the output exactly at its own frame: the step into that frame is large, the
  // step just before it is small. For 90 ms that is frame 3,969.
  for (int ms : {90, 120, 148}) {
    const int at = 44100 * ms / 1000;
    EXPECT_GT(v[2 * at] - v[2 * at - 2], 0.005f) << ms;
    EXPECT_LT(std::fabs(v[2 * at - 2] - v[2 * at - 4]), 0.005f) << ms;
  }
}

TEST(EffectReverbs, BeatDelayFollowsTheTempoWhenActivated) {
  FixedTempo tempo(120);
  CEffectReverbs fx(nullptr, &tempo);
  fx.SetParameter(0, CEffectReverbs::kModeBeatDelay);
  // The tempo changes after the mode is chosen. A delay still based on 120 BPM would come after
  // 500 ms, not after the 600 ms expected below.
  tempo.Set(100);
  fx.Activate();
  EXPECT_EQ(FirstEcho(fx, 30000), 44100 * 600 / 1000);
}

TEST(EffectReverbs, OutputStaysWithinOne) {
  for (int mode : {0, 1}) {
    CEffectReverbs fx(nullptr, nullptr);
    fx.SetParameter(0, mode);
    fx.SetParameter(2, 1000);
    fx.Activate();
    std::vector<float> frames = FullScaleNoise(44100 * 5, 9);
    RunBlocks(fx, frames);
    // Exactly 1 is allowed, so output held at full scale passes.
    for (float v : frames) ASSERT_LE(std::fabs(v), 1.0f) << "mode " << mode;
  }
}
