/*
 * Checks the conversion between float audio and the sample layouts chosen by ASIO type codes, in
 * both directions and with resampling, plus the byte-level helpers for 24-bit, byte-swapped,
 * unsigned and 80-bit extended values. Most tests walk a table and compare exact results, so a
 * change in rounding, clipping or byte order fails. Several buffers are filled with marker values
 * first, which exposes writes to the wrong channel or past the end. The tests share no state.
 */
#include "audio/codecs/SampleFormats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(SampleFormats, TypeNamesAndWidths) {
  EXPECT_STREQ(AsioSampleTypeName(17), "Int24LSB - SMALL ENDIAN (PC)");
  EXPECT_STREQ(AsioSampleTypeName(148), "Int8LSB - SMALL ENDIAN (PC) - (not ASIO)");
  // A code without a name gives an empty string, not null; EXPECT_STREQ tells the two apart.
  EXPECT_STREQ(AsioSampleTypeName(5), "");
  EXPECT_EQ(AsioSampleTypeBytes(1), 3);
  EXPECT_EQ(AsioSampleTypeBytes(20), 8);
  EXPECT_EQ(AsioSampleTypeBytes(128), 1);
  // A width of 0 does not mean the type cannot be written: FloatToAsioSamples accepts 1024 below.
  EXPECT_EQ(AsioSampleTypeBytes(1024), 0);
}

TEST(SampleFormats, FloatToDeviceSamples) {
  // Channel 0 holds 9.0 throughout, which would clip to positive full scale, so reading the wrong
  // channel breaks the negative samples.
  const float source[] = {9.0f, 1.5f, 9.0f, -1.5f, 9.0f, 1.0f, 9.0f, -1.0f};  // channel 1 of 2
  const struct {
    int type;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {16, {0xFF, 0x7F, 0x00, 0x80, 0xFF, 0x7F, 0x01, 0x80}},  // 32767, -32768, 32767, -32767
      {18, {0x00, 0xFF, 0xFF, 0x7F, 0x00, 0x01, 0x00, 0x80, 0x00, 0xFF, 0xFF, 0x7F, 0x00, 0x01, 0x00, 0x80}},
      {17, {0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x80}},
      {1, {0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x01, 0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x01}},
  };
  for (const auto& c : cases) {
    // Four spare bytes follow the expected output; the last one must keep its 0xAA.
    std::vector<unsigned char> out(c.bytes.size() + 4, 0xAA);
    FloatToAsioSamples(out.data(), c.type, source, 2, 1, 4);
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + c.bytes.size()), c.bytes) << c.type;
    EXPECT_EQ(out.back(), 0xAA) << c.type;
  }
  // 1.0 becomes the 24-bit maximum shifted up by 8 bits: 8388607 * 256 = 2147483392, not
  // INT32_MAX.
  int32_t full;
  FloatToAsioSamples(&full, 18, source + 5, 1, 0, 1);
  EXPECT_EQ(full, 2147483392);

  float f[4];
  // Type 19 clips 1.5 to 1.0 although the target is float too; type 1024 below passes 1.5 through
  // unclipped.
  FloatToAsioSamples(f, 19, source, 2, 1, 4);
  EXPECT_EQ(f[0], 1.0f);
  EXPECT_EQ(f[1], -1.0f);
  FloatToAsioSamples(f, 1024, source, 2, 1, 4);
  EXPECT_EQ(f[0], 1.5f);
  double d[4];
  FloatToAsioSamples(d, 20, source, 2, 1, 4);
  EXPECT_EQ(d[1], -1.0);

  unsigned char untouched[8];
  std::memset(untouched, 0x33, sizeof untouched);
  FloatToAsioSamples(untouched, 2, source, 2, 1, 2);  // no conversion for this type
  for (unsigned char b : untouched) EXPECT_EQ(b, 0x33);
}

TEST(SampleFormats, DeviceSamplesToFloat) {
  // Reading divides by 32768, so -32768 gives exactly -1.0 and 16384 exactly 0.5, whereas writing
  // above maps 1.0 to 32767.
  const int16_t i16[] = {-32768, 16384};
  const unsigned char le24[] = {0x00, 0x00, 0x80, 0x00, 0x00, 0x40};
  const unsigned char be24[] = {0x80, 0x00, 0x00, 0x40, 0x00, 0x00};
  const int32_t i32[] = {INT32_MIN, 0x40000000};
  const float f32[] = {-1.0f, 0.5f};
  const double f64[] = {-1.0, 0.5};
  const struct {
    int type;
    const void* data;
  } cases[] = {{16, i16}, {17, le24}, {1, be24}, {18, i32}, {19, f32}, {20, f64}};
  for (const auto& c : cases) {
    float out[6] = {7, 7, 7, 7, 7, 7};
    // Three channels, channel 2, two frames: the samples land at indexes 2 and 5, and the four
    // remaining 7s add up to 28.
    AsioSamplesToFloat(c.data, c.type, out, 3, 2, 2);
    EXPECT_EQ(out[2], -1.0f) << c.type;
    EXPECT_EQ(out[5], 0.5f) << c.type;
    EXPECT_EQ(out[0] + out[1] + out[3] + out[4], 28.0f) << c.type;  // other channels untouched
  }
  float out[2] = {7, 7};
  AsioSamplesToFloat(i16, 0, out, 1, 0, 2);  // no conversion: ignored
  EXPECT_EQ(out[0], 7.0f);
}

TEST(SampleFormats, ResampledDeviceConversion) {
  const int16_t ramp[] = {0, 1000, 2000, 3000};
  int16_t out16[8] = {};
  // With 0 as the last argument the frame count follows from the rates: 4 * 44100 / 22050 = 8.
  EXPECT_EQ(ConvertAsioSamplesResampled(ramp, 16, 22050, 4, out16, 16, 44100, 0), 8);
  // Odd outputs lie halfway between two source samples, as 500 between 0 and 1000; the last has no
  // right neighbour and repeats 3000.
  const int16_t want16[] = {0, 500, 1000, 1500, 2000, 2500, 3000, 3000};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out16[i], want16[i]) << i;

  // Into 24 and 32 bits and float; the value is the left-aligned sample.
  int32_t out32[2];
  EXPECT_EQ(ConvertAsioSamplesResampled(ramp, 16, 44100, 2, out32, 18, 44100, 0), 2);
  EXPECT_EQ(out32[1], 1000 << 16);
  unsigned char out24[6];
  ConvertAsioSamplesResampled(ramp, 16, 44100, 2, out24, 17, 44100, 0);
  // Bytes 3 to 5 are the second sample, lowest byte first: 1000 << 8 is 0x03E800, stored as 00 E8
  // 03.
  EXPECT_EQ(out24[3] | out24[4] << 8 | out24[5] << 16, 1000 << 8);
  float outF[2];
  const float half[] = {0.5f, -0.25f};
  ConvertAsioSamplesResampled(half, 19, 44100, 2, outF, 19, 44100, 0);
  // The tolerance is smaller than the float spacing at these values, so this demands an exact
  // result.
  EXPECT_NEAR(outF[0], 0.5f, 1e-9f);
  EXPECT_NEAR(outF[1], -0.25f, 1e-9f);

  // More frames asked than the source covers: the tail holds the last sample.
  int16_t longer[12];
  EXPECT_EQ(ConvertAsioSamplesResampled(ramp, 16, 44100, 4, longer, 16, 44100, 12), 12);
  EXPECT_EQ(longer[3], 3000);
  EXPECT_EQ(longer[11], 3000);

  // An unsupported target type or a source rate of 0 converts nothing and returns 0 frames.
  EXPECT_EQ(ConvertAsioSamplesResampled(ramp, 16, 44100, 4, out16, 2, 44100, 0), 0);
  EXPECT_EQ(ConvertAsioSamplesResampled(ramp, 16, 0, 4, out16, 16, 44100, 0), 0);
}

TEST(SampleFormats, Int24AndByteOrder) {
  const struct {
    unsigned char b[3];
    float value;
  } cases[] = {{{0xFF, 0xFF, 0xFF}, -1.0f / 8388608},
               {{0x00, 0x00, 0x80}, -1.0f},
               {{0xFF, 0xFF, 0x7F}, 8388607.0f / 8388608},
               {{0x00, 0x00, 0x00}, 0.0f},
               {{0x01, 0x00, 0x00}, 1.0f / 8388608}};
  for (const auto& c : cases) EXPECT_EQ(Int24ToFloat(c.b), c.value);

  EXPECT_EQ(Int24LeftAlign(-1), -256);
  EXPECT_EQ(Int24LeftAlign(0x7FFFFF), 0x7FFFFF00);
  unsigned char le[3], be[3];
  // The store functions take a left-aligned value and keep its top three bytes, so 0xAB is
  // dropped.
  StoreInt24LE(le, 0x123456AB);
  StoreInt24BE(be, 0x123456AB);
  EXPECT_EQ(std::vector<unsigned char>(le, le + 3), (std::vector<unsigned char>{0x56, 0x34, 0x12}));
  EXPECT_EQ(std::vector<unsigned char>(be, be + 3), (std::vector<unsigned char>{0x12, 0x34, 0x56}));
  // The low three bytes are reversed into the top three; the 0x7F is lost and the lowest byte
  // becomes 0.
  EXPECT_EQ(static_cast<uint32_t>(ReverseInt24ToTop(0x7F123456)), 0x56341200u);

  unsigned char samples[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  SwapSampleBytes(samples, 3, 32);
  EXPECT_EQ(std::vector<unsigned char>(samples, samples + 12),
            (std::vector<unsigned char>{4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9}));
  // Works on the result of the swap before it: 4 3 2 turns into 2 3 4, then 1 8 7 into 7 8 1.
  SwapSampleBytes(samples, 4, 24);
  EXPECT_EQ(std::vector<unsigned char>(samples, samples + 12),
            (std::vector<unsigned char>{2, 3, 4, 7, 8, 1, 12, 5, 6, 9, 10, 11}));
  SwapSampleBytes(samples, 2, 16);
  SwapSampleBytes(samples, 6, 8);  // other widths: nothing
  EXPECT_EQ(std::vector<unsigned char>(samples, samples + 4), (std::vector<unsigned char>{3, 2, 7, 4}));
}

TEST(SampleFormats, UnsignedAndExtendedConversions) {
  // Values with the top bit set would come out negative if they were converted as signed integers.
  EXPECT_EQ(UInt32ToDouble(0xFFFFFFFFu), 4294967295.0);
  EXPECT_EQ(UInt32ToDouble(0x80000000u), 2147483648.0);
  EXPECT_EQ(UInt32ToDouble(7), 7.0);
  EXPECT_EQ(DoubleToUInt32(4294967295.0), 0xFFFFFFFFu);
  EXPECT_EQ(DoubleToUInt32(2147483648.0), 0x80000000u);
  // Fractions are cut off, not rounded, and values out of range stop at 0 or 0xFFFFFFFF.
  EXPECT_EQ(DoubleToUInt32(12.9), 12u);
  EXPECT_EQ(DoubleToUInt32(-5.0), 0u);
  EXPECT_EQ(DoubleToUInt32(1e20), 0xFFFFFFFFu);

  // Big-endian: sign and exponent biased by 16383, then a mantissa with an explicit top bit. 44100
  // lies between 2^15 and 2^16, so the exponent is 16383 + 15 = 0x400E and the mantissa starts
  // with 0xAC44.
  const struct {
    double value;
    unsigned char bytes[10];
  } cases[] = {
      {44100.0, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
      {48000.0, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
      {1.0, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {-0.5, {0xBF, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    unsigned char out[10];
    // The fill proves that all ten bytes are written, trailing zeros included.
    std::memset(out, 0xEE, sizeof out);
    WriteExtended80(c.value, out);
    EXPECT_EQ(std::memcmp(out, c.bytes, 10), 0) << c.value;
    EXPECT_EQ(ReadExtended80(c.bytes), c.value);
  }
  unsigned char odd[10];
  // 1/3 uses the full 53-bit precision of a double, which fits the 64-bit mantissa, so the round
  // trip is exact.
  WriteExtended80(1.0 / 3.0, odd);
  EXPECT_EQ(ReadExtended80(odd), 1.0 / 3.0);
}
