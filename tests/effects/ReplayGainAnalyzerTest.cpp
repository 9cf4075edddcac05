#include "effects/ReplayGainAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

enum SignalKind { kNoise, kTone, kSteppedNoise };

// Deterministic 16-bit stereo test signals: white noise at about -10 dBFS
// (independent channels), a 1 kHz tone at 8,000 on both channels, and noise
// whose level steps through eight values once a second.
std::vector<int16_t> MakeSignal(SignalKind kind, int rate, int seconds) {
  const int frames = rate * seconds;
  std::vector<int16_t> v(2 * static_cast<size_t>(frames));
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>(seed >> 16) - 32768;
  };
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < 2; ++c) {
      int s = 0;
      switch (kind) {
        case kNoise: s = next() * 10 / 32; break;
        case kTone: s = static_cast<int>(std::lrint(8000.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * f / rate))); break;
        case kSteppedNoise: s = next() * (1 + (f / rate) % 8) / 16; break;
      }
      v[2 * static_cast<size_t>(f) + c] = static_cast<int16_t>(s);
    }
  }
  return v;
}

// Feeds interleaved 16-bit stereo in blocks (as mono from the left channel
// when channels is 1) and returns the title gain.
float TitleGain(ReplayGainAnalyzer& rg, const std::vector<int16_t>& signal, int channels, int block) {
  const int frames = static_cast<int>(signal.size() / 2);
  std::vector<float> left(block), right(block);
  for (int at = 0; at < frames; at += block) {
    const int n = std::min(block, frames - at);
    for (int i = 0; i < n; ++i) {
      left[i] = signal[2 * static_cast<size_t>(at + i)];
      right[i] = signal[2 * static_cast<size_t>(at + i) + 1];
    }
    EXPECT_EQ(rg.AnalyzeSamples(left.data(), channels == 2 ? right.data() : nullptr, n, channels), 1);
  }
  return rg.GetTitleGain();
}

}  // namespace

// The same signals were written as 16-bit WAV files and measured once with
// ffmpeg 5.1's "replaygain" audio filter (track_gain, two decimals). That
// scanner differs in small ways (64.54 dB reference with an 87 dB float
// offset, rate / 20 samples per window, the 5 % point counted without the
// ceiling), which the half-minute signals keep within 0.02 dB; at 11,025 Hz
// its windows are one sample shorter, which a pure tone shows.
TEST(ReplayGainAnalyzer, AgreesWithFfmpeg) {
  const struct {
    SignalKind kind;
    int rate, seconds;
    float ffmpegGain, tolerance;
  } cases[] = {
      {kNoise, 44100, 30, -1.71f, 0.021f}, {kTone, 44100, 30, -1.90f, 0.021f},
      {kSteppedNoise, 44100, 32, -5.56f, 0.021f}, {kNoise, 48000, 30, -1.32f, 0.021f},
      {kNoise, 32000, 30, -3.08f, 0.021f}, {kNoise, 24000, 30, -4.35f, 0.021f},
      {kNoise, 22050, 30, -4.69f, 0.021f}, {kNoise, 16000, 30, -5.94f, 0.021f},
      {kNoise, 12000, 30, -7.04f, 0.021f}, {kNoise, 11025, 30, -7.24f, 0.021f},
      {kNoise, 8000, 30, -6.97f, 0.021f},  {kTone, 48000, 30, -1.89f, 0.021f},
      {kTone, 8000, 30, -0.47f, 0.021f},   {kTone, 11025, 30, -0.64f, 0.031f},
  };
  auto rg = std::make_unique<ReplayGainAnalyzer>();
  for (const auto& c : cases) {
    ASSERT_EQ(rg->Init(c.rate), 1) << c.rate;
    const float gain = TitleGain(*rg, MakeSignal(c.kind, c.rate, c.seconds), 2, 4410);
    EXPECT_NEAR(gain, c.ffmpegGain, c.tolerance) << "kind " << c.kind << " at " << c.rate;
  }
}

TEST(ReplayGainAnalyzer, BlockSizesAndMono) {
  const std::vector<int16_t> tone = MakeSignal(kTone, 44100, 3);
  auto rg = std::make_unique<ReplayGainAnalyzer>();
  ASSERT_EQ(rg->Init(44100), 1);
  const float stereo = TitleGain(*rg, tone, 2, 4410);
  // Blocks shorter than the filter history and ones that straddle windows.
  for (int block : {1, 7, 10, 2205, 9999}) EXPECT_EQ(TitleGain(*rg, tone, 2, block), stereo) << block;
  EXPECT_EQ(TitleGain(*rg, tone, 1, 4410), stereo);  // mono = identical stereo
  EXPECT_EQ(TitleGain(*rg, tone, 1, 7), stereo);
}

TEST(ReplayGainAnalyzer, EdgeCases) {
  auto rg = std::make_unique<ReplayGainAnalyzer>();
  std::vector<float> zeros(44100, 0.0f);
  EXPECT_EQ(rg->AnalyzeSamples(zeros.data(), zeros.data(), 100, 2), 0);  // no rate yet
  EXPECT_EQ(rg->Init(44000), 0);
  ASSERT_EQ(rg->Init(44100), 1);

  // Digital silence: every window in bin 0.
  EXPECT_EQ(rg->AnalyzeSamples(zeros.data(), zeros.data(), 44100, 2), 1);
  EXPECT_FLOAT_EQ(rg->GetTitleGain(), 64.82f);
  // Nothing since: not enough samples, and fewer than one 2,205-sample window
  // is not enough either.
  EXPECT_EQ(rg->GetTitleGain(), kReplayGainNotEnoughSamples);
  rg->AnalyzeSamples(zeros.data(), nullptr, 2204, 1);
  EXPECT_EQ(rg->GetTitleGain(), kReplayGainNotEnoughSamples);
  rg->AnalyzeSamples(zeros.data(), nullptr, 2205, 1);
  EXPECT_FLOAT_EQ(rg->GetTitleGain(), 64.82f);

  // Three channels are refused and change nothing.
  const std::vector<int16_t> noise = MakeSignal(kNoise, 44100, 2);
  std::vector<float> left(noise.size() / 2);
  for (size_t i = 0; i < left.size(); ++i) left[i] = noise[2 * i];
  rg->AnalyzeSamples(left.data(), nullptr, static_cast<int>(left.size()), 1);
  const float plain = rg->GetTitleGain();
  rg->AnalyzeSamples(left.data(), nullptr, static_cast<int>(left.size()), 1);
  EXPECT_EQ(rg->AnalyzeSamples(zeros.data(), zeros.data(), 44100, 3), 0);
  EXPECT_EQ(rg->GetTitleGain(), plain);
  EXPECT_EQ(rg->AnalyzeSamples(left.data(), nullptr, 0, 3), 1);  // no samples: nothing to refuse

  // The album collects every title since Init.
  ASSERT_EQ(rg->Init(44100), 1);
  rg->AnalyzeSamples(left.data(), nullptr, static_cast<int>(left.size()), 1);
  EXPECT_EQ(rg->GetTitleGain(), plain);
  EXPECT_EQ(rg->GetAlbumGain(), plain);
}

// Mono input runs the filters once for both sides; a stereo block between
// mono ones must find the right side where full stereo processing leaves it.
TEST(ReplayGainAnalyzer, MonoAndStereoBlocksMixed) {
  const std::vector<int16_t> noise = MakeSignal(kSteppedNoise, 44100, 4);
  const int frames = static_cast<int>(noise.size() / 2);
  for (const int block : {7, 3000, 44100}) {
    auto mixed = std::make_unique<ReplayGainAnalyzer>();
    auto reference = std::make_unique<ReplayGainAnalyzer>();
    ASSERT_EQ(mixed->Init(44100), 1);
    ASSERT_EQ(reference->Init(44100), 1);
    std::vector<float> left(block), right(block);
    for (int at = 0, index = 0; at < frames; at += block, ++index) {
      const int n = std::min(block, frames - at);
      // Mono, mono, stereo, then again; the reference gets mono as two
      // equal channels.
      const bool mono = index % 3 != 2;
      for (int i = 0; i < n; ++i) {
        left[i] = noise[2 * static_cast<size_t>(at + i)];
        right[i] = mono ? left[i] : noise[2 * static_cast<size_t>(at + i) + 1];
      }
      mixed->AnalyzeSamples(left.data(), mono ? nullptr : right.data(), n, mono ? 1 : 2);
      reference->AnalyzeSamples(left.data(), right.data(), n, 2);
      if (at > frames / 2 && index % 5 == 0) {
        EXPECT_EQ(mixed->GetTitleGain(), reference->GetTitleGain()) << block;
      }
    }
    EXPECT_EQ(mixed->GetTitleGain(), reference->GetTitleGain()) << block;
  }
}
