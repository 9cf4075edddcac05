/*
 * Checks the fast level conversions, the stereo level meter and the mapping from a filter knob
 * position to a cut-off and its label. The logarithm is tested closely at powers of two and
 * loosely between them, and silence is held to a floor of -318.7 dB instead of minus infinity.
 */
#include "audio/mixer/FilterKnob.h"
#include "effects/LevelHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(LevelHelpers, FastLogarithmsAndDecibels) {
  const struct {
    float x, log2;
  } logs[] = {{1.0f, 0.0f}, {2.0f, 1.0f}, {8.0f, 3.0f}, {0.5f, -1.0f}, {1024.0f, 10.0f}};
  for (const auto& c : logs) EXPECT_NEAR(FastLog2(c.x), c.log2, 1e-6f) << c.x;
  EXPECT_NEAR(FastLog2(3.0f), std::log2(3.0f), 0.01f);  // an approximation between powers of two
  // The divisor is 3.3125, slightly below log2(10) = 3.3219, so the result for 8 is about 0.906,
  // not 0.903.
  EXPECT_FLOAT_EQ(FastLog10(8.0f), FastLog2(8.0f) / 3.3125f);

  EXPECT_EQ(FastLinearToDb(0.0f), -318.7f);
  EXPECT_EQ(FastLinearToDb(-1.0f), -318.7f);
  EXPECT_NEAR(FastLinearToDb(1.0f), 0.0f, 1e-5f);

  EXPECT_EQ(DbToLinear(-318.8f), 0.0f);
  EXPECT_EQ(DbToLinear(-400.0f), 0.0f);
  // Dividing by the expected value makes the check relative; an absolute bound of 1e-5 would
  // accept even 0 here.
  EXPECT_NEAR(DbToLinear(-318.0f) / 1.2589254e-16f, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(DbToLinear(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(DbToLinear(20.0f), 10.0f);
  EXPECT_EQ(DbToLinearDouble(-318.8), 0.0);
  EXPECT_GT(DbToLinearDouble(-318.79), 0.0);
  EXPECT_DOUBLE_EQ(DbToLinearDouble(-20.0), 0.1);
}

TEST(LevelHelpers, StereoLevels) {
  float block[2 * 9];
  for (int f = 0; f < 9; ++f) {
    // Alternating signs would nearly cancel in a plain mean, so the level must come from
    // magnitudes.
    block[2 * f] = f % 2 ? 0.5f : -0.5f;
    block[2 * f + 1] = 0.0f;
  }
  float left = 0, right = 0;
  StereoLevelsDb(block, 9, &left, &right);
  EXPECT_FLOAT_EQ(left, FastLinearToDb(0.5f));
  EXPECT_EQ(right, -318.7f);

  StereoLevelsDb(block, 0, &left, &right);
  EXPECT_EQ(left, -318.7f);
  EXPECT_EQ(right, -318.7f);
}

TEST(FilterKnob, FrequencyAndText) {
  const struct {
    int knob;
    int lowPass;
    float hz;  // nearest whole number
    const char* text;
  } cases[] = {
      {0, 1, -1, "OFF"},         {-1, 1, 19409, "19.4 KHz"}, {-50, 1, 139, "139 Hz"},
      {1, 0, 34, "34 Hz"},       {50, 0, 4736, "4.7 KHz"},   {-64, 1, 34, "34 Hz"},
      {63, 0, 17549, "17.5 KHz"}, {-34, 1, 698, "698 Hz"},
  };
  for (const auto& c : cases) {
    // Starting values that no case expects show that the function writes its outputs.
    int lowPass = -5;
    float hz = 0;
    char text[16] = "";
    FilterKnobToText(c.knob, &lowPass, &hz, text);
    EXPECT_EQ(lowPass, c.lowPass) << c.knob;
    EXPECT_EQ(std::round(hz), c.hz) << c.knob;
    EXPECT_STREQ(text, c.text) << c.knob;
  }
  // The low-pass at -k and the high-pass at 65 - k share their frequency.
  for (int k = 1; k <= 64; ++k) {
    int lowPass;
    float low, high;
    char text[16];
    FilterKnobToText(-k, &lowPass, &low, text);
    FilterKnobToText(65 - k, &lowPass, &high, text);
    EXPECT_EQ(low, high) << k;
  }
}
