#include "analysis/KeyProbabilityFilter.h"

#include <gtest/gtest.h>

#include <string>

#include "analysis/MusicalKey.h"
#include "support/LogCapture.h"

namespace {

constexpr double kIonian[12] = {0.2, 0, 0.12, 0, 0.16, 0.12, 0, 0.16, 0, 0.12, 0, 0.12};
constexpr double kNaturalMinor[12] = {0.2, 0, 0.12, 0.16, 0, 0.12, 0, 0.16, 0.12, 0, 0.12, 0};
constexpr double kHarmonicMinor[12] = {0.2, 0, 0.12, 0.16, 0, 0.12, 0, 0.16, 0.12, 0, 0, 0.12};

std::array<double, 12> Unit(int pitchClass) {
  std::array<double, 12> v{};
  v[pitchClass] = 1.0;
  return v;
}

std::string Name(const MusicalKey* key) {
  char out[kKeyNameSize];
  key->SharpName(true, out);
  return out;
}

}  // namespace

TEST(KeyProbabilityFilter, BuiltInFiltersAreQuiet) {
  hmtest::LogCapture log;
  auto filters = MakeKeyScorerFilters();
  ASSERT_EQ(filters.size(), 6u);
  const char* names[6] = {"ionian", "lydian", "mixolydian", "aeolian", "dorian", "phrygian"};
  const bool major[6] = {true, true, true, false, false, false};
  const double chroma[12] = {0.3, 0.1, 0.05, 0.2, 0.0, 0.1, 0.0, 0.15, 0.05, 0.0, 0.05, 0.0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(filters[i]->IsEmpty());
    filters[i]->AccumulateChroma(chroma);
    EXPECT_FALSE(filters[i]->IsEmpty());
    const KeyProbabilitySet set = filters[i]->GetProbabilitySet();
    // A multi filter's set is its scores over the chroma heard: 1 or more.
    if (i != 3 && i != 4)
      EXPECT_NEAR(set.Total(), 1.0, 1e-12) << names[i];
    else
      EXPECT_GE(set.Total(), 1.0 - 1e-12) << names[i];
    char name[kModeNameSize];
    set.GetName(name);
    EXPECT_STREQ(name, names[i]);
    EXPECT_EQ(set.IsMajor(), major[i]);
  }
  EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
}

TEST(KeyProbabilityFilter, IonianScoresOfOneNote) {
  SingleKeyProbabilityFilter filter(1, "ionian", kIonian, 12);
  filter.AccumulateChroma(Unit(3).data());  // C
  // C is the tonic of C, the fifth of F, the third of G#, a scale note of A#, C#, D#, G.
  const double expected[12] = {0, 0.12, 0, 0.2, 0.12, 0, 0.12, 0, 0.16, 0, 0.12, 0.16};
  for (int t = 0; t < 12; ++t) EXPECT_DOUBLE_EQ(filter.Score(t), expected[t]) << t;

  // Whole-number counts score the same way.
  SingleKeyProbabilityFilter counted(1, "ionian", kIonian, 12);
  const int counts[12] = {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0};
  counted.AccumulateCounts(counts);
  for (int t = 0; t < 12; ++t) EXPECT_DOUBLE_EQ(counted.Score(t), 2 * expected[t]) << t;

  const KeyProbabilitySet set = filter.GetProbabilitySet();
  EXPECT_DOUBLE_EQ(set.Value(3), 0.2);  // the scores already add up to 1
  EXPECT_DOUBLE_EQ(set.MaxValue(), 0.2);
  EXPECT_DOUBLE_EQ(set.MinValue(), 0.0);
  EXPECT_EQ(Name(set.BestKey()), "C ionian");

  EXPECT_EQ(filter.ResetScores(), 0);
  EXPECT_TRUE(filter.IsEmpty());
}

TEST(KeyProbabilityFilter, MinorTakesTheBestProfilePerVector) {
  const double profiles[24] = {0.2, 0, 0.12, 0.16, 0, 0.12, 0, 0.16, 0.12, 0, 0.12, 0,
                               0.2, 0, 0.12, 0.16, 0, 0.12, 0, 0.16, 0.12, 0, 0, 0.12};
  // G# is in the harmonic profile only, G in the natural one only: both
  // credit tonic A all the same.
  for (int note : {11, 10}) {
    MultiKeyProbabilityFilter filter(0, "aeolian", profiles, 2, 12);
    filter.AccumulateChroma(Unit(note).data());
    filter.AccumulateChroma(Unit(note).data());  // members restart per vector
    double expected[12];
    double total = 0.0;
    for (int t = 0; t < 12; ++t) {
      const int p = (note - t + 12) % 12;
      expected[t] = 2 * std::max(kNaturalMinor[p], kHarmonicMinor[p]);
      total += expected[t];
    }
    EXPECT_DOUBLE_EQ(expected[0], 0.24);
    const KeyProbabilitySet set = filter.GetProbabilitySet();
    // Divided by the chroma heard (two unit vectors), not by the scores'
    // total, which the better-of-two choice has made larger than that.
    EXPECT_GT(total, 2.0);
    for (int t = 0; t < 12; ++t) EXPECT_NEAR(set.Value(t), expected[t] / 2.0, 1e-12) << note << " " << t;
  }
}

TEST(KeyProbabilityFilter, EmptyFiltersAndSets) {
  hmtest::LogCapture log;
  auto filters = MakeKeyScorerFilters();
  const double zeros[12] = {};
  for (auto& filter : filters) {
    filter->AccumulateChroma(zeros);
    EXPECT_TRUE(filter->IsEmpty());
    // Nothing heard: a set of zeros, and no complaint about it.
    const KeyProbabilitySet set = filter->GetProbabilitySet();
    EXPECT_EQ(set.Total(), 0.0);
    EXPECT_EQ(set.MaxValue(), 0.0);
  }
  EXPECT_TRUE(log.Messages().empty());

  // Equal values: the first pitch class wins.
  const double flat[12] = {1.0 / 12, 1.0 / 12, 1.0 / 12, 1.0 / 12, 1.0 / 12, 1.0 / 12,
                           1.0 / 12, 1.0 / 12, 1.0 / 12, 1.0 / 12, 1.0 / 12, 1.0 / 12};
  EXPECT_EQ(Name(KeyProbabilitySet(flat, 12, 1, "ionian").BestKey()), "A ionian");
  EXPECT_EQ(Name(KeyProbabilitySet(flat, 12, 0, "dorian").BestKey()), "Am aeolian");
  ScoredKeyList list;
  KeyProbabilitySet(flat, 12, 0, "dorian").AppendCandidates(list);
  ASSERT_EQ(list.Count(), 12);
  EXPECT_EQ(Name(list[11].key), "G#m aeolian");
  EXPECT_DOUBLE_EQ(list[11].score, 1.0 / 12);
}

TEST(KeyProbabilityFilter, BadProfilesAreReported) {
  hmtest::LogCapture log;
  const double shortProfile[5] = {0.2, 0.2, 0.2, 0.2, 0.2};
  SingleKeyProbabilityFilter tooShort(1, "short", shortProfile, 5);
  EXPECT_TRUE(log.Contains("SingleKeyProbabilityFilter(): probabilities array is incorrect lengh for key=short"));
  tooShort.AccumulateChroma(Unit(4).data());  // the five weights are used as given
  EXPECT_DOUBLE_EQ(tooShort.Score(0), 0.2);
  EXPECT_DOUBLE_EQ(tooShort.Score(11), 0.0);

  log.Clear();
  SingleKeyProbabilityFilter missing(0, "none", nullptr, 12);
  EXPECT_TRUE(log.Contains("incorrect lengh for key=none"));
  missing.AccumulateChroma(Unit(0).data());
  EXPECT_TRUE(missing.IsEmpty());

  log.Clear();
  const double heavy[12] = {0.5, 0, 0, 0, 0.5, 0, 0, 0.5, 0, 0, 0, 0};
  SingleKeyProbabilityFilter overweight(1, "heavy", heavy, 12);
  EXPECT_TRUE(log.Contains("SingleKeyProbabilityFilter(): total probability != 1.0 for key=heavy"));

  log.Clear();
  const double values[12] = {0.5, 0.6};
  const KeyProbabilitySet set(values, 12, 1, "x");
  EXPECT_TRUE(log.Contains("KeyProbabilitySet(): improper probability set, total=1.100000"));
  EXPECT_DOUBLE_EQ(set.Total(), 1.1);  // the set stays as built
}
