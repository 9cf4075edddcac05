#include "effects/FilterBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "support/FullScaleNoise.h"

namespace {

double SineAt(double hz, int i) { return std::sin(2 * std::numbers::pi * hz * i / 44100.0); }

// Steady-state gain in dB of the band path at one frequency.
double BandGainDb(float cutoff, int lowPass, double hz) {
  auto bank = std::make_unique<FilterBank>();
  bank->SetCutoff(cutoff, lowPass);
  constexpr int kBlock = 8820, kBlocks = 5;
  double in = 0, out = 0;
  std::vector<float> v(kBlock);
  for (int b = 0; b < kBlocks; ++b) {
    for (int i = 0; i < kBlock; ++i) v[i] = static_cast<float>(SineAt(hz, b * kBlock + i));
    bank->ProcessBand(v.data(), kBlock);
    if (b < 2) continue;  // settle
    for (int i = 0; i < kBlock; ++i) {
      in += SineAt(hz, b * kBlock + i) * SineAt(hz, b * kBlock + i);
      out += static_cast<double>(v[i]) * v[i];
    }
  }
  return 10 * std::log10(out / in);
}

}  // namespace

TEST(FilterBank, StereoCutoff) {
  constexpr int kFrames = 44100;
  // Off: the buffer comes back bit-identical.
  {
    auto bank = std::make_unique<FilterBank>();
    bank->SetCutoff(-1, 1);
    std::vector<float> v = FullScaleNoiseSamples(2 * kFrames, 7), copy = v;
    bank->ProcessStereo(v.data(), kFrames * 4);
    EXPECT_EQ(std::memcmp(v.data(), copy.data(), v.size() * sizeof(float)), 0);
  }
  // Two Butterworth sections in cascade: -6 dB at the cut-off, per channel.
  const struct {
    float cutoff;
    int lowPass;
    double hz, wantDb, tolerance;
  } cases[] = {{1000, 1, 1000, -6.02, 0.1}, {1000, 1, 100, 0.0, 0.05}, {1000, 1, 10000, -80, 8},
               {1000, 0, 1000, -6.02, 0.1}, {1000, 0, 10000, 0.0, 0.05}, {1000, 0, 100, -80, 8}};
  for (const auto& c : cases) {
    auto bank = std::make_unique<FilterBank>();
    bank->SetCutoff(c.cutoff, c.lowPass);
    std::vector<float> v(2 * kFrames);
    for (int i = 0; i < kFrames; ++i) v[2 * i] = static_cast<float>(SineAt(c.hz, i));
    bank->ProcessStereo(v.data(), kFrames * 4);
    double in = 0, out = 0, right = 0;
    for (int i = kFrames / 2; i < kFrames; ++i) {
      in += SineAt(c.hz, i) * SineAt(c.hz, i);
      out += static_cast<double>(v[2 * i]) * v[2 * i];
      right += std::fabs(v[2 * i + 1]);
    }
    EXPECT_NEAR(10 * std::log10(out / in), c.wantDb, c.tolerance) << c.cutoff << " " << c.lowPass << " at " << c.hz;
    EXPECT_EQ(right, 0.0);
  }
}

// Switching off clears the section histories at the next call, so switching
// on again starts like a fresh bank.
TEST(FilterBank, SwitchingOffClearsHistories) {
  constexpr int kFrames = 512;
  auto used = std::make_unique<FilterBank>();
  auto fresh = std::make_unique<FilterBank>();
  used->SetCutoff(2000, 0);
  fresh->SetCutoff(2000, 0);
  std::vector<float> noise = FullScaleNoiseSamples(2 * kFrames, 3);
  used->ProcessStereo(noise.data(), kFrames * 4);
  used->SetCutoff(-1, 1);
  std::vector<float> untouched = FullScaleNoiseSamples(2 * kFrames, 4), copy = untouched;
  used->ProcessStereo(untouched.data(), kFrames * 4);
  EXPECT_EQ(untouched, copy);
  used->SetCutoff(2000, 0);

  std::vector<float> a(2 * kFrames, 0.0f), b;
  a[0] = 1.0f;
  a[1] = -0.5f;
  b = a;
  used->ProcessStereo(a.data(), kFrames * 4);
  fresh->ProcessStereo(b.data(), kFrames * 4);
  EXPECT_EQ(a, b);

  used->Free();
  used->ProcessStereo(copy.data(), kFrames * 4);  // no sections: nothing happens
  EXPECT_EQ(copy, untouched);
}

TEST(FilterBank, BandPathBlocks) {
  // Constant blocks, silence included, are returned as they are.
  for (float value : {0.0f, 0.7f, -3.0f}) {
    auto bank = std::make_unique<FilterBank>();
    bank->SetCutoff(215, 1);
    std::vector<float> v(8820, value);
    bank->ProcessBand(v.data(), 8820);
    bank->ProcessBand(v.data(), 1);
    EXPECT_EQ(v, std::vector<float>(8820, value));
  }
  // Continuous filtering whatever the block sizes: 2 x 8,820 equals
  // 4 x 4,410, 3 x 5,880 and one call of 17,640.
  const std::vector<float> signal = FullScaleNoiseSamples(17640, 11);
  std::vector<float> reference = signal;
  auto bank = std::make_unique<FilterBank>();
  bank->SetCutoff(132, 0);
  bank->ProcessBand(reference.data(), 8820);
  bank->ProcessBand(reference.data() + 8820, 8820);
  for (int block : {4410, 5880, 17640}) {
    auto other = std::make_unique<FilterBank>();
    other->SetCutoff(132, 0);
    std::vector<float> v = signal;
    for (int at = 0; at < 17640; at += block) other->ProcessBand(v.data() + at, block);
    EXPECT_EQ(v, reference) << "blocks of " << block;
  }
  // A constant block between two others leaves the histories alone.
  std::vector<float> skipped = signal;
  auto third = std::make_unique<FilterBank>();
  third->SetCutoff(132, 0);
  third->ProcessBand(skipped.data(), 8820);
  std::vector<float> silence(100, 0.0f);
  third->ProcessBand(silence.data(), 100);
  third->ProcessBand(skipped.data() + 8820, 8820);
  EXPECT_EQ(skipped, reference);
}

// The analysis bands, 215 Hz low-pass and 132 Hz high-pass: the stages are
// not normalised, and the fixed 1/6 leaves a flat pass band about 0.79 dB
// above unity (its peaks lie near 135 Hz and 210 Hz).
TEST(FilterBank, BandPathResponse) {
  double lowPeak = -1e9, highPeak = -1e9;
  for (double hz : {20.0, 50.0, 100.0, 135.0, 180.0, 215.0}) lowPeak = std::max(lowPeak, BandGainDb(215, 1, hz));
  for (double hz : {132.0, 210.0, 300.0, 1000.0, 5000.0}) highPeak = std::max(highPeak, BandGainDb(132, 0, hz));
  EXPECT_NEAR(lowPeak, 0.79, 0.05);
  EXPECT_NEAR(highPeak, 0.79, 0.05);
  EXPECT_NEAR(BandGainDb(215, 1, 215), -2.22, 0.1);
  EXPECT_NEAR(BandGainDb(132, 0, 132), -2.22, 0.1);
  EXPECT_LT(BandGainDb(215, 1, 2000), lowPeak - 60);
  EXPECT_LT(BandGainDb(132, 0, 30), highPeak - 40);
}
