#include "analysis/ChromaFilterbank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <latch>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kLength = ChromaFilterbank::kSegmentLength;

// A tone at 44,100 Hz whose cosine (or sine) phase is 0 at sample 4,096.
std::vector<float> Tone(double frequency, bool sinePhase) {
  std::vector<float> x(kLength);
  for (int k = 0; k < kLength; ++k) {
    const double phase = 2.0 * M_PI * frequency * (k - kLength / 2) / 44100.0;
    x[k] = static_cast<float>(sinePhase ? std::sin(phase) : std::cos(phase));
  }
  return x;
}

std::vector<double> Chroma(const ChromaFilterbank& bank, const std::vector<float>& x) {
  std::vector<double> chroma(12, 0.0);
  double work[12];
  bank.Apply(x.data(), 1, kLength, chroma.data(), work);
  return chroma;
}

}  // namespace

TEST(ChromaFilterbank, KernelValues) {
  const ChromaFilterbank* bank = FilterbankCache::GetOrCreate(22050);
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->OctaveCount(), 8);
  EXPECT_EQ(bank->PositionCount(), 1);
  const double reference[12] = {55.0,     58.27046875, 61.73546875, 65.40640625,
                                69.295625, 73.41625,   77.78125,    82.406875,
                                87.3071875, 92.49875,  97.99875,    103.82625};
  const int samples[] = {0, 1, 1000, 4095, 4096, 4097, 6000, 8191};
  for (int octave = 0; octave < 8; ++octave) {
    const double s = std::ldexp(1.0, -octave);
    for (int k : samples) {
      for (int n : {0, 5, 11}) {
        const double t = (k - 4096) / (22050.0 * s);
        const double expected = (1.0 / 22050.0) * std::exp(-M_PI * t * t) *
                                std::cos(2.0 * M_PI * 0.25 * reference[n] * t) / s;
        EXPECT_NEAR(bank->KernelValue(octave, 0, k, n), expected, 1e-15 + 1e-12 * std::fabs(expected))
            << octave << " " << k << " " << n;
      }
    }
  }
  EXPECT_EQ(bank->KernelValue(8, 0, 0, 0), 0.0);
  EXPECT_EQ(bank->KernelValue(0, 1, 0, 0), 0.0);
  EXPECT_EQ(bank->KernelValue(0, 0, 8192, 0), 0.0);
}

TEST(ChromaFilterbank, ApplyMatchesPlainCorrelation) {
  const ChromaFilterbank* bank = FilterbankCache::GetOrCreate(22050);
  ASSERT_NE(bank, nullptr);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  // Stereo input, and a short run (the rest counts as zero).
  for (int count : {kLength, 5000, 1}) {
    std::vector<float> stereo(2 * kLength);
    for (float& v : stereo) v = uniform(random);
    std::vector<double> expected(12, 0.0);
    for (int octave = 0; octave < 8; ++octave) {
      double sums[12] = {};
      for (int k = 0; k < count; ++k)
        for (int n = 0; n < 12; ++n) sums[n] += stereo[2 * k] * bank->KernelValue(octave, 0, k, n);
      for (int n = 0; n < 12; ++n) expected[n] += std::fabs(sums[n]);
    }
    double chroma[12] = {};
    double work[12];
    bank->Apply(stereo.data(), 2, count, chroma, work);
    for (int n = 0; n < 12; ++n) EXPECT_NEAR(chroma[n], expected[n], 1e-12 * expected[n]) << count << " " << n;
  }
}

TEST(ChromaFilterbank, PitchClassResponses) {
  const ChromaFilterbank* bank = FilterbankCache::GetOrCreate(22050);
  ASSERT_NE(bank, nullptr);
  struct Case {
    double frequency;
    int pitchClass;
  } cases[] = {{440.0, 0}, {261.63, 3}};
  for (const auto& c : cases) {
    std::vector<double> chroma = Chroma(*bank, Tone(c.frequency, false));
    const auto best = std::max_element(chroma.begin(), chroma.end());
    EXPECT_EQ(best - chroma.begin(), c.pitchClass) << c.frequency;
    std::vector<double> others = chroma;
    others.erase(others.begin() + c.pitchClass);
    EXPECT_GT(*best, 5.0 * *std::max_element(others.begin(), others.end())) << c.frequency;

    // Cosine kernels only: in sine phase at the centre the tone all but vanishes.
    for (double v : Chroma(*bank, Tone(c.frequency, true))) EXPECT_LT(v, 0.002 * *best) << c.frequency;
  }
  for (double v : Chroma(*bank, std::vector<float>(kLength, 0.0f))) EXPECT_EQ(v, 0.0);
}

// A tone of one level gives the same value whichever octave it sounds in, at
// the bottom (A) and the top (G#) of the folded octave alike. Octaves 0 to 2
// are left out: the segment's ends cut their windows.
TEST(ChromaFilterbank, EveryOctaveWeighsATheSame) {
  const ChromaFilterbank* bank = FilterbankCache::GetOrCreate(22050);
  ASSERT_NE(bank, nullptr);
  for (const int pitchClass : {0, 11}) {
    const double lowest = 220.0 * std::pow(2.0, pitchClass / 12.0);
    const double reference = Chroma(*bank, Tone(lowest, false))[pitchClass];
    EXPECT_NEAR(reference, 0.5, 0.005) << pitchClass;
    for (int up = 1; up <= 3; ++up)
      EXPECT_NEAR(Chroma(*bank, Tone(lowest * (1 << up), false))[pitchClass], reference, 0.01 * reference)
          << pitchClass << " " << up;
  }
}

TEST(ChromaFilterbank, OneBankPerRate) {
  EXPECT_EQ(FilterbankCache::GetOrCreate(0), nullptr);
  EXPECT_EQ(FilterbankCache::GetOrCreate(-22050), nullptr);

  // Threads asking at once for a rate not seen yet share one bank.
  constexpr int kThreads = 4;
  std::vector<const ChromaFilterbank*> banks(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      banks[t] = FilterbankCache::GetOrCreate(11025);
    });
  for (auto& thread : threads) thread.join();
  ASSERT_NE(banks[0], nullptr);
  EXPECT_EQ(banks[0]->Rate(), 11025);
  for (const ChromaFilterbank* bank : banks) EXPECT_EQ(bank, banks[0]);
  EXPECT_EQ(FilterbankCache::GetOrCreate(11025), banks[0]);
}

// A key detection still running while the process exits asks for its bank
// after exit has begun destroying the statics: it gets the bank it had. The
// check runs from an exit handler registered before the cache's first use,
// so it runs after anything made later is destroyed.
TEST(ChromaFilterbank, CacheOutlivesExit) {
  // A fresh process, in which no bank was made before the handler.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static const ChromaFilterbank* before = nullptr;
        std::atexit([] {
          const ChromaFilterbank* late = FilterbankCache::GetOrCreate(11025);
          const bool whole = late && late == before && late->Rate() == 11025 &&
                             late->KernelValue(3, 0, 4096, 5) == before->KernelValue(3, 0, 4096, 5);
          std::_Exit(whole ? 0 : 1);
        });
        before = FilterbankCache::GetOrCreate(11025);
        std::exit(before ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}
