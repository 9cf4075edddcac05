#pragma once
// Key-profile filters: each scores the twelve tonics of one mode against a
// stream of chroma vectors by correlating every vector with the mode's
// profile rotated to each tonic. Index 0 is A, as in the chroma vectors.
#include <array>
#include <memory>
#include <vector>

class MusicalKey;

constexpr int kModeNameSize = 131;

// A candidate key and its score. The key is shared (interned), not owned.
struct ScoredKey {
  const MusicalKey* key = nullptr;
  double score = 0.0;
};

// The candidates of one ranking: twelve per filter, six filters.
class ScoredKeyList {
 public:
  static constexpr int kCapacity = 72;
  // False (and nothing stored) when the list is full.
  bool Append(const MusicalKey* key, double score);
  int Count() const { return FCount; }
  const ScoredKey& operator[](int i) const { return FItems[i]; }

 private:
  std::array<ScoredKey, kCapacity> FItems{};
  int FCount = 0;
};

// Twelve tonic probabilities of one mode, normally adding up to 1.
class KeyProbabilitySet {
 public:
  // Copies up to twelve values (missing ones are 0), the flag and the name,
  // then logs when the values do not add up to 1.
  KeyProbabilitySet(const double* values, int count, char major, const char* modeName);

  double Value(int i) const { return i >= 0 && i < 12 ? FValues[i] : 0.0; }
  double MaxValue() const;
  double MinValue() const;
  double Total() const;
  bool IsMajor() const { return FMajor != 0; }
  void GetName(char* dst) const;
  // The key of the most probable tonic (the first on ties); NoKey when none.
  const MusicalKey* BestKey() const;
  // Twelve candidates, pitch classes 0..11.
  void AppendCandidates(ScoredKeyList& list) const;

  // The set of twelve running scores divided by their sum. Scores that add
  // up to nothing give a set of zeros, without complaint: that is the state
  // of a filter that has heard nothing, which the detector reads as no key.
  static KeyProbabilitySet FromScores(const std::array<double, 12>& scores, char major,
                                      const char* modeName);
  // The scores divided by the weight of the chroma heard (what a single
  // profile's scores add up to), so that a filter keeping the best of several
  // profiles is not ranked below a single one for matching better. Such a set
  // adds up to 1 or more; it is not checked.
  static KeyProbabilitySet FromScoresPerChroma(const std::array<double, 12>& scores, double heard,
                                               char major, const char* modeName);

 private:
  struct Unchecked {};
  KeyProbabilitySet(const double* values, int count, char major, const char* modeName, Unchecked);

  std::array<double, 12> FValues{};
  char FMajor = 0;
  char FModeName[kModeNameSize] = {};
};

class KeyProbabilityFilter {
 public:
  virtual ~KeyProbabilityFilter() = default;
  virtual void AccumulateCounts(const int counts[12]) = 0;
  virtual void AccumulateChroma(const double chroma[12]) = 0;
  // The running scores normalised by the chroma heard: a single profile's
  // set adds up to 1. A filter that has scored nothing yet gives a set of
  // zeros.
  virtual KeyProbabilitySet GetProbabilitySet() const = 0;
  // True while no score is above 0.
  virtual bool IsEmpty() const = 0;
};

class SingleKeyProbabilityFilter : public KeyProbabilityFilter {
 public:
  // profile: weights of the notes 0..11 semitones above the tonic.
  SingleKeyProbabilityFilter(char major, const char* modeName, const double* profile, int count);

  void AccumulateCounts(const int counts[12]) override;
  void AccumulateChroma(const double chroma[12]) override;
  KeyProbabilitySet GetProbabilitySet() const override;
  bool IsEmpty() const override;

  double Score(int tonic) const { return tonic >= 0 && tonic < 12 ? FScores[tonic] : 0.0; }
  int ResetScores();
  void GetName(char* dst) const;

 private:
  template <class T>
  void Accumulate(const T* values);

  char FMajor;
  char FModeName[kModeNameSize] = {};
  double FRotated[12][12] = {};  // [tonic][pitch class]
  std::array<double, 12> FScores{};
};

// Several profiles of one mode; per vector each tonic is credited with the
// best-matching profile.
class MultiKeyProbabilityFilter : public KeyProbabilityFilter {
 public:
  // profiles: profileCount profiles of count values, one after another.
  MultiKeyProbabilityFilter(char major, const char* modeName, const double* profiles,
                            int profileCount, int count);

  void AccumulateCounts(const int counts[12]) override;
  void AccumulateChroma(const double chroma[12]) override;
  KeyProbabilitySet GetProbabilitySet() const override;
  bool IsEmpty() const override;
  // The running score of a tonic: the sum of its best member's score per vector.
  double Score(int tonic) const { return tonic >= 0 && tonic < 12 ? FScores[tonic] : 0.0; }

 private:
  template <class T>
  void Accumulate(const T* values);

  char FMajor;
  char FModeName[kModeNameSize] = {};
  std::array<double, 12> FScores{};
  double FHeard = 0.0;  // the sum of every value fed
  std::vector<std::unique_ptr<SingleKeyProbabilityFilter>> FMembers;
};

// The six filters of the key scorer, in their fixed order: ionian, lydian,
// mixolydian (major), aeolian, dorian, phrygian (minor).
std::vector<std::unique_ptr<KeyProbabilityFilter>> MakeKeyScorerFilters();
