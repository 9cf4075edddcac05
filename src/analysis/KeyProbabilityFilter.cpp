/*
 * Scores how well chroma vectors fit each mode's scale on each of the twelve tonics, and turns the
 * running scores into comparable sets. A vector enters through AccumulateChroma or
 * AccumulateCounts and is multiplied with the rotated profiles. GetProbabilitySet normalises a
 * copy and leaves the scores alone, so it can be called between vectors. A single-profile filter
 * divides by its own sum, a multi-profile one by the chroma it has heard, which puts both on one
 * scale. Sets yield keys through KeyFromPitchClass, which uses only the major flag.
 */
#include "analysis/KeyProbabilityFilter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/MusicalKey.h"
#include "common/DebugLog.h"

namespace {

void CopyModeName(char (&dst)[kModeNameSize], const char* name) {
  std::snprintf(dst, sizeof dst, "%s", name ? name : "");
}

// These overloads let the Accumulate template reach the matching member method for either element
// type.
void Feed(SingleKeyProbabilityFilter& filter, const double* chroma) { filter.AccumulateChroma(chroma); }
void Feed(SingleKeyProbabilityFilter& filter, const int* counts) { filter.AccumulateCounts(counts); }

bool AnyPositive(const std::array<double, 12>& scores) {
  for (double s : scores)
    if (s > 0.0) return true;
  return false;
}

}  // namespace

// --- ScoredKeyList -----------------------------------------------------------

bool ScoredKeyList::Append(const MusicalKey* key, double score) {
  // Six filters of twelve tonics fill the 72 slots exactly, so candidates of a seventh would be
  // refused, and AppendCandidates ignores the result.
  if (FCount >= kCapacity) return false;
  FItems[FCount++] = ScoredKey{key, score};
  return true;
}

// --- KeyProbabilitySet -------------------------------------------------------

KeyProbabilitySet::KeyProbabilitySet(const double* values, int count, char major,
                                     const char* modeName, Unchecked)
    : FMajor(major) {
  if (values)
    for (int i = 0; i < count && i < 12; ++i) FValues[i] = values[i];
  CopyModeName(FModeName, modeName);
}

KeyProbabilitySet::KeyProbabilitySet(const double* values, int count, char major,
                                     const char* modeName)
    : KeyProbabilitySet(values, count, major, modeName, Unchecked{}) {
  // The sum can be checked only after the delegated constructor has copied the values. A bad sum
  // is logged and the set kept as given.
  const double total = Total();
  if (std::fabs(total - 1.0) > 0.00001)
    DebugLog("KeyProbabilitySet(): improper probability set, total=%f", total);
}

double KeyProbabilitySet::MaxValue() const {
  double best = -1e13;
  for (double v : FValues)
    if (v > best) best = v;
  return best;
}

double KeyProbabilitySet::MinValue() const {
  double least = 1e13;
  for (double v : FValues)
    if (v < least) least = v;
  return least;
}

double KeyProbabilitySet::Total() const {
  double total = 0.0;
  for (double v : FValues) total += v;
  return total;
}

void KeyProbabilitySet::GetName(char* dst) const {
  if (dst) std::memcpy(dst, FModeName, std::strlen(FModeName) + 1);
}

const MusicalKey* KeyProbabilitySet::BestKey() const {
  int best = -1;
  double bestValue = -1e13;
  for (int i = 0; i < 12; ++i) {
    // The strict comparison keeps the lowest pitch class on a tie. best stays -1 only if no value
    // exceeds -1e13, as with twelve NaNs.
    if (FValues[i] > bestValue) {
      bestValue = FValues[i];
      best = i;
    }
  }
  return best < 0 ? NoKey() : KeyFromPitchClass(best, FMajor != 0, FModeName);
}

void KeyProbabilitySet::AppendCandidates(ScoredKeyList& list) const {
  for (int i = 0; i < 12; ++i) list.Append(KeyFromPitchClass(i, FMajor != 0, FModeName), FValues[i]);
}

KeyProbabilitySet KeyProbabilitySet::FromScores(const std::array<double, 12>& scores, char major,
                                                const char* name) {
  double total = 0.0;
  for (double s : scores) total += s;
  // Dividing by a zero sum would give NaNs, and the checking constructor would log a set of zeros,
  // so this case takes the unchecked one.
  if (total == 0.0) {
    static constexpr double kZeros[12] = {};
    return KeyProbabilitySet(kZeros, 12, major, name, Unchecked{});
  }
  double values[12];
  for (int t = 0; t < 12; ++t) values[t] = scores[t] / total;
  return KeyProbabilitySet(values, 12, major, name);
}

KeyProbabilitySet KeyProbabilitySet::FromScoresPerChroma(const std::array<double, 12>& scores,
                                                        double heard, char major, const char* name) {
  // After two vectors that each add up to 1, heard is 2, so a tonic credited with 0.2 and 0.16
  // gets 0.36 / 2 = 0.18. With nothing heard the values stay 0 and no division takes place.
  double values[12] = {};
  if (heard > 0.0 && AnyPositive(scores))
    for (int t = 0; t < 12; ++t) values[t] = scores[t] / heard;
  return KeyProbabilitySet(values, 12, major, name, Unchecked{});
}

// --- SingleKeyProbabilityFilter ---------------------------------------------

SingleKeyProbabilityFilter::SingleKeyProbabilityFilter(char major, const char* modeName,
                                                       const double* profile, int count)
    : FMajor(major) {
  CopyModeName(FModeName, modeName);
  if (!profile || count != 12)
    DebugLog("SingleKeyProbabilityFilter(): probabilities array is incorrect lengh for key=%s",
             FModeName);
  if (!profile) return;
  const int used = count < 12 ? count : 12;
  double total = 0.0;
  for (int i = 0; i < used; ++i) total += profile[i];
  if (std::fabs(total - 1.0) > 0.0001)
    DebugLog("SingleKeyProbabilityFilter(): total probability != 1.0 for key=%s", FModeName);
  // For tonic 10 (G) the weight of the major third, i = 4, lands on (10 + 4) % 12 = 2, which is B.
  // Rotating once here leaves a plain dot product per vector. With a null profile the rows stay 0
  // and so do the scores.
  for (int t = 0; t < 12; ++t)
    for (int i = 0; i < used; ++i) FRotated[t][(t + i) % 12] = profile[i];
}

template <class T>
void SingleKeyProbabilityFilter::Accumulate(const T* values) {
  if (!values) return;
  for (int t = 0; t < 12; ++t) {
    // Over the twelve tonics each note meets every profile weight once. With weights that add up
    // to 1 the scores together grow by the sum of the vector, so dividing by their total equals
    // dividing by the chroma heard.
    double sum = 0.0;
    for (int p = 0; p < 12; ++p) sum += FRotated[t][p] * values[p];
    FScores[t] += sum;
  }
}

void SingleKeyProbabilityFilter::AccumulateCounts(const int counts[12]) { Accumulate(counts); }

void SingleKeyProbabilityFilter::AccumulateChroma(const double chroma[12]) { Accumulate(chroma); }

KeyProbabilitySet SingleKeyProbabilityFilter::GetProbabilitySet() const {
  return KeyProbabilitySet::FromScores(FScores, FMajor, FModeName);
}

bool SingleKeyProbabilityFilter::IsEmpty() const { return !AnyPositive(FScores); }

int SingleKeyProbabilityFilter::ResetScores() {
  FScores.fill(0.0);
  return 0;
}

void SingleKeyProbabilityFilter::GetName(char* dst) const {
  if (dst) std::memcpy(dst, FModeName, std::strlen(FModeName) + 1);
}

// --- MultiKeyProbabilityFilter ----------------------------------------------

MultiKeyProbabilityFilter::MultiKeyProbabilityFilter(char major, const char* modeName,
                                                     const double* profiles, int profileCount,
                                                     int count)
    : FMajor(major) {
  CopyModeName(FModeName, modeName);
  // Member i reads from i * count, so the second profile of twelve begins at value 12. Members
  // copy the weights, so the array need not outlive this constructor.
  for (int i = 0; i < profileCount; ++i)
    FMembers.push_back(std::make_unique<SingleKeyProbabilityFilter>(
        major, FModeName, profiles ? profiles + static_cast<std::size_t>(i) * count : nullptr,
        count));
}

template <class T>
void MultiKeyProbabilityFilter::Accumulate(const T* values) {
  if (!values) return;
  double best[12] = {};
  for (const auto& member : FMembers) {
    // Members are scratch space for one vector: without the reset their scores would pile up and
    // the best profile could not be chosen afresh. For tonic A, a vector holding only G# scores 0
    // with natural and 0.12 with harmonic minor, so 0.12 is credited.
    member->ResetScores();
    Feed(*member, values);
    for (int t = 0; t < 12; ++t)
      if (member->Score(t) > best[t]) best[t] = member->Score(t);
  }
  for (int t = 0; t < 12; ++t) FScores[t] += best[t];
  for (int p = 0; p < 12; ++p) FHeard += values[p];
}

void MultiKeyProbabilityFilter::AccumulateCounts(const int counts[12]) { Accumulate(counts); }

void MultiKeyProbabilityFilter::AccumulateChroma(const double chroma[12]) { Accumulate(chroma); }

KeyProbabilitySet MultiKeyProbabilityFilter::GetProbabilitySet() const {
  return KeyProbabilitySet::FromScoresPerChroma(FScores, FHeard, FMajor, FModeName);
}

bool MultiKeyProbabilityFilter::IsEmpty() const { return !AnyPositive(FScores); }

// --- The key scorer's filters ------------------------------------------------

std::vector<std::unique_ptr<KeyProbabilityFilter>> MakeKeyScorerFilters() {
  // Weights of the notes 0..11 semitones above the tonic: tonic 0.2, third
  // and fifth 0.16, the other scale notes 0.12, notes outside the scale 0.
  static constexpr double kIonian[12] = {0.2, 0, 0.12, 0, 0.16, 0.12, 0, 0.16, 0, 0.12, 0, 0.12};
  // Differs from ionian in the fourth, raised from 5 to 6 semitones.
  static constexpr double kLydian[12] = {0.2, 0, 0.12, 0, 0.16, 0, 0.12, 0.16, 0, 0.12, 0, 0.12};
  // Differs from ionian in the seventh, lowered from 11 to 10 semitones.
  static constexpr double kMixolydian[12] = {0.2, 0, 0.12, 0, 0.16, 0.12,
                                             0,   0.16, 0, 0.12, 0.12, 0};
  // Natural and harmonic minor.
  static constexpr double kAeolian[2][12] = {
      {0.2, 0, 0.12, 0.16, 0, 0.12, 0, 0.16, 0.12, 0, 0.12, 0},
      {0.2, 0, 0.12, 0.16, 0, 0.12, 0, 0.16, 0.12, 0, 0, 0.12}};
  // Dorian, and minor with major sixth and major seventh.
  static constexpr double kDorian[2][12] = {
      {0.2, 0, 0.12, 0.16, 0, 0.12, 0, 0.16, 0, 0.12, 0.12, 0},
      {0.2, 0, 0.12, 0.16, 0, 0.12, 0, 0.16, 0, 0.12, 0, 0.12}};
  // Differs from natural minor in the second, lowered from 2 semitones to 1.
  static constexpr double kPhrygian[12] = {0.2, 0.12, 0, 0.16, 0, 0.12, 0, 0.16, 0.12, 0, 0.12, 0};

  std::vector<std::unique_ptr<KeyProbabilityFilter>> filters;
  filters.reserve(6);
  // RankCandidates keeps the first of equal scores, so the order of these calls decides ties.
  filters.push_back(std::make_unique<SingleKeyProbabilityFilter>(1, "ionian", kIonian, 12));
  filters.push_back(std::make_unique<SingleKeyProbabilityFilter>(1, "lydian", kLydian, 12));
  filters.push_back(std::make_unique<SingleKeyProbabilityFilter>(1, "mixolydian", kMixolydian, 12));
  filters.push_back(std::make_unique<MultiKeyProbabilityFilter>(0, "aeolian", &kAeolian[0][0], 2, 12));
  filters.push_back(std::make_unique<MultiKeyProbabilityFilter>(0, "dorian", &kDorian[0][0], 2, 12));
  filters.push_back(std::make_unique<SingleKeyProbabilityFilter>(0, "phrygian", kPhrygian, 12));
  return filters;
}
