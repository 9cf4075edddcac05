// Speed and level through the library's handle: quadrature pilot tones at
// each mode's nominal frequency, scaled, reversed, quieter and silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "timecode/TimecodeHandle.h"

namespace {

constexpr double kRate = 44100;
// Results skipped before speeds are judged: the warm-up, a full analysis
// frame and the medians' delay.
constexpr int kSettle = 32;

// Nominal pilot per mode: bin 1 / speed scale of a 256-point spectrum at
// 44,100 Hz, halved in modes 0 to 2.
double Pilot(int mode) {
  const double bins[] = {8, 9, 12, 7, 7, 14, 7, 7.5, 7.5};
  return bins[mode] * (mode <= 2 ? kRate / 2 : kRate) / 256;
}

struct Decoded {
  std::vector<double> speed, level;
};

class TimecodeCarrierTest : public ::testing::Test {
 protected:
  void SetUp() override { FHandle = timecodeCreate(8 * 4410, kRate); }
  void TearDown() override { timecodeDestroy(FHandle); }

  // left = a cos, right = a sin at frequency (negative runs backwards).
  static void Tone(double frequency, double amplitude, int n, std::vector<float>& l, std::vector<float>& r,
                   double rate = kRate) {
    l.resize(n);
    r.resize(n);
    for (int i = 0; i < n; ++i) {
      const double phase = 2 * std::numbers::pi * frequency * i / rate;
      l[i] = static_cast<float>(amplitude * std::cos(phase));
      r[i] = static_cast<float>(amplitude * std::sin(phase));
    }
  }

  // Feeds the input in calls of `piece` samples.
  Decoded Run(const std::vector<float>& l, const std::vector<float>& r, int piece) {
    Decoded d;
    const int n = static_cast<int>(l.size());
    std::vector<double> speed(n), level(n), position(n);
    for (int at = 0; at < n; at += piece) {
      const int len = std::min(piece, n - at);
      int count = len / 32 + 2;
      timecodeProcess(FHandle, &l[at], &r[at], len, speed.data(), level.data(), position.data(), &count);
      d.speed.insert(d.speed.end(), speed.begin(), speed.begin() + count);
      d.level.insert(d.level.end(), level.begin(), level.begin() + count);
      for (int i = 0; i < count; ++i) EXPECT_EQ(position[i], -1.0);
    }
    return d;
  }

  Decoded RunTone(int mode, double speed, double amplitude = 0.5, int n = 22050) {
    timecodeSetMode(FHandle, mode);
    std::vector<float> l, r;
    Tone(Pilot(mode) * speed, amplitude, n, l, r);
    return Run(l, r, 1024);
  }

  TimecodeHandle* FHandle = nullptr;
};

TEST_F(TimecodeCarrierTest, PilotSpeedPerModeScaledAndReversed) {
  for (int mode = 0; mode <= 8; ++mode) {
    for (double speed : {1.0, 0.5, 1.5, -1.0}) {
      const Decoded d = RunTone(mode, speed);
      ASSERT_GT(d.speed.size(), 600u);
      for (int i = 0; i < 5; ++i) ASSERT_EQ(d.speed[i], 0.0) << "warm-up, mode " << mode;
      for (size_t i = kSettle; i < d.speed.size(); ++i)
        ASSERT_NEAR(d.speed[i], speed, 0.01) << "mode " << mode << " speed " << speed << " result " << i;
      EXPECT_EQ(timecodeGetMode(FHandle), mode);
    }
  }
  // Unknown modes change nothing.
  timecodeSetMode(FHandle, 9);
  timecodeSetMode(FHandle, -1);
  EXPECT_EQ(timecodeGetMode(FHandle), 8);
  EXPECT_NEAR(RunTone(8, 1.0).speed.back(), 1.0, 0.01);
}

TEST_F(TimecodeCarrierTest, OtherInputRatesKeepTheSpeed) {
  timecodeSetSampleRate(FHandle, 48000);
  for (int mode : {0, 4}) {
    timecodeSetMode(FHandle, mode);
    std::vector<float> l, r;
    Tone(Pilot(mode), 0.5, 24000, l, r, 48000);
    EXPECT_NEAR(Run(l, r, 1024).speed.back(), 1.0, 0.01) << mode;
  }
}

TEST_F(TimecodeCarrierTest, HalfAmplitudeLowersOnlyTheLevel) {
  // Near the -30 dB reference, where the level curve is steep.
  const double reference = std::pow(10.0, -30.0 / 20);
  for (int mode : {0, 4}) {
    const Decoded full = RunTone(mode, 1.0, reference);
    const Decoded half = RunTone(mode, 1.0, reference / 2);
    ASSERT_EQ(full.speed.size(), half.speed.size());
    const size_t last = full.speed.size() - 1;
    EXPECT_GT(full.level[last], 0.25);  // the high-pass takes a little off the pilot
    EXPECT_LT(full.level[last], 0.5);
    // Back through the curve (slope 2): the level in dB above the reference.
    const auto decibels = [](double level) { return std::tan(std::numbers::pi * (level - 0.5)) / 2.0; };
    EXPECT_NEAR(decibels(full.level[last]) - decibels(half.level[last]), 20 * std::log10(2.0), 0.05) << mode;
    for (size_t i = kSettle; i <= last; ++i) ASSERT_NEAR(half.speed[i], full.speed[i], 1e-4) << mode;
  }
}

TEST_F(TimecodeCarrierTest, SilenceGivesSpeedZero) {
  for (int mode : {0, 5}) {
    timecodeSetMode(FHandle, mode);
    const std::vector<float> silent(8820, 0.0f);
    const Decoded d = Run(silent, silent, 441);
    for (size_t i = 0; i < d.speed.size(); ++i) {
      ASSERT_EQ(d.speed[i], 0.0);
      ASSERT_LT(d.level[i], 0.005);
    }
  }
}

TEST_F(TimecodeCarrierTest, LongCallEqualsTheSameAudioInPieces) {
  std::vector<float> l, r;
  Tone(Pilot(0), 0.4, 35280, l, r);
  // A speed change half-way and some noise, so that state carried over shows.
  for (int i = 17640; i < 35280; ++i) {
    const double phase = 2 * std::numbers::pi * Pilot(0) * -1.3 * i / kRate;
    l[i] = static_cast<float>(0.4 * std::cos(phase) + 0.01 * ((i * 7919) % 13 - 6));
    r[i] = static_cast<float>(0.4 * std::sin(phase));
  }
  for (int mode : {0, 4}) {
    timecodeSetMode(FHandle, mode);
    const Decoded pieces = Run(l, r, 4410);
    // Split by the result arrays, and by the smallest work copies (2,048).
    for (int capacity : {35280, 0}) {
      timecodeDestroy(FHandle);
      FHandle = timecodeCreate(capacity, kRate);
      timecodeSetMode(FHandle, mode);
      const Decoded whole = Run(l, r, 35280);
      ASSERT_EQ(whole.speed.size(), 35280u / 32);
      ASSERT_EQ(pieces.speed.size(), whole.speed.size());
      EXPECT_EQ(pieces.speed, whole.speed) << capacity;
      EXPECT_EQ(pieces.level, whole.level) << capacity;
      EXPECT_NEAR(whole.speed.back(), -1.3 * Pilot(0) / Pilot(mode), 0.01);
    }
  }
}

TEST_F(TimecodeCarrierTest, CallsTooShortForAResultRepeatTheFirstOne) {
  timecodeSetMode(FHandle, 4);
  std::vector<float> l, r;
  Tone(Pilot(4), 0.5, 4416, l, r);  // whole results: the next 10 samples finish none
  Run(l, r, 4416);
  const double first = timecodeGetSpeed(FHandle);
  double speed = -5, level = -5, position = 0;
  int count = 1;
  timecodeProcess(FHandle, l.data(), r.data(), 10, &speed, &level, &position, &count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(speed, first);
  EXPECT_EQ(position, -1.0);
  count = 0;  // no room: nothing written
  speed = -5;
  timecodeProcess(FHandle, l.data(), r.data(), 4410, &speed, &level, &position, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(speed, -5);
}

}  // namespace
