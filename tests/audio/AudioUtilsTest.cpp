#include "audio/codecs/Resample.h"
#include "analysis/TempoHelpers.h"
#include "effects/WindowFunction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(Resample, LengthRule) {
  const struct {
    int from, frames, to, length;
  } cases[] = {{44100, 512, 48000, 557}, {48000, 557, 44100, 512}, {44100, 441, 44100, 441},
               {0, 512, 48000, 0},       {44100, 0, 48000, 0},     {44100, 512, -1, 0}};
  for (const auto& c : cases) EXPECT_EQ(ResampledLength(c.from, c.frames, c.to), c.length);
  // File lengths past an int: exact in 64 bits (four hours at 192 kHz, a half
  // rounded to even), while the int form stops at INT_MAX.
  const struct {
    int from;
    int64_t frames;
    int to;
    int64_t length;
  } longCases[] = {{192000, int64_t{2764800000}, 44100, 635040000},
                   {44100, 635040000, 192000, int64_t{2764800000}},
                   {2, int64_t{5000000001}, 1, 2500000000},
                   {2, int64_t{5000000003}, 1, 2500000002}};
  for (const auto& c : longCases) EXPECT_EQ(ResampledLength(c.from, c.frames, c.to), c.length) << c.frames;
  EXPECT_EQ(ResampledLength(44100, 635040000, 192000), INT32_MAX);
}

TEST(Resample, LinearInterleaved) {
  const float stereo[] = {0.1f, -3.0f, 0.2f, 5.0f, 0.3f, 7.0f};
  float same[6];
  ResampleLinear(stereo, 3, same, 3, 2);
  EXPECT_EQ(std::vector<float>(same, same + 6), std::vector<float>(stereo, stereo + 6));

  // Step 0.5: halves between frames; where k + 1 passes the end, frame k.
  const float mono[] = {0.0f, 4.0f};
  float up[4];
  ResampleLinear(mono, 2, up, 4, 1);
  EXPECT_EQ(std::vector<float>(up, up + 4), (std::vector<float>{0.0f, 2.0f, 4.0f, 4.0f}));

  // Step 2 (not 3/1): the first frame, then the last source frame.
  const float four[] = {1.0f, 2.0f, 3.0f, 8.0f};
  float down[2] = {};
  ResampleLinear(four, 4, down, 2, 1);
  EXPECT_EQ(down[0], 1.0f);
  EXPECT_EQ(down[1], 8.0f);

  float untouched[2] = {9.0f, 9.0f};
  ResampleLinear(four, 0, untouched, 2, 1);
  ResampleLinear(four, 4, untouched, 2, 0);
  EXPECT_EQ(untouched[0], 9.0f);
}

TEST(Resample, LinearArray) {
  // The waveform decimation: step exactly 100.
  std::vector<float> work(44100);
  for (int i = 0; i < 44100; ++i) work[i] = static_cast<float>(i % 1000) - 0.5f;
  std::vector<float> waveform(441);
  ResampleArrayLinear(44100, 441, 441, work.data(), waveform.data());
  for (int i = 0; i < 440; ++i) ASSERT_EQ(waveform[i], work[100 * i]) << i;
  EXPECT_EQ(waveform[440], work[44099]);

  // Step 0.25: interpolated values, and the last one from
  // floor(0.25 x 4) - 1 = 0.
  const float src[] = {0.0f, 8.0f};
  float dst[4];
  ResampleArrayLinear(1, 4, 4, src, dst);
  EXPECT_EQ(std::vector<float>(dst, dst + 4), (std::vector<float>{0.0f, 2.0f, 4.0f, 0.0f}));
  // Fewer source values than one step: the last value is the first source
  // value instead of the one before the array.
  ResampleArrayLinear(1, 10, 4, src, dst);
  EXPECT_EQ(dst[3], 0.0f);
}

TEST(WindowFunction, Kinds) {
  const struct {
    int kind;
    std::vector<float> want;
  } cases[] = {
      {kWindowTriangular, {0.0f, 1.0f, 2.0f, 1.5f, 2.0f}},  // h = 2; the odd last value stays
      {kWindowHamming, {0.16f, 1.08f, 2.0f, 1.62f, 0.16f}},
      {kWindowHann, {0.0f, 1.0f, 2.0f, 1.5f, 0.0f}},
      {0, {2.0f, 2.0f, 2.0f, 3.0f, 2.0f}},
  };
  for (const auto& c : cases) {
    std::vector<float> v(5, 2.0f);
    v[3] = 3.0f;  // shows which half a triangular factor went to
    ApplyWindowFunction(c.kind, 5, v.data());
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(v[i], c.want[i], 1e-6f) << "kind " << c.kind << " at " << i;
  }
  float one = 2.0f;
  ApplyWindowFunction(kWindowHann, 1, &one);
  EXPECT_EQ(one, 0.0f);
}

TEST(TempoHelpers, PeaksCorrelationAndEnvelope) {
  EXPECT_FLOAT_EQ(PeriodToBPM(100.0f, 441.0f), 264.6f);
  EXPECT_FLOAT_EQ(IntervalToBPM(26460.0f / 120.0f, 441.0f), 120.0f);

  const float values[] = {10.0f, 60.0f, 30.0f, 30.0f, -5.0f, 49.5f, 0.0f};
  const struct {
    int start, end;
    float peak;
    int index;
  } peaks[] = {{0, 7, 49.5f, 5}, {0, 5, 30.0f, 2}, {4, 5, 0.0f, 4}, {6, 7, 0.0f, 6}, {3, 3, 0.0f, 3}};
  for (const auto& c : peaks) {
    float peak = -1;
    int index = -1;
    FindPeakBelow50(values, c.start, c.end, &peak, &index);
    EXPECT_EQ(peak, c.peak) << c.start << ".." << c.end;
    EXPECT_EQ(index, c.index) << c.start << ".." << c.end;
  }

  const float ramp[] = {1.0f, 2.0f, 3.0f, 4.0f};
  EXPECT_EQ(AutoCorrelationAt(ramp, 3, 1), 1.0 * 2 + 2.0 * 3);  // n - 1 terms
  EXPECT_EQ(AutoCorrelationAt(ramp, 4, 0), 1.0 + 4 + 9);
  EXPECT_EQ(AutoCorrelationAt(ramp, 3, -1), 0.0);

  // delay 386: feedback 0.5. An impulse leaves 0.5 at once and 0.25 one delay later.
  std::vector<float> in(772, 0.0f), out(772, -1.0f);
  in[0] = 1.0f;
  EXPECT_NEAR(SmoothEnvelope(in.data(), out.data(), 772, 386), 0.25 + 0.0625, 1e-7);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[386], 0.25f);
  EXPECT_EQ(out[1], 0.0f);
  // The first delay outputs read the input as periodic: a constant stays constant.
  std::vector<float> flat(50, 2.0f), smooth(50);
  EXPECT_NEAR(SmoothEnvelope(flat.data(), smooth.data(), 50, 7), 50 * 4.0, 1e-3);
  EXPECT_FLOAT_EQ(smooth[3], 2.0f);
  EXPECT_EQ(SmoothEnvelope(flat.data(), smooth.data(), 50, 0), 0.0);
  EXPECT_EQ(SmoothEnvelope(flat.data(), smooth.data(), 50, 51), 0.0);
}
