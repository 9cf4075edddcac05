#pragma once
// A bank of Gaussian-windowed cosine kernels, 8 octaves x 12 notes, each 8,192
// samples long and centred on the middle of a segment. Correlating a segment
// with it gives how strongly each pitch class sounds. A bank depends only on
// its rate and is several megabytes, so it is built once per rate and kept in
// FilterbankCache for the life of the process; a built bank is read-only.
#include <vector>

class ChromaFilterbank {
 public:
  static constexpr int kSegmentLength = 8192;
  static constexpr int kOctaves = 8;
  static constexpr int kPositions = 1;
  static constexpr int kNotes = 12;
  static constexpr double kFrequencyFactor = 0.25;

  // rate must be positive (FilterbankCache checks it).
  explicit ChromaFilterbank(int rate);

  int Rate() const { return FRate; }
  int OctaveCount() const { return kOctaves; }
  int PositionCount() const { return kPositions; }
  double KernelValue(int octave, int position, int sample, int note) const;

  // Correlates count (at most kSegmentLength) samples, taken every `stride`
  // values from `samples`, with every kernel; samples past count count as
  // zero. Per octave the twelve correlations are left in work and their
  // absolute values are added to chroma.
  void Apply(const float* samples, int stride, int count, double chroma[12], double work[12]) const;

 private:
  const double* Row(int octave, int sample) const {
    return &FKernels[(static_cast<std::size_t>(octave) * kSegmentLength + sample) * kNotes];
  }

  int FRate;
  // [octave][sample][note]: the twelve notes of one sample side by side,
  // which is what the correlation reads per input sample.
  std::vector<double> FKernels;
  // Per octave, how far from the centre the kernels still matter; further
  // out the Gaussian window is too small to change any sum.
  int FReach[kOctaves] = {};
};

namespace FilterbankCache {
// The bank of `rate`, built and inserted on first use (one build per rate even
// when several threads ask at once). Null for a rate that is not positive.
const ChromaFilterbank* GetOrCreate(int rate);
}  // namespace FilterbankCache
