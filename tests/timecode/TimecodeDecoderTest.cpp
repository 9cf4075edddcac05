#include "timecode/TimecodeDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "timecode/TimecodeSignals.h"

namespace {

constexpr int kDecodeBlock = 4410;

// The sync and 28 symbols whose even positions carry the value's 13 bits,
// odd positions loud negatives; parity as given (0: the right one).
std::vector<int> FrameSymbols(int value, int parity = 0) {
  std::vector<int> s = {100, -10, 10, -100};
  int ones = 0;
  for (int j = 0; j < 28; ++j) {
    if (j % 2) {
      s.push_back(-100);
    } else if (j == 26) {
      s.push_back(parity ? parity : (ones % 2 ? 100 : 10));
    } else {
      const bool one = (value >> (j / 2)) & 1;
      ones += one;
      s.push_back(one ? 100 : 10);
    }
  }
  return s;
}

TEST(TimecodeDecoder, DecodesSymbolFramesBothWaysWithParity) {
  for (int parity : {10, 100}) {
    const int expected = parity == 10 ? 3 : -1;
    TimecodeDecoder forward;
    for (int s : FrameSymbols(3, parity)) {
      forward.AppendSymbol(s);
      forward.DecodeFrame(1);
    }
    EXPECT_EQ(forward.GetCurrentValue(), expected) << parity;
    EXPECT_EQ(forward.GetSymbolCount(), 0);

    // Backwards the frame arrives reversed; one symbol after it completes it.
    std::vector<int> reversed = FrameSymbols(3, parity);
    std::reverse(reversed.begin(), reversed.end());
    reversed.push_back(-100);
    TimecodeDecoder backward;
    for (int s : reversed) {
      backward.AppendSymbol(s);
      backward.DecodeFrame(-1);
    }
    EXPECT_EQ(backward.GetCurrentValue(), expected) << parity;
    EXPECT_EQ(backward.GetSymbolCount(), 1);
  }
}

TEST(TimecodeDecoder, SymbolBufferRestartsAfter400) {
  TimecodeDecoder decoder;
  for (int i = 0; i < 400; ++i) decoder.AppendSymbol(i % 2 ? -10 : 10);
  EXPECT_EQ(decoder.GetSymbolCount(), 400);
  decoder.AppendSymbol(100);
  EXPECT_EQ(decoder.GetSymbolCount(), 1);
  EXPECT_EQ(decoder.GetSymbols()[0], 100);
}

TEST(TimecodeDecoder, FastDecibels) {
  EXPECT_NEAR(TimecodeDecoder::FastDecibels(1.0f), 0.0f, 1e-4);
  EXPECT_NEAR(TimecodeDecoder::FastDecibels(0.01f), -40.0f, 0.6f);
  EXPECT_FLOAT_EQ(TimecodeDecoder::FastDecibels(0.0f), -318.7f);
}

// Blocks without a locked carrier keep the last speed, sign and all, halved
// each time: silence (from the start too), and a slow tone the same on both
// channels (no record: its right channel does not lag the carrier). (The
// first block after the signal stops still hears the band filter ring, so
// the halving is counted from the next.)
TEST(TimecodeDecoder, NoCarrierHalvesTheLastSpeed) {
  std::vector<float> block(2 * kDecodeBlock);
  TimecodeDecoder fresh;
  for (double expected : {0.5, 0.25, 0.125}) EXPECT_DOUBLE_EQ(fresh.Analyse(block.data(), kDecodeBlock), expected);
  for (int kind : {0, 1}) {
    TimecodeDecoder decoder;
    double p = 4480 * 5 + 0.25;
    tctest::FillNative(block.data(), kDecodeBlock, &p, -1.0);
    ASSERT_NEAR(decoder.Analyse(block.data(), kDecodeBlock), -1.0, 0.01);
    double last = 0.0;
    for (int b = 0; b < 4; ++b) {
      for (int k = 0; k < kDecodeBlock; ++k) {
        const float x = kind ? static_cast<float>(0.9 * std::sin(std::numbers::pi * (k + 1) / 3000.0)) : 0.0f;
        block[2 * k] = block[2 * k + 1] = x;
      }
      const double got = decoder.Analyse(block.data(), kDecodeBlock);
      EXPECT_LT(got, 0.0) << kind;
      if (b > 0) {
        EXPECT_DOUBLE_EQ(got, 0.5 * last) << kind << " block " << b;
      }
      last = got;
    }
  }
}

// Slow play in blocks too small for three crossings of the carrier: the
// speed is measured over the last crossings seen, on every block.
TEST(TimecodeDecoder, SlowPlayInSmallBlocksIsMeasuredAcrossThem) {
  constexpr int kSmall = 256;
  for (double speed : {0.1, -0.1, 0.02}) {
    TimecodeDecoder decoder;
    std::vector<float> block(2 * kSmall);
    double p = 4480.0 * 40 + 0.25;
    int measured = 0;
    for (int b = 0; b < 3 * 44100 / kSmall; ++b) {
      tctest::FillNative(block.data(), kSmall, &p, speed);
      const double got = decoder.Analyse(block.data(), kSmall);
      if (b * kSmall < 44100 / 2) continue;
      ASSERT_TRUE(decoder.IsLocked()) << speed << " block " << b;
      ASSERT_NEAR(got, speed, 0.01 * std::fabs(speed)) << speed << " block " << b;
      ++measured;
    }
    EXPECT_GT(measured, 400) << speed;
  }
}

// A run of frames with equal values, right or misread, gives no unit
// boundary; a step by one in the direction of play gives one. (Without a
// block the boundaries gather.)
TEST(TimecodeDecoder, OnlyAStepOfOneInTheDirectionOfPlayIsABoundary) {
  const struct {
    int direction;
    std::vector<int> values;
    int boundary;  // the unit entered, -1: none
  } cases[] = {{1, {700, 700, 700, 700}, -1}, {1, {700, 701}, 701}, {1, {701, 700}, -1},
               {-1, {701, 700, 700}, 700},     {1, {5, 9, 10, 12}, 10}};
  for (const auto& c : cases) {
    TimecodeDecoder decoder;
    for (int value : c.values) {
      std::vector<int> symbols = FrameSymbols(value);
      if (c.direction < 0) {
        std::reverse(symbols.begin(), symbols.end());
        symbols.push_back(-100);
      }
      for (int s : symbols) {
        decoder.AppendSymbol(s);
        decoder.DecodeFrame(c.direction);
      }
    }
    EXPECT_EQ(decoder.GetCurrentValue(), c.values.back());
    ASSERT_EQ(decoder.GetBoundaryCount(), c.boundary < 0 ? 0 : 1) << c.values.size();
    if (c.boundary < 0) continue;
    EXPECT_EQ(decoder.GetBoundaries()[0].value, c.boundary);
    EXPECT_EQ(decoder.GetBoundaries()[0].direction, c.direction);
  }
}

// The generated signal at speeds 1.0 and 0.5, forwards and backwards: the
// speed keeps its sign on every block, and the decoded values follow the
// medium (each within one unit of where the medium was during the block).
TEST(TimecodeDecoder, GeneratedSignalDecodesSpeedAndValues) {
  for (double speed : {1.0, 0.5, -1.0, -0.5}) {
    TimecodeDecoder decoder;
    std::vector<float> block(2 * kDecodeBlock);
    double p = 4480.0 * 40 + 0.25;
    int decoded = 0;
    int lastValue = -1;
    for (int b = 0; b < 40; ++b) {
      const double start = p;
      tctest::FillNative(block.data(), kDecodeBlock, &p, speed);
      const double got = decoder.Analyse(block.data(), kDecodeBlock);
      if (b > 0) {
        ASSERT_NEAR(got, speed, 0.01 * std::fabs(speed)) << speed << " block " << b;
      }
      const int value = decoder.GetCurrentValue();
      if (value == lastValue || value < 0) continue;
      lastValue = value;
      ++decoded;
      const double lo = std::min(start, p) / 4480.0, hi = std::max(start, p) / 4480.0;
      EXPECT_GE(value, std::floor(lo) - 1) << speed << " block " << b;
      EXPECT_LE(value, std::ceil(hi) + 1) << speed << " block " << b;
    }
    EXPECT_GE(decoded, 5) << speed;
  }
}

}  // namespace
