// The trellis codes and the word options: every word of every mode's code
// survives encode then decode with metric 0, the tables hold their defining
// rows, and the tracker accepts, smooths and rejects positions by its rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "timecode/TimecodePositionDecoder.h"
#include "timecode/TimecodeTrellisDecoder.h"

namespace {

struct CodeCase {
  const char* name;
  std::unique_ptr<TimecodeTrellisDecoder> (*make)();
  int wordBits;
  int tail;
  int symbols;  // data + tail symbols the format spends
};

const CodeCase kCodes[] = {
    {"phase8 (modes 0-2)", [] { return std::unique_ptr<TimecodeTrellisDecoder>(new TimecodePskTrellisDecoder(8)); },
     17, 3, 10},
    {"phase16 (modes 3,4,6)",
     [] { return std::unique_ptr<TimecodeTrellisDecoder>(new TimecodePskTrellisDecoder(16)); }, 18, 2, 11},
    {"grid16 (mode 5)", [] { return std::unique_ptr<TimecodeTrellisDecoder>(new TimecodeQamTrellisDecoder(16)); },
     20, 2, 8},
    {"grid8", [] { return std::unique_ptr<TimecodeTrellisDecoder>(new TimecodeQamTrellisDecoder(8)); }, 17, 2, 7},
    {"table8 (modes 7,8)",
     [] { return std::unique_ptr<TimecodeTrellisDecoder>(new TimecodeTableTrellisDecoder(8)); }, 18, 2, 11},
    {"table16", [] { return std::unique_ptr<TimecodeTrellisDecoder>(new TimecodeTableTrellisDecoder(16)); }, 15, 2,
     7},
};

class TimecodeTrellisRoundTripTest : public ::testing::TestWithParam<int> {};

TEST_P(TimecodeTrellisRoundTripTest, EveryWordRoundTripsWithMetricZero) {
  const CodeCase& c = kCodes[GetParam()];
  SCOPED_TRACE(c.name);
  auto code = c.make();
  double re[16], im[16], metrics[TimecodeTrellisDecoder::kMaxStates];
  int32_t paths[TimecodeTrellisDecoder::kMaxStates];
  int failures = 0;
  for (uint32_t word = 0; word < (1u << c.wordBits) && failures < 5; ++word) {
    int state = 0;
    const int symbols = code->Encode(word, re, im, &state, c.wordBits, c.tail);
    const uint32_t got = code->Decode(re, im, symbols, c.tail, metrics, paths);
    if (symbols != c.symbols || state != 0 || got != word || metrics[0] != 0.0) {
      ADD_FAILURE() << "word " << word << ": symbols " << symbols << ", end state " << state << ", decoded " << got
                    << ", metric " << metrics[0];
      ++failures;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, TimecodeTrellisRoundTripTest, ::testing::Range(0, 6));

TEST(TimecodeTrellisTest, DecodingCorrectsOneDisturbedPoint) {
  TimecodePskTrellisDecoder code(8);
  double re[16], im[16], metrics[8];
  int32_t paths[8];
  for (uint32_t word : {0u, 1u, 0x1ABCDu, 0x1FFFFu}) {
    int state = 0;
    const int symbols = code.Encode(word, re, im, &state, 17, 3);
    re[4] += 0.3;
    im[4] -= 0.2;
    EXPECT_EQ(code.Decode(re, im, symbols, 3, metrics, paths), word);
    EXPECT_NEAR(metrics[0], 0.13, 1e-9);
  }
}

TEST(TimecodeTrellisTest, TablesHoldTheirDefiningRows) {
  TimecodePskTrellisDecoder psk8(8);
  const int rows[16] = {0, 1, 6, 7, 6, 7, 0, 1, 2, 3, 4, 5, 4, 5, 2, 3};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(psk8.Label(i), rows[i]) << i;
  EXPECT_EQ(psk8.NextState(31), 7);
  TimecodeTableTrellisDecoder table8(8);
  EXPECT_EQ(table8.Label(2 * 4 + 1), 0);   // state 2 input 1
  EXPECT_EQ(table8.Label(15 * 4 + 3), 5);  // state 15 input 3
  TimecodeTableTrellisDecoder table16(16);
  // The four label blocks: the base pattern, neighbours swapped, groups of
  // eight reversed, and both.
  EXPECT_EQ(table16.Label(1), 8);
  EXPECT_EQ(table16.Label(128 + 0), 8);
  EXPECT_EQ(table16.Label(256 + 0), 14);
  EXPECT_EQ(table16.Label(384 + 0), 6);
  EXPECT_EQ(table16.StateCount(), 64);
  TimecodeQamTrellisDecoder grid16(16);
  EXPECT_DOUBLE_EQ(grid16.PointRe(1), -1.0);
  EXPECT_DOUBLE_EQ(grid16.PointIm(9), 1.0);
}

TEST(TimecodeTrellisTest, WordOptionTables) {
  struct Case {
    uint32_t in;
    int n;
    uint32_t deinterleaved, reversed, parity;
  };
  const Case cases[] = {
      {0x15555, 17, 0x001FF, 0x15555, 1},  // the nine even positions go low
      {0x0AAAA, 17, 0x1FE00, 0x0AAAA, 0},  // the eight odd positions above them
      {0x00001, 17, 0x00001, 0x10000, 1},
      {0x00002, 18, 0x00200, 0x10000, 1},
      {0x40003, 18, 0x00201, 0x30000, 0},  // bits above n are dropped
  };
  for (const Case& c : cases) {
    uint32_t out = 0;
    TimecodePositionDecoder::DeinterleaveBits(&c.in, &out, 1, c.n);
    EXPECT_EQ(out, c.deinterleaved) << std::hex << c.in;
    TimecodePositionDecoder::ReverseBits(&c.in, &out, 1, c.n);
    EXPECT_EQ(out, c.reversed) << std::hex << c.in;
    TimecodePositionDecoder::ParityBits(&c.in, &out, 1, c.n);
    EXPECT_EQ(out, c.parity) << std::hex << c.in;
  }
}

// A decoder set up like mode 3 (parity, thresholds 0.45 and 0.9) without
// de-interleaving, so that words read plainly.
class TimecodeTrackerTest : public ::testing::Test {
 protected:
  TimecodeTrackerTest() {
    std::vector<float> window(256, 1.0f), kernel(128, 0.0f);
    const int bins[11] = {2, 5, 8, 11, 17, 20, 23, 26, 30, 33, 36};
    FDecoder = std::make_unique<TimecodePositionDecoder>(512, window.data(), kernel.data(), kernel.data(), 768,
                                                         0.25, 2.5, 8, 4, 2, 18, 8, 11, bins, 44100.0);
    FDecoder->SetParity(true);
    FDecoder->SetDeinterleave(false);
    FDecoder->SetThreshold(0.45, 0);
    FDecoder->SetThreshold(0.9, 1);
  }
  // Position q with an even-weight parity bit below it.
  static uint32_t Even(uint32_t q) { return (q << 1) | static_cast<uint32_t>(__builtin_popcount(q) & 1); }
  bool Take(uint32_t word, double error, double fraction = 0.25, bool forward = true) {
    int code = 0;
    return FDecoder->TakeWord(word, error, fraction, forward, &code);
  }
  std::unique_ptr<TimecodePositionDecoder> FDecoder;
};

TEST_F(TimecodeTrackerTest, SmallErrorAcceptsAtOnceAndParityRejects) {
  EXPECT_DOUBLE_EQ(FDecoder->LastPosition(), -1.0);
  EXPECT_TRUE(Take(Even(100), 0.1));
  EXPECT_DOUBLE_EQ(FDecoder->LastPosition(), 101.25);  // word + 1 + fraction forward
  EXPECT_FALSE(Take(Even(100) ^ 1, 0.0));              // odd weight
  EXPECT_DOUBLE_EQ(FDecoder->LastPosition(), 101.25);
  EXPECT_TRUE(Take(Even(100), 0.45, 0.25, false));
  EXPECT_DOUBLE_EQ(FDecoder->LastPosition(), 99.75);  // word - fraction backwards
  EXPECT_FALSE(Take(Even(100), 0.91));
  EXPECT_NEAR(FDecoder->SmoothedError(), 0.1 * 0.91 + 0.9 * (0.1 * 0.45 + 0.9 * (0.1 * 0.0 + 0.9 * (0.01 - 0.9))),
              1e-12);
}

TEST_F(TimecodeTrackerTest, ModerateErrorWaitsForThreeValuesAndHoldsOutliersToTheMedian) {
  EXPECT_FALSE(Take(Even(10), 0.6));
  EXPECT_FALSE(Take(Even(11), 0.6));
  EXPECT_DOUBLE_EQ(FDecoder->LastPosition(), -1.0);
  EXPECT_TRUE(Take(Even(12), 0.6));
  EXPECT_DOUBLE_EQ(FDecoder->LastPosition(), 13.25);
  // 5 symbols away from the median of 12.25, 13.25, 18.25: the median stands.
  EXPECT_TRUE(Take(Even(17), 0.6));
  EXPECT_DOUBLE_EQ(FDecoder->LastPosition(), 13.25);
  // A rejected word empties the tracker: three values again before output.
  EXPECT_FALSE(Take(Even(20), 2.0));
  EXPECT_FALSE(Take(Even(21), 0.6));
  EXPECT_FALSE(Take(Even(22), 0.6));
  EXPECT_TRUE(Take(Even(23), 0.6));
  EXPECT_DOUBLE_EQ(FDecoder->LastPosition(), 24.25);
}

}  // namespace
