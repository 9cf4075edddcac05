// Speed and level through the library's handle: quadrature pilot tones at
// each mode's nominal frequency, scaled, reversed, quieter and silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "timecode/TimecodeCarrierDecoder.h"
#include "timecode/TimecodeFft.h"
#include "timecode/TimecodeHandle.h"
#include "timecode/TimecodePeakInterpolator.h"

namespace {

// Checks carrier decoding at three levels: the public handle, the peak estimators on their own,
// and a decoder object whose state is copied into another. In the handle tests, RunTone selects a
// mode, Tone synthesises the stereo input, and Run feeds it in pieces and joins the results. The
// handle carries state from call to call, so the order of mode changes and runs inside a test
// matters. The other tests build their own signals and use no handle.
constexpr double kCarrierRate = 44100;
// Results skipped before speeds are judged: the warm-up, a full analysis
// frame and the medians' delay.
constexpr int kSettle = 32;

// Nominal pilot per mode: bin 1 / speed scale of a 256-point spectrum at
// 44,100 Hz, halved in modes 0 to 2.
double Pilot(int mode) {
  // Indexed directly by mode, so only 0 to 8 are valid here.
  const double bins[] = {8, 9, 12, 7, 7, 14, 7, 7.5, 7.5};
  // Mode 0 gives 8 * 22050 / 256 = 689.06 Hz, mode 4 gives 7 * 44100 / 256 = 1205.86 Hz.
  return bins[mode] * (mode <= 2 ? kCarrierRate / 2 : kCarrierRate) / 256;
}

struct Decoded {
  std::vector<double> speed, level;
};

// Each test gets a fresh handle, but the loops inside a test share it. A test may replace FHandle,
// as long as it leaves a live one for TearDown to destroy.
class TimecodeCarrierTest : public ::testing::Test {
 protected:
  // The capacity of 35,280 samples equals the longest single call made below.
  void SetUp() override { FHandle = timecodeCreate(8 * 4410, kCarrierRate); }
  void TearDown() override { timecodeDestroy(FHandle); }

  // left = a cos, right = a sin at frequency (negative runs backwards).
  static void Tone(double frequency, double amplitude, int n, std::vector<float>& l, std::vector<float>& r,
                   double rate = kCarrierRate) {
    l.resize(n);
    r.resize(n);
    for (int i = 0; i < n; ++i) {
      // A negative frequency leaves the cosine as it is and flips the sine, so only the phase
      // order of the channels tells the direction.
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
      // In: the room in the arrays. Out: the number of results written. One result comes per 32
      // samples, and the spare 2 cover a result completed by samples left from the previous call;
      // 1,024 samples give room for 34.
      int count = len / 32 + 2;
      timecodeProcess(FHandle, &l[at], &r[at], len, speed.data(), level.data(), position.data(), &count);
      d.speed.insert(d.speed.end(), speed.begin(), speed.begin() + count);
      d.level.insert(d.level.end(), level.begin(), level.begin() + count);
      // Carrier modes report no position, so each result must hold -1.
      for (int i = 0; i < count; ++i) EXPECT_EQ(position[i], -1.0);
    }
    return d;
  }

  // Selecting the mode comes first because it must restart decoding even when that mode is already
  // set: the speed test below expects a new warm-up from each run.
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
      // 22,050 samples make 689 results. The check also keeps the indexing below within the
      // vector.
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
  // 8 is the mode left by the last pass of the loop above.
  EXPECT_EQ(timecodeGetMode(FHandle), 8);
  EXPECT_NEAR(RunTone(8, 1.0).speed.back(), 1.0, 0.01);
}

TEST_F(TimecodeCarrierTest, OtherInputRatesKeepTheSpeed) {
  timecodeSetSampleRate(FHandle, 48000);
  for (int mode : {0, 4}) {
    timecodeSetMode(FHandle, mode);
    std::vector<float> l, r;
    // The pilot keeps its frequency in Hz while the sample rate changes. A decoder still assuming
    // 44,100 Hz would read 44100 / 48000 = 0.919, well outside the tolerance.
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
    // An input exactly at the reference maps to 0.5. A level of 0.25 is tan(-pi / 4) / 2 = -0.5
    // dB, so the filter may cost at most half a decibel.
    EXPECT_GT(full.level[last], 0.25);  // the high-pass takes a little off the pilot
    EXPECT_LT(full.level[last], 0.5);
    // Back through the curve (slope 2): the level in dB above the reference.
    const auto decibels = [](double level) { return std::tan(std::numbers::pi * (level - 0.5)) / 2.0; };
    // Comparing the difference in decibels cancels the filter's loss, which is the same for both
    // runs. Halving the amplitude must show as 6.02 dB.
    EXPECT_NEAR(decibels(full.level[last]) - decibels(half.level[last]), 20 * std::log10(2.0), 0.05) << mode;
    for (size_t i = kSettle; i <= last; ++i) ASSERT_NEAR(half.speed[i], full.speed[i], 1e-4) << mode;
  }
}

TEST_F(TimecodeCarrierTest, SilenceGivesSpeedZero) {
  for (int mode : {0, 5}) {
    timecodeSetMode(FHandle, mode);
    const std::vector<float> silent(8820, 0.0f);
    // 441 is 13 * 32 + 25, so results straddle the calls here too.
    const Decoded d = Run(silent, silent, 441);
    for (size_t i = 0; i < d.speed.size(); ++i) {
      // Exactly 0, not merely near it: an empty spectrum must not leave a stray peak or a NaN.
      ASSERT_EQ(d.speed[i], 0.0);
      // The arctangent curve approaches 0 without reaching it. On the curve inverted in the test
      // above, 0.005 lies about 32 dB under the reference.
      ASSERT_LT(d.level[i], 0.005);
    }
  }
}

TEST_F(TimecodeCarrierTest, LongCallEqualsTheSameAudioInPieces) {
  std::vector<float> l, r;
  Tone(Pilot(0), 0.4, 35280, l, r);
  // A speed change half-way and some noise, so that state carried over shows.
  for (int i = 17640; i < 35280; ++i) {
    const double phase = 2 * std::numbers::pi * Pilot(0) * -1.3 * i / kCarrierRate;
    // The noise is a fixed integer pattern from -0.06 to 0.06, so it is identical in every run,
    // and on the left channel only.
    l[i] = static_cast<float>(0.4 * std::cos(phase) + 0.01 * ((i * 7919) % 13 - 6));
    r[i] = static_cast<float>(0.4 * std::sin(phase));
  }
  for (int mode : {0, 4}) {
    timecodeSetMode(FHandle, mode);
    // 4,410 is 137 * 32 + 26, so each call hands a partial result to the next. In the second pass
    // of the loop this runs on the handle of capacity 0 left by the first.
    const Decoded pieces = Run(l, r, 4410);
    // Split by the result arrays, and by the smallest work copies (2,048).
    for (int capacity : {35280, 0}) {
      timecodeDestroy(FHandle);
      FHandle = timecodeCreate(capacity, kCarrierRate);
      timecodeSetMode(FHandle, mode);
      const Decoded whole = Run(l, r, 35280);
      ASSERT_EQ(whole.speed.size(), 35280u / 32);
      ASSERT_EQ(pieces.speed.size(), whole.speed.size());
      // Compared without tolerance: splitting the input must not alter even the rounding.
      EXPECT_EQ(pieces.speed, whole.speed) << capacity;
      EXPECT_EQ(pieces.level, whole.level) << capacity;
      // The tone is made for mode 0, so other modes read it against their own pilot: in mode 4,
      // -1.3 * 4 / 7 = -0.743.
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
  // Start values the call cannot plausibly return, so an unwritten result shows. The position
  // starts at 0 because -1 is the expected answer.
  double speed = -5, level = -5, position = 0;
  int count = 1;
  timecodeProcess(FHandle, l.data(), r.data(), 10, &speed, &level, &position, &count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(speed, first);
  EXPECT_EQ(position, -1.0);
  count = 0;  // no room: nothing written
  speed = -5;
  // These samples would complete over a hundred results, so only the zero count can hold back the
  // write.
  timecodeProcess(FHandle, l.data(), r.data(), 4410, &speed, &level, &position, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(speed, -5);
}

}  // namespace

namespace {

// A complex tone between bins: each estimator finds its offset from the
// nearest bin, on either side of the spectrum; a peak of 0 gives 0.
TEST(TimecodePeakInterpolator, EstimatorsFindATonesOffsetFromTheBin) {
  using Estimator = void (*)(double, double, double, double, double, double, double*);
  const struct {
    const char* name;
    Estimator estimate;
  } estimators[] = {{"one", &TimecodePeakInterpolator::EstimatorOne},
                    {"two", &TimecodePeakInterpolator::EstimatorTwo},
                    {"three", &TimecodePeakInterpolator::EstimatorThree}};
  const TimecodeFft fft;
  for (double bin : {20.0, -9.0})
    for (double offset : {-0.45, -0.3, -0.1, 0.0, 0.05, 0.25, 0.45}) {
      // Filled anew for each offset, because the transform overwrites its input with the spectrum.
      std::vector<TimecodeComplex> x(256);
      for (int n = 0; n < 256; ++n) {
        // The starting phase of 0.7 turns the peak away from the real axis, so an estimator has to
        // use both the real and the imaginary parts.
        const double phase = 2 * std::numbers::pi * (bin + offset) * n / 256 + 0.7;
        x[n] = {static_cast<float>(std::cos(phase)), static_cast<float>(std::sin(phase))};
      }
      fft.Forward(x.data());
      // Negative frequencies sit in the upper half of the spectrum: bin -9 is index 247. Offsets
      // stay below half a bin, so this remains the nearest bin.
      const int k = (static_cast<int>(bin) + 256) % 256;
      // The neighbours wrap around the ends; adding 255 steps back by one without a negative
      // index.
      const TimecodeComplex peak = x[k], below = x[(k + 255) % 256], above = x[(k + 1) % 256];
      for (const auto& e : estimators) {
        double got = 99;
        e.estimate(peak.re, peak.im, below.re, below.im, above.re, above.im, &got);
        EXPECT_NEAR(got, offset, 1e-4) << e.name << ", bin " << bin << " + " << offset;
      }
    }
  for (const auto& e : estimators) {
    double got = 99;
    // Nonzero neighbours beside a zero peak: a ratio to that peak would be infinite or NaN.
    e.estimate(0, 0, 1, 0, 1, 0, &got);
    EXPECT_EQ(got, 0.0) << e.name;
  }
}

}  // namespace

namespace {

// Everything a carrier decoder carries from one call to the next, read out
// of one decoder and written into a fresh one: both then decode the rest
// of the input alike. A fresh decoder without it does not.
TEST(TimecodeCarrierDecoder, SavedStateRestoredDecodesTheSameAsTheOriginal) {
  const struct {
    int stages, hop, median;
    bool tracking;
    double scale, cutoff;
  } configurations[] = {{1, 16, 5, true, 1.0 / 8, 100}, {0, 32, 3, false, 1.0 / 7, 250}};
  // 6,000 is 187 * 32 + 16, so the state is taken in the middle of a result. The remaining 4,000
  // samples give about 125 results.
  constexpr int kFirst = 6000, kRest = 4000;
  std::vector<float> l(kFirst + kRest), r(kFirst + kRest);
  for (int i = 0; i < kFirst + kRest; ++i) {
    // A pilot whose speed wanders, over a little hum.
    const double phase = 2 * std::numbers::pi * (1100.0 * i + 0.02 * i * i / 2) / kCarrierRate;
    l[i] = static_cast<float>(0.4 * std::cos(phase) + 0.05 * std::sin(i * 0.01));
    r[i] = static_cast<float>(0.4 * std::sin(phase));
  }
  for (const auto& c : configurations) {
    // Settings are applied here for every decoder, so original, restored and fresh differ in their
    // carried state alone.
    const auto make = [&] {
      auto d = std::make_unique<TimecodeCarrierDecoder>(kCarrierRate, 32, 1, true, 0.125);
      d->Configure(c.stages, c.hop, c.median, c.tracking);
      d->SetSpeedScale(c.scale);
      d->SetShelfGain(0.0001);
      d->SetHighPassCutoff(c.cutoff);
      d->SetLevelReference(-30);
      d->SetLevelSlope(2);
      d->Reset();
      return d;
    };
    const auto decode = [&](TimecodeCarrierDecoder& d, int from, int n, std::vector<double>& speed,
                            std::vector<double>& level, std::vector<int>& spread) {
      // Each decoder gets its own copy of the slice, so nothing it does to the buffers can reach
      // the input of the next.
      std::vector<float> left(l.begin() + from, l.begin() + from + n), right(r.begin() + from, r.begin() + from + n);
      int count = 512;
      speed.assign(512, 0);
      level.assign(512, 0);
      spread.assign(512, 0);
      d.Decode(left.data(), right.data(), n, speed.data(), level.data(), spread.data(), &count, kCarrierRate);
      // Cut to the results actually written, so that comparing vectors also compares their counts.
      speed.resize(count);
      level.resize(count);
      spread.resize(count);
    };
    auto original = make();
    std::vector<double> speed, level;
    std::vector<int> spread;
    decode(*original, 0, kFirst, speed, level, spread);

    auto restored = make();
    float left[256], right[256], re[256], im[256];
    int writeIndex = 0, counter = 0;
    original->GetFramerState(left, right, &writeIndex, &counter);
    restored->SetFramerState(left, right, writeIndex, counter);
    int32_t bins[5];
    // Checked before the copy, because the array holds 5 entries, the larger of the two medians.
    ASSERT_EQ(original->TrackerStateSize(), c.median);
    original->GetTrackerState(bins);
    restored->SetTrackerState(bins);
    for (int which : {0, 1}) {
      original->GetHistory(which, re, im);
      restored->SetHistory(which, re, im);
    }
    // Without the warm-up count the restored decoder would start with zero speeds again.
    restored->SetWarmUp(original->WarmUp());
    double levels[5];
    ASSERT_EQ(original->LevelSmootherStateSize(), c.median);
    original->GetLevelSmootherState(levels);
    restored->SetLevelSmootherState(levels);
    restored->SetLeftFilterStates(original->LeftFilterState1(), original->LeftFilterState2());
    restored->SetRightFilterStates(original->RightFilterState1(), original->RightFilterState2());
    // 6 values per channel with one stage, 1 with none.
    ASSERT_EQ(original->DecimatorStateSize(), 5 * c.stages + 1);
    std::vector<double> decimatorLeft(original->DecimatorStateSize()), decimatorRight(decimatorLeft.size());
    original->GetDecimatorState(decimatorLeft.data(), decimatorRight.data());
    restored->SetDecimatorState(decimatorLeft.data(), decimatorRight.data());
    restored->SetCurrentPeakBin(original->CurrentPeakBin());

    std::vector<double> speedA, levelA, speedB, levelB, speedC, levelC;
    std::vector<int> spreadA, spreadB, spreadC;
    // The original may only go on once all its state has been read, since decoding changes it.
    decode(*original, kFirst, kRest, speedA, levelA, spreadA);
    decode(*restored, kFirst, kRest, speedB, levelB, spreadB);
    ASSERT_GT(speedA.size(), 100u);
    EXPECT_EQ(speedB, speedA) << c.stages;
    EXPECT_EQ(levelB, levelA) << c.stages;
    EXPECT_EQ(spreadB, spreadA) << c.stages;
    auto fresh = make();
    decode(*fresh, kFirst, kRest, speedC, levelC, spreadC);
    // Shows that the state matters for this input; otherwise the equalities above would hold even
    // if nothing had been restored.
    EXPECT_NE(speedC, speedA) << c.stages;
  }
}

}  // namespace
