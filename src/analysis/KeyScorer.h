#pragma once
// The key scorer collects normalised chroma vectors into the six key-profile
// filters; debugKeyScores ranks the 72 candidates (12 tonics x 6 modes) into a
// key and an accuracy figure.
#include <memory>
#include <optional>
#include <vector>

#include "analysis/KeyProbabilityFilter.h"

class MusicalKey;

class KeyScorer {
 public:
  // The segment duration (ms) is accepted for the caller's convenience.
  explicit KeyScorer(double segmentDurationMs = 0.0);

  // Adds `seconds` of audio and the first `count` (at most 12) chroma values
  // to the pending sums; beyond 0.1 s pending they go to the filters.
  void AddChroma(const double* chroma, double seconds, int count);
  void Flush();
  void FlushIfPending();
  bool IsEmpty() const;
  double PendingSeconds() const { return FPendingSeconds; }

  const std::vector<std::unique_ptr<KeyProbabilityFilter>>& Filters() const { return FFilters; }

 private:
  double FPendingSeconds = 0.0;
  double FPendingChroma[12] = {};
  std::vector<std::unique_ptr<KeyProbabilityFilter>> FFilters;
};

class KeyResult {
 public:
  const MusicalKey* FKey = nullptr;
  const MusicalKey* FSecondKey = nullptr;
  double FAccuracy = 0.00001;

  // The key's name ("A#m"), empty without a key; verbose:
  // "[key: A#m->, accuracy: 0.412345]". `out` must hold 128 bytes.
  void ToText(char* out, bool verbose) const;
};

constexpr int kKeyResultTextSize = 128;

// The best of the scorer's candidates, with how clearly it stands out; none
// when there are no candidates.
std::optional<KeyResult> debugKeyScores(const KeyScorer& scorer);
