/*
 * Checks the filter sections in two ways: ResponseDb gives the gain a design promises, and
 * SineGainDb sends a sine through Process and measures the gain that comes out. Each filter gets
 * its design from SetParams before it processes anything. Besides the design it holds a sample
 * history, which Process carries from call to call and Reset clears, and the last test keeps the
 * two apart. The SSE flag is a global shared with other tests, so the test that switches it puts
 * it back.
 */
#include "effects/Biquad.h"

#include "effects/CpuFeatures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Steady-state gain in dB of a sine through f, measured on channel 1 of an
// interleaved stereo buffer; channel 0 must come out untouched.
double SineGainDb(Biquad& f, double hz) {
  constexpr int kFrames = 44100;
  std::vector<float> v(2 * kFrames);
  for (int i = 0; i < kFrames; ++i) {
    v[2 * i] = 0.25f;
    v[2 * i + 1] = static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / 44100.0));
  }
  f.Process(v.data(), kFrames, 1, 2);
  double in = 0, out = 0;
  // The first half second is left out so that the filter's start-up transient has died away. Input
  // and output are summed over the same frames, which makes their ratio a power gain, hence 10
  // rather than 20 times the logarithm.
  for (int i = kFrames / 2; i < kFrames; ++i) {
    const double x = std::sin(2 * std::numbers::pi * hz * i / 44100.0);
    in += x * x;
    out += static_cast<double>(v[2 * i + 1]) * v[2 * i + 1];
    EXPECT_EQ(v[2 * i], 0.25f);
  }
  return 10 * std::log10(out / in);
}

}  // namespace

// Every design type against the cookbook's known points, and the processed
// signal against the designed response.
TEST(Biquad, DesignTypesAndProcessedResponse) {
  const struct {
    int type;
    float fc, gainDb, q;
    float at, wantDb;
  } cases[] = {
      {kBiquadLowPass, 1000, 0, 0.7071f, 1, 0.0f},       {kBiquadLowPass, 1000, 0, 0.7071f, 1000, -3.01f},
      {kBiquadHighPass, 1000, 0, 0.7071f, 1000, -3.01f}, {kBiquadHighPass, 1000, 0, 0.7071f, 20000, 0.0f},
      {kBiquadBandPassSkirt, 2000, 0, 2.0f, 2000, 6.02f}, {kBiquadBandPassPeak, 2000, 0, 2.0f, 2000, 0.0f},
      {kBiquadAllPass, 3000, 0, 0.7f, 500, 0.0f},        {kBiquadAllPass, 3000, 0, 0.7f, 9000, 0.0f},
      {kBiquadPeaking, 1500, 6, 1.0f, 1500, 6.0f},       {kBiquadPeaking, 1500, -12, 1.0f, 1500, -12.0f},
      {kBiquadLowShelf, 300, 6, 0.7071f, 10, 6.0f},      {kBiquadLowShelf, 300, 6, 0.7071f, 15000, 0.0f},
      {kBiquadHighShelf, 5000, -6, 0.7071f, 19000, -6.0f}, {kBiquadHighShelf, 5000, -6, 0.7071f, 20, 0.0f},
  };
  for (const auto& c : cases) {
    Biquad f;
    f.SetParams(c.fc, c.gainDb, c.q, c.type);
    EXPECT_NEAR(f.ResponseDb(c.at), c.wantDb, 0.05) << "type " << c.type << " at " << c.at;
    // At 1 Hz the measured half second holds only half a period, too little for a steady gain, so
    // the points at 1, 10 and 20 Hz are checked on the design alone.
    if (c.at >= 100) {
      EXPECT_NEAR(SineGainDb(f, c.at), c.wantDb, 0.1) << "type " << c.type << " at " << c.at;
    }
  }
  Biquad notch;
  notch.SetParams(1000, 0, 1.0f, kBiquadNotch);
  // At its centre a notch tends to minus infinity in dB, so there is an upper limit here instead
  // of a wanted value.
  EXPECT_LT(notch.ResponseDb(1000), -60);
  EXPECT_NEAR(notch.ResponseDb(50), 0.0, 0.05);

  // An unknown type keeps the last design.
  Biquad f;
  f.SetParams(1000, 0, 0.7071f, kBiquadLowPass);
  f.SetParams(5000, 0, 0.7071f, 10);
  // Had the 5,000 Hz corner been taken, a low-pass would show almost 0 dB here.
  EXPECT_NEAR(f.ResponseDb(1000), -3.01, 0.05);
}

// With 0 dB the peaking and shelving sections are the identity, on the
// divide path and on the reciprocal path alike.
TEST(Biquad, ZeroGainSectionsPassTheSignal) {
  std::vector<float> signal(4000);
  for (size_t i = 0; i < signal.size(); ++i) signal[i] = static_cast<float>(std::sin(0.37 * i) + 0.3 * std::cos(0.011 * i));
  for (int type : {kBiquadPeaking, kBiquadLowShelf, kBiquadHighShelf})
    for (int sse : {0, 1}) {
      // The flag is restored before the check, so a failure cannot leave the wrong path chosen for
      // later tests.
      const int saved = g_cpuHasSSE;
      g_cpuHasSSE = sse;
      Biquad f;
      f.SetParams(2500, 0, 0.9f, type);
      std::vector<float> v = signal;
      f.Process(v.data(), static_cast<int>(v.size()), 0, 1);
      g_cpuHasSSE = saved;
      double worst = 0;
      for (size_t i = 0; i < v.size(); ++i) worst = std::max(worst, std::fabs(static_cast<double>(v[i]) - signal[i]));
      EXPECT_LT(worst, 1e-5) << "type " << type << " sse " << sse;
    }
}

TEST(Biquad, HistoryPersistsUntilReset) {
  std::vector<float> whole(1000), parts;
  for (size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<float>(std::sin(0.05 * i));
  parts = whole;
  Biquad a, b;
  a.SetParams(800, 0, 0.7071f, kBiquadLowPass);
  b.SetParams(800, 0, 0.7071f, kBiquadLowPass);
  a.Process(whole.data(), 1000, 0, 1);
  b.Process(parts.data(), 300, 0, 1);
  b.SetParams(800, 0, 0.7071f, kBiquadLowPass);  // redesigning keeps the history
  b.Process(parts.data() + 300, 700, 0, 1);
  // Exact equality: splitting 1,000 samples into 300 and 700 must not change a single bit.
  EXPECT_EQ(whole, parts);

  std::vector<float> impulse(50, 0.0f), again(50, 0.0f);
  impulse[0] = again[0] = 1.0f;
  Biquad fresh;
  fresh.SetParams(800, 0, 0.7071f, kBiquadLowPass);
  fresh.Process(impulse.data(), 50, 0, 1);
  // Reset must clear the history of 1,000 samples but keep the design, as SetParams is not called
  // again before the impulse.
  b.Reset();
  b.Process(again.data(), 50, 0, 1);
  EXPECT_EQ(impulse, again);
}
