#include "timecode/TimecodeHalfWaveReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A sawtooth of `period` samples that rises slowly and falls at once
// (backwards: rises at once and falls slowly), never exactly 0.
std::vector<int16_t> Sawtooth(int period, int cycles, bool backwards, double amplitude = 20000) {
  std::vector<int16_t> out;
  for (int n = 0; n < period * cycles; ++n) {
    const double rise = 2 * std::fmod((n + 0.5) / period, 1.0) - 1;
    out.push_back(static_cast<int16_t>(std::lround(amplitude * (backwards ? -rise : rise))));
  }
  return out;
}

// A lopsided wave leans the way it is played: a cycle's two half-waves pair
// up, and the speed is 40 samples for two cycles, signed by the leaning.
TEST(TimecodeHalfWaveReader, LopsidedCyclesGiveSpeedAndDirection) {
  const struct {
    int period;
    bool backwards;
    double speed;
    int sign, skew, peak;  // of the second newest record, a cycle's second half-wave
  } cases[] = {{20, false, 1.0, 1, 1, 19000}, {20, true, -1.0, -1, -1, 19000}, {40, false, 0.5, 1, 1, 19500},
               {80, true, -0.25, -1, -1, 19750}};
  for (const auto& c : cases) {
    TimecodeHalfWaveReader reader;
    const std::vector<int16_t> wave = Sawtooth(c.period, 12, c.backwards);
    reader.ProcessTrackingSpeed(wave.data(), static_cast<int>(wave.size()));
    EXPECT_DOUBLE_EQ(reader.Speed(), c.speed) << c.period;
    ASSERT_GE(reader.CycleCount(), 10) << c.period;
    EXPECT_EQ(reader.Cycle(0).length, c.period);
    EXPECT_EQ(reader.Cycle(0).skew, c.skew);
    // The last half-wave is still under way; the one before it opened its
    // cycle and waits for its pair.
    const THalfWaveRecord& second = reader.Record(1);
    EXPECT_EQ(second.length, c.period / 2) << c.period;
    EXPECT_EQ(second.sign, c.sign) << c.period;
    EXPECT_EQ(second.skew, c.skew) << c.period;
    EXPECT_EQ(second.peak, c.peak) << c.period;
    EXPECT_TRUE(second.paired) << c.period;
    EXPECT_FALSE(reader.Record(0).paired) << c.period;
    EXPECT_EQ(reader.Record(0).sign, -c.sign) << c.period;
  }
}

// A wave that leans neither way (crest and trough in the middle) makes no
// cycle: the history is cleared and the speed stays as it was. Without the
// speed variant the history fills but the speed is never set.
TEST(TimecodeHalfWaveReader, SymmetricWavesClearTheHistoryAndKeepTheSpeed) {
  TimecodeHalfWaveReader reader;
  const std::vector<int16_t> lopsided = Sawtooth(20, 6, false);
  reader.ProcessTrackingSpeed(lopsided.data(), static_cast<int>(lopsided.size()));
  ASSERT_DOUBLE_EQ(reader.Speed(), 1.0);
  std::vector<int16_t> triangle;
  for (int n = 0; n < 200; ++n) {
    const int k = n % 20, half = k % 10;  // crests on the 5th of 10 samples
    const int magnitude = 1000 * (half < 5 ? half + 1 : 10 - half);
    triangle.push_back(static_cast<int16_t>(k < 10 ? magnitude : -magnitude));
  }
  reader.ProcessTrackingSpeed(triangle.data(), static_cast<int>(triangle.size()));
  EXPECT_EQ(reader.CycleCount(), 0);
  EXPECT_DOUBLE_EQ(reader.Speed(), 1.0);

  TimecodeHalfWaveReader plain;
  plain.Process(lopsided.data(), static_cast<int>(lopsided.size()));
  EXPECT_GT(plain.CycleCount(), 3);
  EXPECT_EQ(plain.Speed(), 0.0);
}

// The records keep the newest 400 half-waves, the history the newest 50
// cycles; a change of leaning starts the history anew; a trough of -32,768
// is a peak of 32,767; the reset clears the history alone.
TEST(TimecodeHalfWaveReader, RingsKeepTheNewestAndResetClearsTheHistory) {
  TimecodeHalfWaveReader reader;
  const std::vector<int16_t> forwards = Sawtooth(20, 300, false);
  reader.Process(forwards.data(), static_cast<int>(forwards.size()));
  EXPECT_EQ(reader.RecordCount(), TimecodeHalfWaveReader::kRecords);
  EXPECT_EQ(reader.CycleCount(), TimecodeHalfWaveReader::kCycles);
  const int16_t deepest[] = {-32768, -100, 50};
  reader.Process(deepest, 3);
  EXPECT_EQ(reader.Record(0).sign, -1);
  EXPECT_EQ(reader.Record(0).length, 2);
  EXPECT_EQ(reader.Record(0).peak, 32767);

  const std::vector<int16_t> backwards = Sawtooth(20, 3, true);
  reader.Process(backwards.data(), static_cast<int>(backwards.size()));
  EXPECT_EQ(reader.Cycle(0).skew, -1);
  EXPECT_LE(reader.CycleCount(), 3);

  reader.Reset();
  EXPECT_EQ(reader.CycleCount(), 0);
  EXPECT_EQ(reader.RecordCount(), TimecodeHalfWaveReader::kRecords);
  EXPECT_EQ(reader.Record(0).length, 10);
  EXPECT_EQ(reader.Record(0).skew, -1);
}

}  // namespace
