/*
 * Runs the reverb on impulses, noise and silence and measures what comes out: decay time, onset,
 * bounds, exact silence and stereo width. WithPreset builds a fresh engine for a preset, and
 * RunBlocks feeds a Stereo through it in place, block by block, so the tail carries over from one
 * block to the next. GetReverbOnsetFrames gives the frame where the wet part begins, which the
 * decay and dry-path tests use as their reference.
 */
#include "effects/NRevReverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/EffectPlateReverb.h"
#include "support/FullScaleNoise.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 4410;

// Two channels in separate arrays of equal length, silent at the start. size() reads only the left
// one, so both must keep the same length.
struct Stereo {
  std::vector<float> left, right;
  explicit Stereo(size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}
  size_t size() const { return left.size(); }
};

// Independent full-scale noise in -1..1 on both channels.
Stereo Noise(size_t frames, uint32_t seed) {
  const std::vector<float> v = FullScaleNoise(static_cast<int>(frames), seed);
  Stereo s(frames);
  for (size_t i = 0; i < frames; ++i) {
    s.left[i] = v[2 * i];
    s.right[i] = v[2 * i + 1];
  }
  return s;
}

// In place, in blocks of the engine's largest size.
void RunBlocks(NRevReverb& reverb, Stereo& s) {
  for (size_t done = 0; done < s.size(); done += kBlock) {
    // The last block takes what is left: 3 * 4,410 + 17 frames end in a block of 17.
    const int n = static_cast<int>(std::min<size_t>(kBlock, s.size() - done));
    reverb.Process(s.left.data() + done, s.right.data() + done, s.left.data() + done, s.right.data() + done, n);
  }
}

std::unique_ptr<NRevReverb> WithPreset(int preset) {
  auto reverb = std::make_unique<NRevReverb>();
  CEffectPlateReverb::ApplyPreset(*reverb, preset);
  return reverb;
}

}  // namespace

// Schroeder's backward integral of the impulse response: the time from the
// reverb's onset until the remaining energy is 60 dB below the whole.
TEST(NRevReverb, ImpulseDecaysSixtyDbInTheRoomSizeOfEveryPreset) {
  for (int preset = 0; preset < CEffectPlateReverb::kPresetCount; ++preset) {
    SCOPED_TRACE(preset);
    const double decay = CEffectPlateReverb::kPresets[preset].roomSize;
    auto reverb = WithPreset(preset);
    // Four decay times plus a second: for a decay of 2 s that is 9 s, so the part cut off holds
    // next to no energy.
    Stereo s(static_cast<size_t>((4 * decay + 1) * kRate));
    s.left[0] = s.right[0] = 1.0f;
    RunBlocks(*reverb, s);
    const int onset = reverb->GetReverbOnsetFrames();
    // The extra element stays 0 and gives the last sample a right-hand neighbour to add to.
    std::vector<double> remaining(s.size() + 1, 0.0);
    // Stops at 1 since an unsigned i >= 0 would never end the loop. Frame 0 holds the dry impulse,
    // and the sums are read only from the onset on.
    for (size_t i = s.size() - 1; i >= 1; --i)
      remaining[i] = remaining[i + 1] + double{s.left[i]} * s.left[i] + double{s.right[i]} * s.right[i];
    ASSERT_GT(remaining[onset], 0.0);
    // 60 dB is a factor of 1e-6 in energy. At 44,100 Hz, 88,200 frames from the onset make 2 s.
    size_t fallen = onset;
    while (fallen < s.size() && remaining[fallen] > remaining[onset] * 1e-6) ++fallen;
    const double seconds = static_cast<double>(fallen - onset) / kRate;
    EXPECT_GT(seconds, 0.7 * decay);
    EXPECT_LT(seconds, 1.3 * decay);
  }
}

// Until the pre-delay and the shortest comb have passed, the output is the
// dry input scaled by the dry level, bit for bit; the reverb starts there.
TEST(NRevReverb, OnlyTheDryPathBeforePreDelayPlusShortestComb) {
  // The design's shortest comb, 1,433 samples at 25,641 Hz, is 2,465 at 44,100.
  constexpr int kShortestComb = 2465;
  for (int preset = 0; preset < CEffectPlateReverb::kPresetCount; ++preset) {
    SCOPED_TRACE(preset);
    const auto& p = CEffectPlateReverb::kPresets[preset];
    auto reverb = WithPreset(preset);
    const int onset = reverb->GetReverbOnsetFrames();
    const int preDelay = static_cast<int>(std::lround(p.preDelayMs * kRate / 1000));
    EXPECT_GE(onset - preDelay, kShortestComb);
    EXPECT_LT(onset - preDelay, kShortestComb + 20);  // the next prime

    const Stereo in = Noise(onset + 10, 7);
    Stereo out = in;
    RunBlocks(*reverb, out);
    // The level must come out as the same float the engine uses, or the exact comparison below
    // fails before the onset; -6 dB gives about 0.501.
    const float dry = static_cast<float>(std::pow(10.0, p.dryDb / 20));
    int firstWet = -1;
    for (int i = 0; i < onset + 10 && firstWet < 0; ++i)
      if (out.left[i] != in.left[i] * dry || out.right[i] != in.right[i] * dry) firstWet = i;
    EXPECT_EQ(firstWet, onset);
  }
}

TEST(NRevReverb, SilenceAfterMuteIsExactlyZero) {
  auto reverb = WithPreset(1);  // the longest decay
  Stereo loud = Noise(2 * kRate, 3);
  RunBlocks(*reverb, loud);
  reverb->Mute();
  // Any sound left in a delay line or filter by the noise would show up in this second of silence.
  Stereo quiet(kRate);
  RunBlocks(*reverb, quiet);
  for (size_t i = 0; i < quiet.size(); ++i) {
    ASSERT_EQ(quiet.left[i], 0.0f) << i;
    ASSERT_EQ(quiet.right[i], 0.0f) << i;
  }
}

// The engine keeps denormals out itself (this thread has no flush-to-zero):
// after a burst the tail ends in exact zeros.
TEST(NRevReverb, LongSilenceAfterABurstHasNoNanInfinityOrDenormal) {
  for (int preset = 0; preset < CEffectPlateReverb::kPresetCount; ++preset) {
    SCOPED_TRACE(preset);
    auto reverb = WithPreset(preset);
    Stereo burst = Noise(kRate / 2, 11 + preset);
    RunBlocks(*reverb, burst);
    Stereo silence(60 * static_cast<size_t>(kRate));
    RunBlocks(*reverb, silence);
    int bad = 0;
    for (size_t i = 0; i < silence.size(); ++i)
      for (float x : {silence.left[i], silence.right[i]})
        if (!std::isfinite(x) || std::fpclassify(x) == FP_SUBNORMAL) ++bad;
    EXPECT_EQ(bad, 0);
    for (size_t i = silence.size() - kRate; i < silence.size(); ++i) {
      ASSERT_EQ(silence.left[i], 0.0f) << i;
      ASSERT_EQ(silence.right[i], 0.0f) << i;
    }
  }
}

TEST(NRevReverb, InPlaceEqualsSeparateOutputs) {
  auto inPlace = WithPreset(0);
  auto separate = WithPreset(0);
  Stereo a = Noise(3 * kBlock + 17, 5);
  // Copied before the in-place run overwrites a. Both runs use the same block lengths, so only the
  // placing of the outputs differs.
  const Stereo in = a;
  Stereo out(in.size());
  RunBlocks(*inPlace, a);
  for (size_t done = 0; done < in.size(); done += kBlock) {
    const int n = static_cast<int>(std::min<size_t>(kBlock, in.size() - done));
    separate->Process(in.left.data() + done, in.right.data() + done, out.left.data() + done, out.right.data() + done, n);
  }
  EXPECT_EQ(a.left, out.left);
  EXPECT_EQ(a.right, out.right);
}

TEST(NRevReverb, EveryPresetStaysBoundedUnderFullScaleNoise) {
  for (int preset = 0; preset < CEffectPlateReverb::kPresetCount; ++preset) {
    SCOPED_TRACE(preset);
    auto reverb = WithPreset(preset);
    Stereo s = Noise(10 * static_cast<size_t>(kRate), 21 + preset);
    RunBlocks(*reverb, s);
    float peak = 0.0f;
    bool finite = true;
    for (size_t i = 0; i < s.size(); ++i) {
      // NaN needs its own check: ordering comparisons with it are false, so std::max starting from
      // peak passes over it.
      finite = finite && std::isfinite(s.left[i]) && std::isfinite(s.right[i]);
      peak = std::max({peak, std::fabs(s.left[i]), std::fabs(s.right[i])});
    }
    EXPECT_TRUE(finite);
    EXPECT_LT(peak, 3.0f);
  }
}

TEST(NRevReverb, WidthMixesTheTwoReverbOutputs) {
  // Width 0 sends the same reverb to both sides; width 1 keeps them apart.
  for (double width : {0.0, 1.0}) {
    SCOPED_TRACE(width);
    NRevReverb reverb;
    // -1000 dB is a factor of 1e-50, too small for a float, so the dry impulse drops out and only
    // reverb is compared.
    reverb.SetDry(-1000);
    reverb.SetWidth(width);
    Stereo s(kRate);
    s.left[0] = 1.0f;
    RunBlocks(reverb, s);
    double difference = 0, level = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      difference += std::fabs(s.left[i] - s.right[i]);
      level += std::fabs(s.left[i]);
    }
    EXPECT_GT(level, 0.0);
    if (width == 0.0)
      EXPECT_LT(difference, 1e-6 * level);
    else
      EXPECT_GT(difference, 0.5 * level);
  }
}

TEST(NRevReverb, SetUpRefusesWhatItCannotDo) {
  NRevReverb reverb;
  EXPECT_EQ(reverb.SetOversampling(1, 101), 1);
  EXPECT_EQ(reverb.GetConverterType(), 101);
  EXPECT_EQ(reverb.SetOversampling(2, 101), 0);
  EXPECT_EQ(reverb.GetOversamplingFactor(), 1);
  EXPECT_EQ(reverb.GetSampleRate(), 44100);
  const int onset44 = reverb.GetReverbOnsetFrames();
  for (int rate : {0, -44100, 7999, 192001}) {
    EXPECT_EQ(reverb.SetSampleRate(rate), 0) << rate;
    EXPECT_EQ(reverb.GetSampleRate(), 44100);
  }
  // Delay lengths follow the rate.
  ASSERT_EQ(reverb.SetSampleRate(88200), 1);
  // Comb lengths move up to a prime, and twice a prime is not a prime, so the onset can only
  // nearly double.
  EXPECT_NEAR(reverb.GetReverbOnsetFrames(), 2 * onset44, 20);
  // The pre-delay is held within its line.
  reverb.SetPreDelay(1e9);
  EXPECT_EQ(reverb.GetPreDelay(), NRevReverb::kMaxPreDelayMs);
  reverb.SetPreDelay(-5);
  EXPECT_EQ(reverb.GetPreDelay(), 0.0);
  // NaN can pass through a clamp made of plain comparisons; the pre-delay must still read as 0
  // afterwards.
  reverb.SetPreDelay(NAN);
  EXPECT_EQ(reverb.GetPreDelay(), 0.0);
}
