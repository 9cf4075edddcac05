// The timecode decoders' building blocks against plain references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <deque>
#include <numbers>
#include <random>
#include <vector>

#include "timecode/TimecodeArctan.h"
#include "timecode/TimecodeDelayLine.h"
#include "timecode/TimecodeFft.h"
#include "timecode/TimecodeHalfbandDecimator.h"
#include "timecode/TimecodeHannWindow.h"
#include "timecode/TimecodeMedians.h"
#include "timecode/TimecodeShelfFilter.h"

namespace {

constexpr int kN = TimecodeFft::kSize;
using Cd = std::complex<double>;

// The unscaled sum of the definition, in double precision; sign -1 is the forward transform. It
// takes n * n steps, so it serves only as a reference.
std::vector<Cd> NaiveDft(const std::vector<Cd>& x, int sign) {
  std::vector<Cd> out(x.size());
  const int n = static_cast<int>(x.size());
  for (int k = 0; k < n; ++k)
    for (int t = 0; t < n; ++t) out[k] += x[t] * std::polar(1.0, sign * 2 * std::numbers::pi * k * t / n);
  return out;
}

// A fixed seed gives the same signal on each run, so a failure can be repeated.
std::vector<TimecodeComplex> RandomSignal(uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<TimecodeComplex> x(kN);
  for (auto& v : x) v = {d(gen), d(gen)};
  return x;
}

std::vector<Cd> ToDouble(const std::vector<TimecodeComplex>& x) {
  std::vector<Cd> out;
  for (auto v : x) out.emplace_back(v.re, v.im);
  return out;
}

// Largest difference, relative to the largest reference magnitude.
double RelativeError(const TimecodeComplex* got, const std::vector<Cd>& want, int n) {
  // Only the first n values are compared, so the reference may be longer than the result. The
  // reference must not be all zeros, since its peak is the divisor.
  double err = 0, peak = 0;
  for (int k = 0; k < n; ++k) {
    err = std::max(err, std::abs(Cd(got[k].re, got[k].im) - want[k]));
    peak = std::max(peak, std::abs(want[k]));
  }
  return err / peak;
}

TEST(TimecodeFftTest, TransformsMatchTheNaiveDft) {
  const TimecodeFft fft;
  const std::vector<TimecodeComplex> input = RandomSignal(7);

  std::vector<TimecodeComplex> x = input;
  fft.Forward(x.data());
  const std::vector<Cd> spectrum = NaiveDft(ToDouble(input), -1);
  EXPECT_LT(RelativeError(x.data(), spectrum, kN), 1e-6);

  // x still holds the spectrum here. Comparing with the input itself, without a factor, requires
  // the forward and inverse pair to have a total gain of 1.
  fft.Inverse(x.data());
  std::vector<Cd> back = ToDouble(input);
  EXPECT_LT(RelativeError(x.data(), back, kN), 1e-6);

  // Two real sequences at once: A in the real parts, B in the imaginary.
  std::vector<Cd> a, b;
  for (auto v : input) {
    a.emplace_back(v.re, 0);
    b.emplace_back(v.im, 0);
  }
  // The transform gets a copy because the input is needed again below. Both results are full
  // spectra of kN bins.
  std::vector<TimecodeComplex> z = input, outA(kN), outB(kN);
  fft.TwoReal(z.data(), outA.data(), outB.data());
  EXPECT_LT(RelativeError(outA.data(), NaiveDft(a, -1), kN), 1e-6);
  EXPECT_LT(RelativeError(outB.data(), NaiveDft(b, -1), kN), 1e-6);

  // Real input packed as N/2 complex slots, X[N/2] beside X[0].
  std::vector<float> real(kN);
  for (int i = 0; i < kN; ++i) real[i] = input[i].re;
  fft.RealForward(real.data());
  const std::vector<Cd> wantA = NaiveDft(a, -1);
  // Bins 0 and N/2 of a real signal have no imaginary part, which is why the two can share the
  // first slot.
  EXPECT_NEAR(real[0], wantA[0].real(), 1e-4);
  EXPECT_NEAR(real[1], wantA[kN / 2].real(), 1e-4);
  std::vector<TimecodeComplex> packed(kN / 2);
  for (int k = 1; k < kN / 2; ++k) packed[k] = {real[2 * k], real[2 * k + 1]};
  // Slot 0 holds two separate bins, both checked above, so the reference value is put in its place
  // and adds no error to the comparison.
  packed[0] = {static_cast<float>(wantA[0].real()), 0};
  EXPECT_LT(RelativeError(packed.data(), wantA, kN / 2), 1e-6);
}

TEST(TimecodeFftTest, ForwardToneIsOneBinWithTheSignOfItsRotation) {
  const TimecodeFft fft;
  std::vector<TimecodeComplex> impulse(kN), tone(kN);
  impulse[0] = {1, 0};
  for (int n = 0; n < kN; ++n) {
    const double phase = 2 * std::numbers::pi * 3 * n / kN;
    tone[n] = {static_cast<float>(std::cos(phase)), static_cast<float>(std::sin(phase))};  // left cos, right sin
  }
  fft.Forward(impulse.data());
  fft.Forward(tone.data());
  for (int k = 0; k < kN; ++k) {
    EXPECT_NEAR(impulse[k].re, 1.0, 1e-6);
    EXPECT_NEAR(impulse[k].im, 0.0, 1e-6);
    // The tone makes three turns in the window, so all its energy falls in bin 3, with magnitude
    // kN as the forward transform does not scale. Turning the other way it would land in bin kN -
    // 3.
    EXPECT_NEAR(std::hypot(tone[k].re, tone[k].im), k == 3 ? kN : 0.0, 1e-3) << k;
  }
}

TEST(TimecodeHannWindowTest, PeriodicHannOfBothLengths) {
  for (int n : {256, 128}) {
    const TimecodeHannWindow w(n);
    ASSERT_EQ(w.Length(), n);
    // Periodic means the cosine is divided by n and not n - 1: the peak of 1 sits exactly at n /
    // 2, and the closing zero is left out.
    EXPECT_EQ(w.Values()[0], 0.0f);
    EXPECT_EQ(w.Values()[n / 2], 1.0f);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(w.Values()[i], 0.5 * (1 - std::cos(2 * std::numbers::pi * i / n)), 1e-7);
    EXPECT_EQ(TimecodeHannWindow(n).Values(), w.Values());  // one shared table
  }
}

TEST(TimecodeDelayLineTest, DelaysByItsLengthAcrossCalls) {
  TimecodeDelayLine line(128);
  std::vector<float> inL(1000), inR(1000), outL(1000), outR(1000);
  for (int i = 0; i < 1000; ++i) {
    // Values start at 1 so that no sample can pass for the zeros the line starts with; the right
    // side is negated to reveal swapped channels.
    inL[i] = i + 1.0f;
    inR[i] = -(i + 1.0f);
  }
  // Blocks of 100 are shorter than the delay, so each sample must survive between calls: the first
  // one goes in with the first call and comes out at index 128, in the second.
  for (int at = 0; at < 1000; at += 100) line.Process(&inL[at], &inR[at], &outL[at], &outR[at], 100);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(outL[i], i < 128 ? 0.0f : inL[i - 128]) << i;
    ASSERT_EQ(outR[i], i < 128 ? 0.0f : inR[i - 128]) << i;
  }
  // Reading from the write index gives the oldest stored sample first.
  float l[4], r[4];
  EXPECT_EQ(line.Read(l, r, 4, 0), 4);
  // After 1000 samples the line holds numbers 872 to 999, so the oldest is inL[872], which is 873.
  EXPECT_EQ(l[0], inL[1000 - 128]);
  // A load of the wrong size changes nothing.
  const std::vector<float> other(127, 5.0f);
  EXPECT_EQ(line.Load(other.data(), other.data(), 127), -1);
  line.Read(l, r, 4, 0);
  EXPECT_EQ(l[0], inL[1000 - 128]);
}

// Runs a cosine of amplitude 1 through one stage, in place, and returns the output's amplitude as
// the root of twice its mean square. The first 1000 outputs are left out while the filter settles.
double DecimatedAmplitude(double frequency) {
  TimecodeHalfbandDecimator dec(1);
  constexpr int kIn = 8192;
  std::vector<float> l(kIn), r(kIn);
  for (int i = 0; i < kIn; ++i) l[i] = r[i] = static_cast<float>(std::cos(2 * std::numbers::pi * frequency * i / 44100));
  int produced = 0;
  dec.Process(l.data(), r.data(), l.data(), r.data(), kIn, &produced);
  EXPECT_EQ(produced, kIn / 2);
  double power = 0;
  for (int i = 1000; i < produced; ++i) power += l[i] * l[i];
  EXPECT_EQ(l[produced - 1], r[produced - 1]);
  return std::sqrt(2 * power / (produced - 1000));
}

// At 11025 Hz the output sits at half its new rate of 22050 Hz and alternates between two values
// of equal size a. The measure then gives a times the root of 2, so 0.70 to 0.715 means a gain
// near 0.5.
TEST(TimecodeHalfbandDecimatorTest, HalfBandResponse) {
  struct Case {
    double frequency, low, high;
  } cases[] = {{200, 0.99, 1.01}, {1000, 0.99, 1.01}, {8000, 0.99, 1.01}, {11025, 0.70, 0.715},
               {13000, 0, 0.03},  {16000, 0, 0.03},   {20000, 0, 0.03}};
  for (const Case& c : cases) {
    const double a = DecimatedAmplitude(c.frequency);
    EXPECT_GE(a, c.low) << c.frequency;
    EXPECT_LE(a, c.high) << c.frequency;
  }
}

TEST(TimecodeHalfbandDecimatorTest, PhaseCarriesAcrossCallsAndStagesAreBounded) {
  TimecodeHalfbandDecimator dec(1);
  std::vector<float> l(64, 0.5f), r(64, 0.5f);
  int produced = 0;
  dec.Process(l.data(), r.data(), l.data(), r.data(), 64, &produced);
  EXPECT_EQ(produced, 32);
  // Every second sample produces: of these three only the middle one does, and the phase of 1
  // makes the next sample a producing one.
  dec.Process(l.data(), r.data(), l.data(), r.data(), 3, &produced);
  EXPECT_EQ(produced, 1);
  EXPECT_EQ(dec.Phase(), 1);
  dec.Process(l.data(), r.data(), l.data(), r.data(), 1, &produced);
  EXPECT_EQ(produced, 1);  // the odd count left the next sample producing

  dec.SetStages(2);
  // Two stages are more than the decimator was built for, and the request leaves the count at 1.
  EXPECT_EQ(dec.Stages(), 1);
  dec.SetStages(0);
  l.assign(5, 0.25f);
  // With no stages all five samples pass at the full rate. The left input's 0.25 must arrive in r,
  // which is also the right input and both outputs.
  dec.Process(l.data(), r.data(), r.data(), r.data(), 5, &produced);
  EXPECT_EQ(produced, 5);
  EXPECT_EQ(r[4], 0.25f);
}

// Measures over the second half of one second, after the filter has settled. For the frequencies
// used here that half second holds a whole number of half cycles, 5 of them at 5 Hz, so the mean
// square is not biased by a cut cycle.
double ShelfAmplitude(float gain, double frequency) {
  TimecodeShelfFilter f(false);
  f.SetCutoff(100, 44100);
  f.SetGain(gain);
  constexpr int kLen = 44100;
  std::vector<float> x(kLen);
  for (int i = 0; i < kLen; ++i) x[i] = static_cast<float>(std::cos(2 * std::numbers::pi * frequency * i / 44100));
  f.Process(x.data(), x.data(), kLen);
  double power = 0;
  for (int i = kLen / 2; i < kLen; ++i) power += x[i] * x[i];
  return std::sqrt(2 * power / (kLen / 2));
}

TEST(TimecodeShelfFilterTest, GainScalesTheBandBelowTheCutoff) {
  // Without SetCutoff or SetGain the filter must pass its input unchanged.
  TimecodeShelfFilter unity(false);
  std::vector<float> x = {0.3f, -1.0f, 0.7f, 0.01f, 0.0f, 1.0f};
  std::vector<float> y(x.size());
  unity.Process(x.data(), y.data(), static_cast<int>(x.size()));
  for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(y[i], x[i], 1e-6);

  // A first-order shelf, (g + jr) / (1 + jr) with r the warped frequency
  // over the warped cutoff.
  for (double f : {5.0, 30.0, 100.0, 400.0, 5000.0}) {
    // The tangents are the frequency warping of the bilinear transform. At the cutoff r is 1, and
    // with g near 0 the expected amplitude is about 0.707; at 5 Hz it is about 0.05.
    const double r = std::tan(std::numbers::pi * f / 44100) / std::tan(std::numbers::pi * 100 / 44100);
    const double g = 0.0001;
    EXPECT_NEAR(ShelfAmplitude(0.0001f, f), std::sqrt((g * g + r * r) / (1 + r * r)), 0.002) << f;
  }
}

// Feeds the filter one value at a time and compares each result with a freshly sorted window. The
// filter must be new, because the reference window starts as N zeros.
template <class T, int N>
void ExpectMatchesSortedWindow(TimecodeMedianOf<T, N>& filter, const std::vector<T>& values) {
  std::deque<T> window(N, T{});
  for (T v : values) {
    window.push_front(v);
    window.pop_back();
    std::vector<T> sorted(window.begin(), window.end());
    std::sort(sorted.begin(), sorted.end());
    T out, spread;
    filter.Process(&v, &out, &spread, 1);
    ASSERT_EQ(out, sorted[N / 2]);
    ASSERT_EQ(spread, sorted.back() - sorted.front());
  }
  T state[N];
  filter.GetState(state);
  // The filter's state must list the newest value first, the order push_front gives the window.
  EXPECT_TRUE(std::equal(state, state + N, window.begin()));
}

TEST(TimecodeMediansTest, MedianAndSpreadOfTheWindowStartingFromZeros) {
  TimecodeMedian5 five;
  const double given[] = {1, 9, 2, 8, 3};
  double out[5], spread[5];
  five.Process(given, out, spread, 5);
  // Sorted, the five values are 1, 2, 3, 8, 9: the middle is 3 and the spread is 9 - 1 = 8.
  EXPECT_EQ(out[4], 3);
  EXPECT_EQ(spread[4], 8);
  EXPECT_EQ(out[0], 0);  // zeros count until the window is full

  std::mt19937 gen(3);
  std::uniform_int_distribution<int> d(-130, 130);
  std::vector<double> doubles;
  std::vector<int32_t> ints;
  for (int i = 0; i < 300; ++i) {
    // Twenty random values alternate with twenty sevens, so the filters must also drop the right
    // one among equal values.
    ints.push_back(i % 40 < 20 ? d(gen) : 7);  // stretches of ties too
    doubles.push_back(ints.back() * 0.37);
  }
  TimecodeMedian3 m3;
  TimecodeMedian5 m5;
  TimecodeIntMedian3 i3;
  TimecodeIntMedian5 i5;
  ExpectMatchesSortedWindow(m3, doubles);
  ExpectMatchesSortedWindow(m5, doubles);
  ExpectMatchesSortedWindow(i3, ints);
  ExpectMatchesSortedWindow(i5, ints);
  // The count stops at the window's length, however many values went through; Reset empties the
  // window.
  EXPECT_EQ(i3.Count(), 3);
  i3.Reset();
  EXPECT_EQ(i3.Count(), 0);
  EXPECT_EQ(i3.Maximum(), 0);
}

TEST(TimecodeArctanTest, MatchesTheLibraryArctangent) {
  for (double x = -50; x <= 50; x += 0.01) ASSERT_NEAR(TimecodeArctan::Evaluate(x), std::atan(x), 2e-6) << x;
  // The argument lies far outside the range swept above, where the result must level off at a
  // quarter turn.
  EXPECT_NEAR(TimecodeArctan::Evaluate(1e9), std::numbers::pi / 2, 1e-6);
  EXPECT_EQ(TimecodeArctan::Evaluate(0), 0.0);
}

}  // namespace
