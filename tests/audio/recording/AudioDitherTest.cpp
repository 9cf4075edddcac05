#include "audio/recording/AudioDither.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(AudioDither, SharedGeneratorSequence) {
  ResetDitherRandom();
  const uint32_t first[] = {2307294737u, 2782722032u, 4209412123u, 4083925506u};
  for (uint32_t want : first) EXPECT_EQ(NextDitherRandom(), want);

  // Rectangular: x minus LSB x u / 2^32, with u the next random.
  ResetDitherRandom();
  AudioDither dither(kDitherRectangular, 1, 16);
  const float lsb = 1.0f / 32767.0f;
  float v = 0.5f;
  dither.Process(&v, 1, 0);
  EXPECT_FLOAT_EQ(v, 0.5f - lsb * static_cast<float>(2307294737.0 / 4294967296.0));
}

TEST(AudioDither, ChannelSelection) {
  AudioDither dither(kDitherTriangular, 2, 16);
  std::vector<float> v(8, 0.25f);
  dither.Process(v.data(), 4, 2);  // no such channel
  dither.Process(v.data(), 4, -2);
  for (float x : v) EXPECT_EQ(x, 0.25f);

  dither.Process(v.data(), 4, 1);
  for (int i = 0; i < 8; ++i) {
    if (i % 2 == 0)
      EXPECT_EQ(v[i], 0.25f);
    else
      EXPECT_NEAR(v[i], 0.25f, 2.0f / 32767) << i;  // triangular: within two LSBs
  }
  dither.Process(v.data(), 4, -1);
  EXPECT_NE(v[0], 0.25f);
}

// The feedback modes must not bias the level: averaged over many samples,
// the quantised output (truncated for error feedback, which adds half an
// LSB, rounded for noise shaping) equals the input.
TEST(AudioDither, FeedbackModesKeepTheMeanLevel) {
  const struct {
    int mode;
    double (*quantise)(double);
  } cases[] = {{kDitherErrorFeedback, [](double y) { return std::floor(y); }},
               {kDitherShaped, [](double y) { return std::rint(y); }},
               {kDitherTriangular, [](double y) { return std::rint(y); }}};
  const int bits = 8;
  const double scale = 127.0;
  const float x = static_cast<float>(0.3 / scale);  // 0.3 LSB
  constexpr int kSamples = 20000;
  for (const auto& c : cases) {
    AudioDither dither(c.mode, 1, bits);
    std::vector<float> v(kSamples, x);
    dither.Process(v.data(), kSamples, 0);
    double sum = 0, peak = 0;
    for (float y : v) {
      sum += c.quantise(y * scale);
      peak = std::max(peak, std::fabs(y * scale));
    }
    EXPECT_NEAR(sum / kSamples, 0.3, 0.05) << "mode " << c.mode;
    EXPECT_LT(peak, 20.0) << "mode " << c.mode;  // the shaping stays stable
  }
}
