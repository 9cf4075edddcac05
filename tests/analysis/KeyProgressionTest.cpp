// Key detection of chord progressions with drums, traced through its stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <thread>
#include <vector>

#include "KeySignals.h"
#include "analysis/KeyDetector.h"
#include "analysis/KeyProbabilityFilter.h"

namespace {

constexpr int kRate = 44100;
constexpr int kA = 0, kD = 5, kE = 7, kF = 8, kG = 10, kGSharp = 11;
enum { kIonian, kLydian, kMixolydian, kAeolian, kDorian, kPhrygian, kFilters };

std::string Detect(const std::vector<float>& samples) {
  KeyDetector detector;
  EXPECT_EQ(detector.Start(static_cast<int>(samples.size()), kRate), 1);
  for (std::size_t at = 0; at < samples.size(); at += kRate)
    detector.Feed(samples.data() + at, static_cast<int>(std::min<std::size_t>(kRate, samples.size() - at)), 1);
  char out[kKeyResultTextSize] = "";
  EXPECT_EQ(detector.Finish(out, false), 1);
  return out;
}

double RawScore(const KeyProbabilityFilter& filter, int tonic) {
  if (const auto* single = dynamic_cast<const SingleKeyProbabilityFilter*>(&filter)) return single->Score(tonic);
  return dynamic_cast<const MultiKeyProbabilityFilter&>(filter).Score(tonic);
}

// What the scorer of the deciding (second) half of a whole-track key window
// holds: the segments after the one at which the elapsed time first passes
// half the window, each turned into chroma and handed to the filters.
struct TTrace {
  int FSegments = 0;
  std::array<double, 12> FChroma{};                   // mean of the normalised vectors
  std::array<std::array<double, 12>, kFilters> FRaw;  // running scores
  std::array<double, kFilters> FTotal{};
  std::array<std::array<double, 12>, kFilters> FSet;  // probability sets
  std::string FKey;                                   // the ranking's result
};

TTrace TraceDecidingHalf(const std::vector<float>& samples) {
  const int segments = static_cast<int>(samples.size()) / kKeySegmentLength;
  const double window = static_cast<double>(samples.size()) / kRate;
  const double duration = static_cast<double>(kKeySegmentLength) / kRate;
  int first = 1;
  while (first * duration * 2.0 <= window) ++first;
  KeyScorer scorer;
  TTrace trace;
  double chroma[12], work[12];
  for (int s = first; s < segments; ++s) {
    analyzeSegment(samples.data() + static_cast<std::size_t>(s) * kKeySegmentLength, 1, kRate, chroma, scorer, work);
    double sum = 0.0;
    for (double v : chroma) sum += v;
    for (int n = 0; n < 12; ++n) trace.FChroma[n] += chroma[n] / sum;
    ++trace.FSegments;
  }
  for (double& v : trace.FChroma) v /= trace.FSegments;
  for (int f = 0; f < kFilters; ++f) {
    const KeyProbabilityFilter& filter = *scorer.Filters()[f];
    const KeyProbabilitySet set = filter.GetProbabilitySet();
    for (int t = 0; t < 12; ++t) {
      trace.FRaw[f][t] = RawScore(filter, t);
      trace.FTotal[f] += trace.FRaw[f][t];
      trace.FSet[f][t] = set.Value(t);
    }
  }
  char out[kKeyResultTextSize] = "";
  if (const auto result = debugKeyScores(scorer)) result->ToText(out, false);
  trace.FKey = out;
  return trace;
}

}  // namespace

// A minor, i-VI-iv-V with the V major, four bars of 120 BPM a chord, about
// two minutes: the chroma and every filter favour A minor in raw score. The
// minor filters that keep the better of two profiles per vector add up to a
// larger total; divided by the chroma heard, as a single filter is, their
// sets keep that lead and A minor wins the ranking over the VI chord's major
// key (F).
TEST(KeyProgression, MinorProgressionThroughEachStage) {
  keytest::TChordTrack track;
  track.FTonic = kA;
  track.FChordSeconds = 8.0;
  track.FSeconds = 128.0;
  const std::vector<float> samples = keytest::ChordTrack(track);
  const TTrace trace = TraceDecidingHalf(samples);
  ASSERT_EQ(trace.FSegments, 344);
  EXPECT_EQ(Detect(samples), trace.FKey);  // the trace is the detector's decision

  // Chroma: the tonic leads, then the fifth and the VI chord's root; the
  // leading tone G# stands above G.
  std::array<int, 12> order;
  for (int n = 0; n < 12; ++n) order[n] = n;
  std::sort(order.begin(), order.end(), [&](int a, int b) { return trace.FChroma[a] > trace.FChroma[b]; });
  EXPECT_EQ((std::array<int, 3>{order[0], order[1], order[2]}), (std::array<int, 3>{kA, kE, kF}));
  EXPECT_GT(trace.FChroma[kGSharp], trace.FChroma[kG]);

  // Raw scores: A aeolian is the largest of all 72.
  double largestOther = 0.0;
  for (int f = 0; f < kFilters; ++f)
    for (int t = 0; t < 12; ++t)
      if (f != kAeolian || t != kA) largestOther = std::max(largestOther, trace.FRaw[f][t]);
  EXPECT_GT(trace.FRaw[kAeolian][kA], largestOther);
  EXPECT_GT(trace.FRaw[kAeolian][kA], trace.FRaw[kLydian][kF] * 1.02);

  // Totals: a vector and a profile that each sum to 1 add exactly 1 to a
  // single filter; a filter that takes the better of two profiles per tonic
  // adds more.
  for (int f : {kIonian, kLydian, kMixolydian, kPhrygian}) EXPECT_NEAR(trace.FTotal[f], 344.0, 1e-6) << f;
  for (int f : {kAeolian, kDorian}) EXPECT_GT(trace.FTotal[f], 344.0 * 1.05) << f;

  // Sets: every filter divided by the chroma heard (344 normalised vectors),
  // so each set value is its raw score's share of the same whole.
  for (int f = 0; f < kFilters; ++f)
    for (int t = 0; t < 12; ++t) EXPECT_NEAR(trace.FSet[f][t], trace.FRaw[f][t] / 344.0, 1e-9) << f << " " << t;
  double best = 0.0;
  for (int f = 0; f < kFilters; ++f) best = std::max(best, *std::max_element(trace.FSet[f].begin(), trace.FSet[f].end()));
  EXPECT_EQ(best, trace.FSet[kAeolian][kA]);
  EXPECT_EQ(trace.FKey, "Am");
}

// Progression tracks of every key (major I-vi-IV-V, minor i-VI-iv-V with the
// raised leading tone), one bar of 120 BPM a chord over 32 s: every key comes
// out as itself, also A, A# and B major, whose vi chord's root lies just
// below the A at which the octaves fold.
TEST(KeyProgression, AllKeys) {
  const char* keys[24] = {"A",  "A#",  "B",  "C",  "C#",  "D",  "D#",  "E",  "F",  "F#",  "G",  "G#",
                          "Am", "A#m", "Bm", "Cm", "C#m", "Dm", "D#m", "Em", "Fm", "F#m", "Gm", "G#m"};
  std::array<std::string, 24> found;
  std::vector<std::thread> workers;
  const int threads = 4;
  for (int w = 0; w < threads; ++w)
    workers.emplace_back([&found, w] {
      for (int i = w; i < 24; i += threads) {
        keytest::TChordTrack track;
        track.FTonic = i % 12;
        track.FMajor = i < 12;
        found[i] = Detect(keytest::ChordTrack(track));
      }
    });
  for (auto& worker : workers) worker.join();
  for (int i = 0; i < 24; ++i) EXPECT_EQ(found[i], keys[i]);
}
