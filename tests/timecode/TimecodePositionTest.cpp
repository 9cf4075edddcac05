// Positions through the library's handle from generated timecode. The
// generator follows the decoder's reading of a symbol: each data tone holds
// one trellis point as the phase of left against right (left at phase p,
// right at p minus the point's angle; the grid family also splits the
// point's radius into the two amplitudes), with a fresh random p per symbol
// and constant amplitudes, beside the quadrature pilot at its nominal
// frequency. Speed is applied by reading the medium faster or slower,
// reverse by reading it backwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "timecode/TimecodeHandle.h"
#include "timecode/TimecodePositionDecoder.h"
#include "timecode/TimecodeTrellisDecoder.h"

namespace {

constexpr double kRate = 44100;
constexpr double kPi = std::numbers::pi;

struct Format {
  int mode;
  int referenceBin;     // the tone the symbol clock listens to
  int delay;            // input samples the handle delays the position decoder by
  int symbolLength;     // input samples per symbol at nominal speed
  double binWidth;      // Hz per bin of the symbol spectrum
  double pilot;         // Hz
  std::vector<int> bins;
  int wordBits, tail;
  bool parity, interleave, gridAmplitudes;
  std::unique_ptr<TimecodeTrellisDecoder> (*code)();
  bool reverse = false;    // bit reversal
  bool features = false;   // three more trellis points in the amplitude ratios
  bool invert = false;
};

template <class Code, int Size>
std::unique_ptr<TimecodeTrellisDecoder> MakeCode() {
  return std::make_unique<Code>(Size);
}

Format MakeFormat(int mode) {
  switch (mode) {
    case 0:
      return {0,     17,   256,  512, kRate / 512, 8 * kRate / 512, {17, 20, 23, 26, 29, 32, 35, 38, 41, 44}, 17, 3,
              false, true, false, &MakeCode<TimecodePskTrellisDecoder, 8>};
    case 1:
      return {1,     18,   256,  512, kRate / 512, 9 * kRate / 512, {18, 21, 24, 27, 30, 33, 36, 39, 42, 45}, 17, 3,
              false, true, false, &MakeCode<TimecodePskTrellisDecoder, 8>};
    case 2:
      return {2,     16,   256,  512, kRate / 512, 12 * kRate / 512, {2, 5, 8, 16, 19, 22, 25, 28, 31, 34}, 17, 3,
              false, true, false, &MakeCode<TimecodePskTrellisDecoder, 8>};
    case 3:
    case 4:
    case 6:
      return {mode, 20,   128,  512, kRate / 512, 7 * kRate / 256, {2, 5, 8, 11, 17, 20, 23, 26, 30, 33, 36}, 18, 2,
              true, true, false, &MakeCode<TimecodePskTrellisDecoder, 16>, mode == 4, false, mode == 6};
    case 7:
      return {7,    21,    128,   512, kRate / 512, 7.5 * kRate / 256, {27, 24, 21, 18, 12, 9, 6, 3}, 18, 2,
              true, false, false, &MakeCode<TimecodeTableTrellisDecoder, 8>, true, true};
    case 8:
      return {8,    21,   128,   512, kRate / 512, 7.5 * kRate / 256, {3, 6, 9, 12, 18, 21, 24, 27}, 18, 2,
              true, true, false, &MakeCode<TimecodeTableTrellisDecoder, 8>, true, true};
    default:
      return {5,    23,   128,  256, kRate / 256, 14 * kRate / 256, {2, 5, 8, 11, 17, 20, 23, 26}, 20, 2,
              true, true, true, &MakeCode<TimecodeQamTrellisDecoder, 16>};
  }
}

// The word that symbol q carries: a parity bit below q when the format
// has one, then reversed, interleaved and inverted as the format asks (the
// decoder's options undone in reverse order).
uint32_t WordFor(const Format& f, uint32_t q) {
  uint32_t w = f.parity ? (q << 1) | static_cast<uint32_t>(std::popcount(q) & 1) : q;
  if (f.reverse) {
    uint32_t out = 0;
    for (int j = 0; j < f.wordBits; ++j) out |= ((w >> j) & 1u) << (f.wordBits - 1 - j);
    w = out;
  }
  if (f.interleave) {
    const int half = (f.wordBits + 1) / 2;
    uint32_t out = 0;
    for (int j = 0; j < f.wordBits; ++j) {
      const int from = j % 2 == 0 ? j / 2 : half + j / 2;
      out |= ((w >> from) & 1u) << j;
    }
    w = out;
  }
  if (f.invert) w = ~w & ((1u << f.wordBits) - 1u);
  return w;
}

struct Tone {
  double frequency, left, right, leftPhase, rightPhase;
};

// One symbol's data tones: symbol k of the code sits on the bin table read
// backwards.
std::vector<Tone> SymbolTones(const Format& f, TimecodeTrellisDecoder& code, uint32_t q, std::mt19937& random,
                              double* referencePhase) {
  double re[16], im[16];
  int state = 0;
  const int symbols = code.Encode(WordFor(f, q), re, im, &state, f.wordBits, f.tail);
  std::uniform_real_distribution<double> phase(0, 2 * kPi);
  const int count = static_cast<int>(f.bins.size());
  // Per bin: the point's angle and the left / right amplitude ratio.
  std::vector<double> angle(count), ratio(count, 1.0);
  for (int j = 0; j < count; ++j) {
    const int k = f.features ? j + 1 : j;  // the feature family's bin points are trellis symbols 1..8
    angle[j] = std::atan2(im[k], re[k]);
    const double radius = std::hypot(re[k], im[k]);
    if (f.gridAmplitudes) ratio[j] = j % 2 == 0 ? radius : 1 / radius;
  }
  if (f.features) {
    // Trellis symbols 0, 10 and 9 as pairs of features g (ratio 1 + g / 5):
    // (g0 - g1, -(g0 + g1)), (g7 - g6, -(g6 + g7)) and (g2 - g5, g2 + g5),
    // the last turned by 45 degrees when g4 > g3.
    double g[8] = {};
    auto unit = [&](int k, double turn) {
      const double a = std::atan2(im[k], re[k]) - turn;
      return std::pair{0.9 * std::cos(a), 0.9 * std::sin(a)};
    };
    const auto [u0, v0] = unit(0, 0);
    g[0] = (u0 - v0) / 2;
    g[1] = (-u0 - v0) / 2;
    const auto [u10, v10] = unit(10, 0);
    g[7] = (u10 - v10) / 2;
    g[6] = (-u10 - v10) / 2;
    const bool turned = std::lround(std::atan2(im[9], re[9]) / (kPi / 4)) % 2 != 0;
    const auto [u9, v9] = unit(9, turned ? kPi / 4 : 0);
    g[2] = (u9 + v9) / 2;
    g[5] = (v9 - u9) / 2;
    g[4] = turned ? 0.2 : -0.2;
    g[3] = -g[4];
    for (int j = 0; j < count; ++j) ratio[j] = 1 + g[j] / 5;
  }
  // The reference tone's phase jumps by a quarter to three quarters of a
  // turn between symbols, so that each boundary shows.
  std::uniform_real_distribution<double> jump(kPi / 2, 3 * kPi / 2);
  *referencePhase += jump(random);
  std::vector<Tone> tones;
  for (int j = 0; j < std::min(symbols, count); ++j) {
    const int bin = f.bins[count - 1 - j];
    const double p = bin == f.referenceBin ? *referencePhase : phase(random);
    // The reference tone stands out so that its power peaks where the
    // correlator's window lies on one whole symbol. The louder channel
    // keeps the tone's amplitude, so the reference tone is never louder
    // than on the symbol the clock should find.
    const double amplitude = bin == f.referenceBin ? 0.12 : 0.02;
    const double left = ratio[j] >= 1 ? amplitude : amplitude * ratio[j];
    const double right = ratio[j] >= 1 ? amplitude / ratio[j] : amplitude;
    tones.push_back({bin * f.binWidth, left, right, p, p - angle[j]});
  }
  return tones;
}

// n samples read from the medium at signed speed, starting at medium sample
// start: the pilot left = cos, right = sin, plus each symbol's data tones.
void Generate(const Format& f, double start, double speed, int n, std::vector<float>& l, std::vector<float>& r) {
  auto code = f.code();
  std::mt19937 random(1234);
  l.assign(n, 0.0f);
  r.assign(n, 0.0f);
  long long cached = -1;
  double referencePhase = 0;
  std::vector<Tone> tones;
  for (int i = 0; i < n; ++i) {
    const double m = start + speed * i;  // medium sample
    const double t = m / kRate;
    const long long symbol = static_cast<long long>(std::floor(m / f.symbolLength));
    if (symbol != cached) {
      tones = SymbolTones(f, *code, static_cast<uint32_t>(symbol), random, &referencePhase);
      cached = symbol;
    }
    double left = 0.4 * std::cos(2 * kPi * f.pilot * t), right = 0.4 * std::sin(2 * kPi * f.pilot * t);
    for (const Tone& tone : tones) {
      left += tone.left * std::cos(2 * kPi * tone.frequency * t + tone.leftPhase);
      right += tone.right * std::cos(2 * kPi * tone.frequency * t + tone.rightPhase);
    }
    l[i] = static_cast<float>(left);
    r[i] = static_cast<float>(right);
  }
}

struct Measured {
  int positions = 0;    // results with a position
  int expected = 0;     // symbols played after the settling time
  double meanError = 0, worstError = 0;
  double lastPosition = -1, lastTruth = 0;
};

// Decodes in 512-sample calls and compares each reported position with the
// medium position at the end of its 32-sample result, less the handle's
// delay (positions line up with the speeds, which describe the middle of
// the carrier's analysis window).
Measured Decode(int mode, double speed) {
  const Format f = MakeFormat(mode);
  const double start = 5000.0 * f.symbolLength;
  const int n = static_cast<int>(3 * kRate);
  std::vector<float> l, r;
  Generate(f, start, speed, n, l, r);
  TimecodeHandle* h = timecodeCreate(4096, kRate);
  timecodeSetMode(h, mode);
  Measured m;
  double sum = 0;
  const int settle = static_cast<int>(0.5 * kRate);
  for (int at = 0; at < n; at += 512) {
    double s[18], lv[18], pos[18];
    int count = 18;
    timecodeProcess(h, &l[at], &r[at], 512, s, lv, pos, &count);
    for (int i = 0; i < count; ++i) {
      if (pos[i] < 0) continue;
      const double truth = (start + speed * (at + 32 * (i + 1) - f.delay)) / f.symbolLength;
      const double error = pos[i] - truth;
      if (at >= settle) {
        ++m.positions;
        sum += error;
        m.worstError = std::max(m.worstError, std::abs(error));
      }
      m.lastPosition = pos[i];
      m.lastTruth = truth;
    }
  }
  m.expected = static_cast<int>((n - settle) * std::abs(speed) / f.symbolLength);
  m.meanError = m.positions ? sum / m.positions : 0;
  EXPECT_DOUBLE_EQ(timecodeGetPosition(h), m.lastPosition);
  EXPECT_GE(timecodeGetPositionQuality(h), 0.0);
  timecodeDestroy(h);
  return m;
}

class TimecodePositionTest : public ::testing::TestWithParam<int> {};

TEST_P(TimecodePositionTest, GeneratedSignalDecodesWithinHalfASymbol) {
  const int mode = GetParam();
  for (double speed : {0.8, 1.0, 1.25, -1.0}) {
    SCOPED_TRACE(speed);
    const Measured m = Decode(mode, speed);
    std::printf("mode %d speed %5.2f: %d positions of %d symbols, mean error %+.3f, worst %.3f symbols\n", mode,
                speed, m.positions, m.expected, m.meanError, m.worstError);
    // Modes 7 and 8 read three of their eleven trellis points from
    // amplitude ratios through a steep curve, so small level errors cost
    // them more symbols.
    EXPECT_GE(m.positions, m.expected * (mode >= 7 ? 65 : 85) / 100);
    // Within half a symbol: a position whose fraction came from a hop other
    // than the one read would be off by a multiple of an eighth up to one.
    EXPECT_LE(m.worstError, 0.5);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, TimecodePositionTest, ::testing::Range(0, 9));

// Runs mode over the whole input in 512-sample calls; returns every result.
struct Results {
  std::vector<double> speed, position;
};
Results RunHandle(TimecodeHandle* h, const std::vector<float>& l, const std::vector<float>& r) {
  Results run;
  for (size_t at = 0; at + 512 <= l.size(); at += 512) {
    double s[18], lv[18], pos[18];
    int count = 18;
    timecodeProcess(h, &l[at], &r[at], 512, s, lv, pos, &count);
    run.speed.insert(run.speed.end(), s, s + count);
    run.position.insert(run.position.end(), pos, pos + count);
  }
  return run;
}

TEST(TimecodePositionFacadeTest, SwitchedOffGivesNoPositionsAndTheSameSpeeds) {
  const Format f = MakeFormat(3);
  std::vector<float> l, r;
  Generate(f, 5000.0 * f.symbolLength, 1.0, 44100, l, r);
  TimecodeHandle* on = timecodeCreate(4096, kRate);
  TimecodeHandle* off = timecodeCreate(4096, kRate);
  timecodeSetMode(on, 3);
  timecodeSetMode(off, 3);
  timecodeEnablePosition(off, false);
  EXPECT_FALSE(timecodeIsPositionEnabled(off));
  EXPECT_TRUE(timecodeIsPositionEnabled(on));
  const Results a = RunHandle(on, l, r), b = RunHandle(off, l, r);
  EXPECT_EQ(a.speed, b.speed);
  EXPECT_GT(std::count_if(a.position.begin(), a.position.end(), [](double p) { return p >= 0; }), 50);
  EXPECT_TRUE(std::all_of(b.position.begin(), b.position.end(), [](double p) { return p == -1.0; }));
  EXPECT_GT(timecodeGetPosition(on), 5000.0);
  EXPECT_EQ(timecodeGetPosition(off), -1.0);
  EXPECT_EQ(timecodeGetPositionQuality(off), -1.0);
  // No room: nothing written, nothing decoded.
  const double before = timecodeGetPosition(on);
  double s = 7, lv = 7, pos = 7;
  int count = 0;
  timecodeProcess(on, l.data(), r.data(), 512, &s, &lv, &pos, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(pos, 7.0);
  EXPECT_EQ(timecodeGetPosition(on), before);
  timecodeDestroy(on);
  timecodeDestroy(off);
}

TEST(TimecodePositionFacadeTest, NoiseInTheDataTonesGivesNoPositionAndTheQualityCapInMode5) {
  // The pilot alone with noise: speeds are fine, no word decodes.
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 0.05);
  for (int mode : {3, 5}) {
    SCOPED_TRACE(mode);
    const Format f = MakeFormat(mode);
    std::vector<float> l(2 * 44100), r(2 * 44100);
    for (size_t i = 0; i < l.size(); ++i) {
      const double t = i / kRate;
      l[i] = static_cast<float>(0.4 * std::cos(2 * kPi * f.pilot * t) + noise(random));
      r[i] = static_cast<float>(0.4 * std::sin(2 * kPi * f.pilot * t) + noise(random));
    }
    TimecodeHandle* h = timecodeCreate(4096, kRate);
    timecodeSetMode(h, mode);
    const Results run = RunHandle(h, l, r);
    EXPECT_NEAR(run.speed.back(), 1.0, 0.01);
    EXPECT_TRUE(std::all_of(run.position.begin(), run.position.end(), [](double p) { return p == -1.0; }));
    if (mode == 5)
      EXPECT_EQ(timecodeGetPositionQuality(h), 2.49);
    else
      EXPECT_GT(timecodeGetPositionQuality(h), 2.49);
    timecodeDestroy(h);
  }
}

TEST(TimecodePositionFacadeTest, SpeedOutsideTheRangeGivesNoPositions) {
  // Mode 5 accepts 0.4 to 2.0: at 0.3 the decoder stays reset.
  const Format f = MakeFormat(5);
  std::vector<float> l, r;
  Generate(f, 5000.0 * f.symbolLength, 0.3, 44100, l, r);
  TimecodeHandle* h = timecodeCreate(4096, kRate);
  timecodeSetMode(h, 5);
  const Results run = RunHandle(h, l, r);
  EXPECT_NEAR(run.speed.back(), 0.3, 0.01);
  EXPECT_TRUE(std::all_of(run.position.begin(), run.position.end(), [](double p) { return p == -1.0; }));
  EXPECT_EQ(timecodeGetPosition(h), -1.0);
  timecodeDestroy(h);
}

}  // namespace

namespace {

TEST(TimecodePositionFacadeTest, ReversingOnTheWayResumesWithFallingPositions) {
  // One second forward, then back over the same stretch of medium.
  const Format f = MakeFormat(3);
  const double start = 5000.0 * f.symbolLength;
  const int half = 44100;
  std::vector<float> l, r, l2, r2;
  Generate(f, start, 1.0, half, l, r);
  Generate(f, start + half, -1.0, half, l2, r2);
  l.insert(l.end(), l2.begin(), l2.end());
  r.insert(r.end(), r2.begin(), r2.end());
  auto truth = [&](double sample) {  // medium position in symbols at input sample
    return (sample < half ? start + sample : start + 2.0 * half - sample) / f.symbolLength;
  };
  TimecodeHandle* h = timecodeCreate(4096, kRate);
  timecodeSetMode(h, 3);
  const Results run = RunHandle(h, l, r);
  int before = 0, after = 0;
  double previous = 1e9;
  for (size_t i = 0; i < run.position.size(); ++i) {
    if (run.position[i] < 0) continue;
    const double now = 32.0 * (i + 1) - f.delay;
    EXPECT_NEAR(run.position[i], truth(now), 0.5) << i;
    if (now < half) {
      ++before;
    } else {
      ++after;
      EXPECT_LT(run.position[i], previous);
      previous = run.position[i];
    }
  }
  // A second each way is 86 symbols; the turn costs the carrier's settling
  // and two symbol-clock periods.
  EXPECT_GT(before, 60);
  EXPECT_GT(after, 60);
  timecodeDestroy(h);
}

}  // namespace

namespace {

// The position decoder alone, set up as in mode 0, fed with given speeds.
class TimecodeSymbolTimingTest : public ::testing::Test {
 protected:
  TimecodeSymbolTimingTest() {
    FDecoder = Make();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    for (float& x : FLeft) x = noise(random);
    for (float& x : FRight) x = noise(random);
  }
  static std::unique_ptr<TimecodePositionDecoder> Make() {
    std::vector<float> window(256, 1.0f), kernel(128, 0.01f);
    const int bins[10] = {17, 20, 23, 26, 29, 32, 35, 38, 41, 44};
    return std::make_unique<TimecodePositionDecoder>(512, window.data(), kernel.data(), kernel.data(), 768, 0.25,
                                                     2.5, 8, 3, 3, 17, 8, 10, bins, kRate);
  }
  // Decodes n samples (a multiple of 32) at one speed; returns the symbols demodulated.
  int Feed(int n, double speed, int spread = 0) { return Feed(*FDecoder, n, speed, spread); }
  int Feed(TimecodePositionDecoder& decoder, int n, double speed, int spread = 0) {
    std::vector<double> speeds(n / 32 + 1, speed);
    std::vector<int> spreads(speeds.size(), spread);
    int symbols = -1, entries = 0;
    EXPECT_EQ(decoder.Decode(FLeft, FRight, n, speeds.data(), spreads.data(), static_cast<int>(speeds.size()), 32, 32,
                             FRe, FIm, &symbols, FCodes, FErrors, FPositions, &entries, kRate),
              0);
    EXPECT_EQ(entries, n / 32);
    return symbols;
  }
  static std::vector<float> Delay(const TimecodePositionDecoder& decoder) {
    std::vector<float> left(decoder.DelayLength()), right(left.size());
    decoder.ReadDelay(left.data(), right.data());
    left.insert(left.end(), right.begin(), right.end());
    return left;
  }
  std::unique_ptr<TimecodePositionDecoder> FDecoder;
  float FLeft[2048], FRight[2048];
  double FRe[64 * 11], FIm[64 * 11], FErrors[256], FPositions[256];
  int FCodes[256];
};

TEST_F(TimecodeSymbolTimingTest, FirstSymbolAtTheEndOfTheSecondClockPeriod) {
  // Two periods of eight hops of 16 correlator samples: 1,024 input samples.
  EXPECT_EQ(Feed(512 - 32, 1.0), 0);
  EXPECT_EQ(FDecoder->DirectionState(), 1);
  EXPECT_EQ(Feed(512, 1.0), 0);  // the first period only settles the timing
  EXPECT_EQ(FDecoder->DirectionState(), 2);
  EXPECT_EQ(Feed(32, 1.0), 1);
  EXPECT_EQ(FDecoder->DirectionState(), 3);
  EXPECT_EQ(Feed(512, 1.0), 1);  // then one per period
}

TEST_F(TimecodeSymbolTimingTest, ReverseOutOfRangeAndUnsteadyCarrierRestartTheTiming) {
  Feed(1024, 1.0);
  EXPECT_EQ(FDecoder->DirectionState(), 3);
  EXPECT_EQ(Feed(32, -1.0), 0);
  EXPECT_EQ(FDecoder->DirectionState(), -1);
  EXPECT_EQ(Feed(1024, -1.0), 1);
  EXPECT_EQ(FDecoder->DirectionState(), -3);
  EXPECT_EQ(Feed(64, 0.2), 0);  // below 0.25: reset, no positions
  EXPECT_EQ(FDecoder->DirectionState(), 0);
  EXPECT_TRUE(std::all_of(FPositions, FPositions + 2, [](double p) { return p == -1.0; }));
  EXPECT_EQ(FCodes[0], TimecodePositionDecoder::kNoCode);
  EXPECT_EQ(FErrors[0], TimecodePositionDecoder::kNoError);
  Feed(1024, 1.0);
  EXPECT_EQ(FDecoder->DirectionState(), 3);
  EXPECT_EQ(Feed(32, 1.0, 3), 0);  // spread above the limit of 2
  EXPECT_EQ(FDecoder->DirectionState(), 0);
  // Too few speed values for the samples: nothing is written.
  int symbols = -1, entries = -1;
  const double speed = 1.0;
  const int spread = 0;
  FPositions[0] = 42;
  EXPECT_EQ(FDecoder->Decode(FLeft, FRight, 64, &speed, &spread, 1, 32, 32, FRe, FIm, &symbols, FCodes, FErrors,
                             FPositions, &entries, kRate),
            -1);
  EXPECT_EQ(FPositions[0], 42);
  EXPECT_EQ(entries, -1);
}

// The resampler's, the decimators' and the delay line's state read out of
// one decoder and written into a fresh one: the same input then leaves the
// same delay line in both (a fresh one without it, another).
TEST_F(TimecodeSymbolTimingTest, SavedTimingStateRestoredFillsTheDelayLineAlike) {
  Feed(1024 + 96, 0.93);  // a speed that leaves the resampler between samples
  auto restored = Make();
  float pair[2];
  EXPECT_EQ(FDecoder->GetResamplerLeftState(pair, 1), -1);
  ASSERT_EQ(FDecoder->GetResamplerLeftState(pair, 2), 2);
  EXPECT_EQ(restored->SetResamplerLeftState(pair, 2), 2);
  ASSERT_EQ(FDecoder->GetResamplerRightState(pair, 2), 2);
  EXPECT_EQ(restored->SetResamplerRightState(pair, 2), 2);
  EXPECT_GT(FDecoder->ResamplerPhase(), 0.0);
  restored->SetResamplerPhase(FDecoder->ResamplerPhase());
  ASSERT_EQ(FDecoder->DecimatorStateSize(), 2 * (5 + 1));
  std::vector<double> left(FDecoder->DecimatorStateSize()), right(left.size());
  FDecoder->GetDecimatorState(left.data(), right.data());
  restored->SetDecimatorState(left.data(), right.data());
  ASSERT_EQ(FDecoder->DelayLength(), (8 + 8) * 256);
  std::vector<float> delayLeft(FDecoder->DelayLength()), delayRight(delayLeft.size());
  FDecoder->ReadDelay(delayLeft.data(), delayRight.data());
  restored->LoadDelay(delayLeft.data(), delayRight.data());
  EXPECT_EQ(Delay(*restored), Delay(*FDecoder));

  auto fresh = Make();
  for (TimecodePositionDecoder* d : {FDecoder.get(), restored.get(), fresh.get()}) Feed(*d, 512, 0.93);
  EXPECT_EQ(Delay(*restored), Delay(*FDecoder));
  EXPECT_NE(Delay(*fresh), Delay(*FDecoder));
}

// The kernels are the ones given; a left symbol clock given seven of its
// eight hops completes its period on the next hop.
TEST_F(TimecodeSymbolTimingTest, KernelsAndTheLeftClockAreTheOnesGiven) {
  float cosKernel[128], sinKernel[128];
  FDecoder->GetKernels(cosKernel, sinKernel);
  EXPECT_TRUE(std::all_of(cosKernel, cosKernel + 128, [](float k) { return k == 0.01f; }));
  std::vector<float> ramp(128), down(128);
  for (int t = 0; t < 128; ++t) {
    ramp[t] = t * 0.001f;
    down[t] = -t * 0.002f;
  }
  FDecoder->SetKernels(ramp.data(), down.data());
  FDecoder->GetKernels(cosKernel, sinKernel);
  EXPECT_TRUE(std::equal(ramp.begin(), ramp.end(), cosKernel));
  EXPECT_TRUE(std::equal(down.begin(), down.end(), sinKernel));

  ASSERT_EQ(FDecoder->ClockPeriod(), 8);
  Feed(512 - 32, 1.0);  // seven hops of the eight
  double values[8];
  int fill = -1;
  FDecoder->GetLeftClockState(values, &fill);
  EXPECT_EQ(fill, 7);
  EXPECT_TRUE(std::all_of(values, values + 7, [](double v) { return v > 0.0; }));
  auto restored = Make(), fresh = Make();
  restored->SetLeftClockState(values, fill);
  Feed(*restored, 64, 1.0);  // one hop
  Feed(*fresh, 64, 1.0);
  EXPECT_EQ(restored->DirectionState(), 2);  // a period completed
  EXPECT_EQ(fresh->DirectionState(), 1);
}

}  // namespace
