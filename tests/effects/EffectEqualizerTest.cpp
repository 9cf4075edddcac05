/*
 * Checks a three-band equaliser in two forms, one splitting with crossover filters and one working
 * on transformed blocks, against references computed from the same input. Where the filter form is
 * compared with free-standing band splitters, its output must equal the sum of their bands, each
 * times its gain. Both sides carry filter state, so the whole stream has to pass through both in
 * the same order. The transform form delays its input, so its output is compared with the input
 * shifted by the latency, or by energy alone.
 */
#include "effects/EffectEqualizerFFT.h"
#include "effects/EffectEqualizerIIR.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

#include "effects/LevelHelpers.h"
#include "effects/BandSplitter.h"
#include "support/BandPower.h"

namespace {

// Returns interleaved stereo noise that depends on the seed alone. Left and right take successive
// numbers of one sequence, so the channels differ and a mix-up between them would show.
std::vector<float> Noise(int frames, uint32_t seed, float scale = 0.8f) {
  std::vector<float> v(2 * static_cast<size_t>(frames));
  for (float& x : v) {
    seed = seed * 1664525u + 1013904223u;
    // The upper 24 bits run from 0 to 2^24 - 1; dividing by 2^23 and subtracting 1 maps them to -1
    // up to just under 1, before scaling.
    x = scale * (static_cast<float>(seed >> 8) / (1 << 23) - 1.0f);
  }
  return v;
}

// Both channels carry the same sine.
std::vector<float> Sine(int frames, double hz, float amplitude = 0.8f) {
  std::vector<float> v(2 * static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    v[2 * i] = v[2 * i + 1] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / 44100.0));
  return v;
}

// The three crossover bands of the same input, kept in step with an
// equaliser fed the same stream.
struct Bands {
  // Indexes 0, 1 and 2 are low, mid and high, one less than the equaliser's parameter index for
  // the same band. The splitters keep their state from one Run to the next, while band holds the
  // last Run only.
  BandSplitter splitters[3] = {BandSplitter(0), BandSplitter(1), BandSplitter(2)};
  std::vector<float> band[3];
  void Run(const std::vector<float>& in) {
    for (int b = 0; b < 3; ++b) {
      band[b].resize(in.size());
      // The splitter's length counts single values, both channels included, whereas the
      // equaliser's Process counts frames.
      splitters[b].Process(in.data(), band[b].data(), static_cast<int>(in.size()));
    }
  }
};

// Feeds the stream through the equaliser and the reference bands.
std::vector<float> RunIIR(CEffectEqualizerIIR& eq, Bands& bands, const std::vector<float>& in) {
  bands.Run(in);
  std::vector<float> out = in;
  eq.Process(out.data(), static_cast<int>(in.size() / 2), 0);
  return out;
}

std::unique_ptr<CEffectEqualizerIIR> ActiveIIR() {
  auto eq = std::make_unique<CEffectEqualizerIIR>(nullptr, nullptr);
  eq->Activate();
  return eq;
}

// Least-squares gain of one band, the other two at 0 dB.
double BandGain(const std::vector<float>& out, const Bands& bands, int band) {
  // Subtracting the other two bands leaves g times the wanted band, and the sum of rest x band
  // over the sum of band squared then gives g. This needs bands from the same Run as the output, a
  // finished glide, and a signal with energy in the wanted band, or the divisor nears zero.
  double num = 0, den = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    double rest = out[i];
    for (int b = 0; b < 3; ++b)
      if (b != band) rest -= bands.band[b][i];
    num += rest * bands.band[band][i];
    den += static_cast<double>(bands.band[band][i]) * bands.band[band][i];
  }
  return num / den;
}

}  // namespace

TEST(EffectEqualizerIIR, FadesInOverTheFirst110FramesThenSumsTheBands) {
  auto eq = ActiveIIR();
  EXPECT_EQ(eq->UsesDryWet(), 0);
  Bands bands;
  const std::vector<float> in = Noise(3000, 5);
  const std::vector<float> out = RunIIR(*eq, bands, in);
  double lastGain = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const float sum = bands.band[0][i] + bands.band[1][i] + bands.band[2][i];
    // 110 frames are 220 interleaved values, and the glide advances per value, not per frame.
    // Value 219 is its last step, where the expected gain is 2^(220/220) - 1 = 1.
    if (i >= 220) {
      ASSERT_FLOAT_EQ(out[i], sum) << "value " << i;
      continue;
    }
    // Dividing by a sum close to zero would magnify rounding errors beyond the tolerance.
    if (std::fabs(sum) < 0.05f) continue;
    const double gain = out[i] / sum;  // all three bands glide together
    // Gain + 1 grows by a constant factor from 1 to 2, so the gain itself goes from 0 to 1. At
    // value 109 it is 2^0.5 - 1, about 0.414.
    const double want = std::pow(2.0, (i + 1) / 220.0) - 1.0;
    EXPECT_NEAR(gain, want, 1e-4) << "value " << i;
    EXPECT_GT(gain, lastGain) << "value " << i;
    lastGain = gain;
  }
  // Guards against a loop that skipped the end of the glide: 0.9 is passed only from value 203 on.
  EXPECT_GT(lastGain, 0.9);
}

TEST(EffectEqualizerIIR, GainChangesGlideOver220Values) {
  auto eq = ActiveIIR();
  Bands bands;
  RunIIR(*eq, bands, Noise(1000, 6));  // past the fade-in
  eq->SetParameter(1, 6);
  const std::vector<float> in = Sine(400, 60.0);
  const std::vector<float> out = RunIIR(*eq, bands, in);
  const double target = std::pow(10.0, 6.0 / 20.0);
  int checked = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double low = bands.band[0][i];
    if (std::fabs(low) < 0.2) continue;
    const double gain = (out[i] - bands.band[1][i] - bands.band[2][i]) / low;
    // The same law as the fade-in, with gain + 1 going from 2 to target + 1. For 6 dB the target
    // is about 1.995, and halfway, at value 109, the gain is about 1.448.
    const double want = i >= 219 ? target : 2.0 * std::pow((target + 1) / 2.0, (i + 1) / 220.0) - 1.0;
    EXPECT_NEAR(gain, want, 1e-4) << "value " << i;
    ++checked;
  }
  // Of 800 values, those near the sine's zero crossings are skipped; the count proves that enough
  // were compared.
  EXPECT_GT(checked, 300);
}

TEST(EffectEqualizerIIR, KillsBelowMinus34AndIgnoresOtherIndexes) {
  // The pair -34 and -35 pins the edge: -34 dB is still an ordinary gain of about 0.02, while -35
  // drops to 1e-5, the same as -200.
  const struct {
    int index, value;
    double gain;
  } cases[] = {{2, -35, 1e-5}, {2, -34, std::pow(10.0, -34 / 20.0)}, {2, -200, 1e-5}, {2, 12, std::pow(10.0, 0.6)},
               {1, -35, 1e-5}, {3, -35, 1e-5},  {3, -6, std::pow(10.0, -0.3)}};
  // One tone well inside each band, picked by parameter index - 1, so that BandGain has a strong
  // signal to measure.
  const double toneHz[3] = {60.0, 1000.0, 15000.0};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "SetParameter(" << c.index << ", " << c.value << ")");
    auto eq = ActiveIIR();
    Bands bands;
    RunIIR(*eq, bands, Noise(1000, 8));
    eq->SetParameter(c.index, c.value);
    const std::vector<float> tone = Sine(4000, toneHz[c.index - 1]);
    // The tone is cut in two but stays continuous, so the filters see no jump at the point where
    // measuring begins.
    RunIIR(*eq, bands, std::vector<float>(tone.begin(), tone.begin() + 1000));  // the glide
    const std::vector<float> out = RunIIR(*eq, bands, std::vector<float>(tone.begin() + 1000, tone.end()));
    EXPECT_NEAR(BandGain(out, bands, c.index - 1), c.gain, c.gain * 0.02);
  }

  // Indexes outside 1..3 change nothing.
  auto touched = ActiveIIR(), untouched = ActiveIIR();
  for (int index : {0, 4, -1, 100}) touched->SetParameter(index, 6);
  const std::vector<float> in = Noise(2000, 9);
  std::vector<float> a = in, b = in;
  touched->Process(a.data(), 2000, 0);
  untouched->Process(b.data(), 2000, 0);
  EXPECT_EQ(a, b);
}

// A stopped deck feeds the equaliser silence (the channel's denormal guard
// only) in device-sized calls: its output stays that of the bands all the
// way, the ringing after the sound included, a gain change made during the
// silence glides as it would with sound, and the sound after it comes out
// as if the filters had run throughout.
TEST(EffectEqualizerIIR, SilenceBetweenSoundsChangesNothing) {
  // kChangeAt is frame 26460, exactly 60 calls of 441. It has to be a multiple of kCall, or the
  // comparison in the loop below would never match and the gain would stay at 0 dB.
  constexpr int kCall = 441, kSound = 4410, kSilence = 44100, kChangeAt = kSound + kSilence / 2;
  constexpr float kGuard = 1e-25f;
  std::vector<float> in = Noise(kSound, 11);
  in.resize(2 * static_cast<size_t>(kSound + kSilence), kGuard);
  const std::vector<float> after = Noise(kSound, 12);
  in.insert(in.end(), after.begin(), after.end());
  const int frames = static_cast<int>(in.size() / 2);

  auto eq = ActiveIIR();
  Bands bands;
  // The reference takes the stream in one call, while the equaliser gets it in 120 calls.
  bands.Run(in);
  std::vector<float> out = in;
  for (int done = 0; done < frames; done += kCall) {
    if (done == kChangeAt) eq->SetParameter(1, 6);
    eq->Process(out.data() + 2 * done, std::min(kCall, frames - done), 0);
  }
  const double low = std::pow(10.0, 6.0 / 20.0);
  for (int i = 2 * 220; i < 2 * frames; ++i) {
    // The expected gain may jump here without modelling the glide: half a second into the silence
    // the low band is too small for the difference to reach 1e-6, and the glide is over long
    // before the sound returns.
    const double gain = i < 2 * kChangeAt ? 1.0 : low;
    const double want = gain * bands.band[0][i] + bands.band[1][i] + bands.band[2][i];
    ASSERT_NEAR(out[i], want, 1e-6) << "value " << i;
  }
}

// At 0 dB on every band the equaliser is transparent: noise comes out with
// the same level in every third-octave band from 20 Hz to 20 kHz.
TEST(EffectEqualizerIIR, NeutralIsFlatFrom20HzTo20kHz) {
  auto eq = ActiveIIR();
  // The first 4410 frames carry the fade-in and are left out of the measurement.
  constexpr int kWarm = 4410, kFrames = 1 << 18;
  std::vector<float> io = Noise(kWarm + kFrames, 10);
  const std::vector<float> in = io;
  for (int done = 0; done < kWarm + kFrames; done += kEffectMaxFrames)
    eq->Process(io.data() + 2 * done, std::min(kEffectMaxFrames, kWarm + kFrames - done), 0);
  std::vector<float> x(kFrames), y(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    // Only the left channel is measured.
    x[i] = in[2 * (kWarm + i)];
    y[i] = io[2 * (kWarm + i)];
  }
  const std::vector<double> edges = hmtest::ThirdOctaveEdges(20.0, 20000.0);
  const std::vector<double> px = hmtest::BandPowers(x, 44100.0, edges), py = hmtest::BandPowers(y, 44100.0, edges);
  double worst = 0;
  for (std::size_t b = 0; b < px.size(); ++b) {
    const double db = 10 * std::log10(py[b] / px[b]);
    // The limit of 0.1 dB allows a power ratio of about 0.977 to 1.023.
    EXPECT_NEAR(db, 0.0, 0.1) << edges[b] << " Hz";
    worst = std::max(worst, std::fabs(db));
  }
  std::printf("neutral equaliser: largest band deviation %.3f dB\n", worst);
}

namespace {

// Feeds the stream in calls of the given sizes (cycled) and returns the output.
std::vector<float> RunFFT(CEffectEqualizerFFT& eq, const std::vector<float>& in, const std::vector<int>& sizes) {
  std::vector<float> out = in;
  const int frames = static_cast<int>(in.size() / 2);
  // The sizes must be non-empty and positive, since a list of zeros would never advance done. The
  // last call is shortened to what remains.
  for (int done = 0, k = 0; done < frames; ++k) {
    const int n = std::min(sizes[k % sizes.size()], frames - done);
    eq.Process(out.data() + 2 * done, n, 0);
    done += n;
  }
  return out;
}

// Expects silence for the latency, counted from frame `from`, and after it the input shifted by
// the same latency. The silent part also catches leftovers of an earlier stream.
void ExpectDelayedIdentity(const std::vector<float>& in, const std::vector<float>& out, int from = 0) {
  constexpr int kDelay = CEffectEqualizerFFT::kLatencyFrames;
  for (size_t i = 2 * from; i < out.size(); ++i) {
    const size_t t = i - 2 * from;
    if (t < 2 * kDelay) {
      ASSERT_LT(std::fabs(out[i]), 1e-6f) << "value " << i;  // silence, up to transform rounding
      continue;
    }
    // The two overlapping Hann windows add up to 0.9969 .. 1.0.
    const float x = in[i - 2 * kDelay];
    // The centre 0.9985 with a relative tolerance of 0.0016 covers the range 0.9969 to 1.0001; the
    // fixed 2e-6 takes over for samples near zero.
    ASSERT_NEAR(out[i], x * 0.9985f, 0.0016f * std::fabs(x) + 2e-6f) << "value " << i;
  }
}

}  // namespace

TEST(EffectEqualizerFFT, AtZeroDbReturnsTheInputDelayedForAnyCallSize) {
  const std::vector<float> in = Noise(30000, 21);
  std::vector<float> first;
  // The second list straddles the 512-frame block and the largest call with sizes one below, equal
  // and one above or near them, so block borders fall at many places within a call.
  for (const std::vector<int>& sizes : {std::vector<int>{4410}, std::vector<int>{1, 511, 4410, 512, 513, 3, 4409, 256}}) {
    CEffectEqualizerFFT eq(nullptr, nullptr);
    EXPECT_EQ(eq.UsesDryWet(), 0);
    eq.Activate();
    const std::vector<float> out = RunFFT(eq, in, sizes);
    ExpectDelayedIdentity(in, out);
    // The first round becomes the reference, and the second must match it bit for bit.
    if (first.empty())
      first = out;
    else
      EXPECT_EQ(out, first) << "the call sizes changed the output";
  }

  // A constant comes out between 0.9969 and 1.0 of its level.
  CEffectEqualizerFFT eq(nullptr, nullptr);
  eq.Activate();
  const std::vector<float> out = RunFFT(eq, std::vector<float>(2 * 9000, 0.5f), {4410});
  for (size_t i = 2 * CEffectEqualizerFFT::kLatencyFrames; i < out.size(); ++i) {
    ASSERT_GE(out[i], 0.5f * 0.9969f) << i;
    ASSERT_LE(out[i], 0.5f * 1.0f + 1e-6f) << i;
  }
}

TEST(EffectEqualizerFFT, BandGains) {
  // Tones on bin centres of the 512-point blocks: bin 2 (low), 40 (mid), 128 (high).
  const struct {
    // The fourth to sixth cases set one band and measure a tone in another, which must stay at 0
    // dB; the last two use indexes outside 1..3.
    int index, dB;
    int bin;
    double wantDb;
  } cases[] = {{1, -12, 2, -12}, {2, 6, 40, 6}, {3, -12, 128, -12}, {1, -12, 128, 0},
               {3, 6, 2, 0},     {2, -40, 2, 0}, {0, -12, 2, 0},    {4, -12, 128, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "SetParameter(" << c.index << ", " << c.dB << "), bin " << c.bin);
    CEffectEqualizerFFT eq(nullptr, nullptr);
    eq.Activate();
    eq.SetParameter(c.index, c.dB);
    const std::vector<float> in = Sine(20000, c.bin * 44100.0 / 512, 0.25f);
    const std::vector<float> out = RunFFT(eq, in, {4410});
    double e = 0, o = 0;
    // Skips the latency and the onset. A steady tone has practically the same energy when delayed,
    // so input and output need no alignment.
    for (size_t i = 2 * 4000; i < out.size(); ++i) {
      e += static_cast<double>(in[i]) * in[i];
      o += static_cast<double>(out[i]) * out[i];
    }
    // The window sum of at least 0.9969 costs no more than 0.027 dB, which fits within the
    // tolerance.
    EXPECT_NEAR(10 * std::log10(o / e), c.wantDb, 0.05);
  }
}

TEST(EffectEqualizerFFT, ActivateStartsAgainFromSilence) {
  CEffectEqualizerFFT eq(nullptr, nullptr);
  eq.Activate();
  RunFFT(eq, Noise(5000, 30), {4410});
  // The object stays active in between, so this second call alone must discard the first stream's
  // buffered blocks.
  eq.Activate();  // from the GUI: applied at the next Process
  const std::vector<float> in = Noise(9000, 31);
  ExpectDelayedIdentity(in, RunFFT(eq, in, {4410}));
}

TEST(EffectEqualizerFFT, CountsLiveObjects) {
  // Counting from a baseline keeps the test independent of objects alive elsewhere.
  const int before = CEffectEqualizerFFT::GetLiveCount();
  {
    CEffectEqualizerFFT a(nullptr, nullptr), b(nullptr, nullptr);
    EXPECT_EQ(CEffectEqualizerFFT::GetLiveCount(), before + 2);
  }
  EXPECT_EQ(CEffectEqualizerFFT::GetLiveCount(), before);
}
