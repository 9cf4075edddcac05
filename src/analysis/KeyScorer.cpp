/*
 * Gathers chroma until enough time is pending, feeds it normalised to the filters and ranks their
 * scores into one key. Ranking reads only what has been flushed, so a tail of 0.1 s or less counts
 * only after FlushIfPending. A result points to shared key objects, and ToText turns it into text.
 */
#include "analysis/KeyScorer.h"

#include <cstdio>

#include "analysis/MusicalKey.h"
#include "common/DebugLog.h"

KeyScorer::KeyScorer(double /*segmentDurationMs*/) : FFilters(MakeKeyScorerFilters()) {}

void KeyScorer::AddChroma(const double* chroma, double seconds, int count) {
  FPendingSeconds += seconds;
  if (chroma)
    for (int i = 0; i < count && i < 12; ++i) FPendingChroma[i] += chroma[i];
  // Two calls of 0.06 s flush on the second one, at 0.12 s.
  if (FPendingSeconds > 0.1) Flush();
}

void KeyScorer::Flush() {
  double sum = 0.0;
  for (double v : FPendingChroma) sum += v;
  // Scaling to a sum of 1 gives loud and quiet flushes the same weight. A silent one stays all
  // zeros and adds nothing to the scores.
  if (sum > 0.0)
    for (double& v : FPendingChroma) v /= sum;
  for (const auto& filter : FFilters) filter->AccumulateChroma(FPendingChroma);
  FPendingSeconds = 0.0;
  for (double& v : FPendingChroma) v = 0.0;
}

void KeyScorer::FlushIfPending() {
  if (FPendingSeconds > 0.0) Flush();
}

bool KeyScorer::IsEmpty() const {
  for (const auto& filter : FFilters)
    if (!filter->IsEmpty()) return false;
  return true;
}

void KeyResult::ToText(char* out, bool verbose) const {
  if (!out) return;
  char name[kKeyNameSize] = "";
  if (FKey) FKey->Name(name);
  if (!verbose) {
    std::snprintf(out, kKeyResultTextSize, "%s", name);
    return;
  }
  char second[kKeyNameSize] = "";
  if (FSecondKey) FSecondKey->Name(second);
  std::snprintf(out, kKeyResultTextSize, "[key: %s->%s, accuracy: %f]", name, second, FAccuracy);
}

namespace {

std::optional<KeyResult> RankCandidates(const KeyScorer& scorer) {
  ScoredKeyList candidates;
  double largest = -1e13;
  double smallest = 1e13;
  double totals = 0.0;
  for (const auto& filter : scorer.Filters()) {
    const KeyProbabilitySet set = filter->GetProbabilitySet();
    set.AppendCandidates(candidates);
    if (set.MaxValue() > largest) largest = set.MaxValue();
    if (set.MinValue() < smallest) smallest = set.MinValue();
    totals += set.Total();
  }
  if (candidates.Count() == 0) return std::nullopt;

  // With six sets that each add up to 1 the mean is 6 / 72 = 0.083. A largest value of 0.2 and a
  // smallest of 0 then give (0.2 - 0.083) / 0.2 = 0.58.
  const double mean = totals / (12.0 * static_cast<double>(scorer.Filters().size()));
  double accuracy = 0.0;
  // All sets flat: nothing stands out (and the ratio would be 0 / 0).
  if (largest > smallest) accuracy = (largest - mean) / (largest - smallest);
  if (accuracy < 0.0) accuracy = 0.0;
  if (accuracy > 1.0) accuracy = 1.0;

  // Only the single best candidate counts; the first of equal scores wins.
  int best = 0;
  for (int i = 1; i < candidates.Count(); ++i)
    if (candidates[i].score > candidates[best].score) best = i;

  KeyResult result;
  // No runner-up is worked out, so verbose text shows nothing after the arrow.
  result.FSecondKey = NoKey();
  // With all scores at 0 the first candidate, A, would otherwise win although nothing was heard.
  if (candidates[best].score == 0.0) {
    result.FKey = NoKey();
    result.FAccuracy = 0.0;
  } else {
    result.FKey = candidates[best].key;
    result.FAccuracy = accuracy;
  }
  return result;
}

}  // namespace

std::optional<KeyResult> debugKeyScores(const KeyScorer& scorer) {
  // Interning a key the first time may allocate; a failure costs this
  // segment's running result, not the track.
  try {
    return RankCandidates(scorer);
  } catch (...) {
    DebugLog("debugKeyScores(): error creating debug output");
    return std::nullopt;
  }
}
