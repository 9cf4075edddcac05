#include "effects/BandSplitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Steady-state gain in dB of the left channel of a splitter at one frequency
// (0 Hz: a constant input), and the value the output settled on.
template <class Splitter>
double GainDb(int band, double hz, float* last = nullptr) {
  Splitter s(band);
  constexpr int kFrames = 88200;
  std::vector<float> in(2 * kFrames), out(2 * kFrames);
  for (int i = 0; i < kFrames; ++i) {
    in[2 * i] = static_cast<float>(hz == 0 ? 0.5 : std::sin(2 * std::numbers::pi * hz * i / 44100.0));
    in[2 * i + 1] = 0.0f;
  }
  s.Process(in.data(), out.data(), 2 * kFrames);
  double e = 0, o = 0;
  for (int i = kFrames / 2; i < kFrames; ++i) {
    e += static_cast<double>(in[2 * i]) * in[2 * i];
    o += static_cast<double>(out[2 * i]) * out[2 * i];
    EXPECT_LT(std::fabs(out[2 * i + 1]), 1e-20);
  }
  if (last) *last = out[2 * kFrames - 2];
  return 10 * std::log10(o / e + 1e-300);
}

// On a constant input the low band settles to that constant, the others to 0.
template <class Splitter>
void ExpectDcSettles() {
  for (int band = 0; band < 3; ++band) {
    float settled = -1;
    GainDb<Splitter>(band, 0, &settled);
    EXPECT_NEAR(settled, band == 0 ? 0.5f : 0.0f, 1e-4f) << "band " << band;
  }
}

}  // namespace

TEST(BandSplitter, DcAndCrossovers) {
  ExpectDcSettles<BandSplitter>();

  // Low -3 dB at 340 Hz, high -3 dB at 8 kHz, the mid band -3 dB at both
  // and flat between.
  const struct {
    int band;
    double hz, db;
  } points[] = {{0, 340, -3.01}, {0, 100, 0.0}, {1, 340, -3.01}, {1, 2000, -0.01}, {1, 8000, -3.01}, {2, 8000, -3.01}};
  for (const auto& p : points) EXPECT_NEAR(GainDb<BandSplitter>(p.band, p.hz), p.db, 0.05) << p.band << " at " << p.hz;
  EXPECT_LT(GainDb<BandSplitter>(0, 5000), -40);
  EXPECT_LT(GainDb<BandSplitter>(2, 100), -40);
}

TEST(BandSplitter, SteepFormOnDc) {
  ExpectDcSettles<SteepBandSplitter>();
  EXPECT_LT(GainDb<SteepBandSplitter>(0, 5000), GainDb<BandSplitter>(0, 5000));
}
