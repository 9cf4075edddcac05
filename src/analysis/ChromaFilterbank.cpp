#include "analysis/ChromaFilterbank.h"

#include <cmath>
#include <memory>

#include "analysis/InternTable.h"
#include "common/DebugLog.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A1 upward in equal temperament, rounded as the bank has always used them.
constexpr double kReferenceFrequencies[12] = {
    55.0,     58.27046875, 61.73546875, 65.40640625, 69.295625, 73.41625,
    77.78125, 82.406875,   87.3071875,  92.49875,    97.99875,  103.82625};

constexpr int kCentre = ChromaFilterbank::kSegmentLength / 2;
constexpr int kNotes = ChromaFilterbank::kNotes;

// Kernel terms whose window has fallen below this fraction of its peak are
// left out of the correlation: each is smaller than the rounding error of the
// sum, and the deep tails would otherwise cost denormal arithmetic.
constexpr double kNegligibleWindow = 1e-20;

// Adds rows[d][n] * y[d] over d = 0..count-1 into out[n].
void CorrelateRows(const double* rows, const double* y, int count, double out[12]) {
#if defined(__SSE2__)
  // Twelve notes are six pairs of doubles. Two samples per step go into
  // separate sums, so the adds do not wait on each other.
  __m128d even[6];
  __m128d odd[6];
  for (int j = 0; j < 6; ++j) even[j] = odd[j] = _mm_setzero_pd();
  int d = 0;
  for (; d + 1 < count; d += 2) {
    const double* r = rows + static_cast<std::size_t>(d) * kNotes;
    const __m128d x = _mm_set1_pd(y[d]);
    const __m128d z = _mm_set1_pd(y[d + 1]);
#pragma GCC unroll 6
    for (int j = 0; j < 6; ++j) {
      even[j] = _mm_add_pd(even[j], _mm_mul_pd(x, _mm_loadu_pd(r + 2 * j)));
      odd[j] = _mm_add_pd(odd[j], _mm_mul_pd(z, _mm_loadu_pd(r + kNotes + 2 * j)));
    }
  }
  if (d < count) {
    const double* r = rows + static_cast<std::size_t>(d) * kNotes;
    const __m128d x = _mm_set1_pd(y[d]);
    for (int j = 0; j < 6; ++j) even[j] = _mm_add_pd(even[j], _mm_mul_pd(x, _mm_loadu_pd(r + 2 * j)));
  }
  for (int j = 0; j < 6; ++j)
    _mm_storeu_pd(out + 2 * j, _mm_add_pd(_mm_loadu_pd(out + 2 * j), _mm_add_pd(even[j], odd[j])));
#else
  for (int d = 0; d < count; ++d) {
    const double* r = rows + static_cast<std::size_t>(d) * kNotes;
    for (int n = 0; n < kNotes; ++n) out[n] += r[n] * y[d];
  }
#endif
}

InternTable<int, ChromaFilterbank>& BankTable() { return ProcessWideTable<int, ChromaFilterbank>(); }

}  // namespace

ChromaFilterbank::ChromaFilterbank(int rate)
    : FRate(rate), FKernels(static_cast<std::size_t>(kOctaves) * kSegmentLength * kNotes) {
  const double period = 1.0 / rate;
  double frequencies[kNotes];
  for (int n = 0; n < kNotes; ++n) frequencies[n] = kFrequencyFactor * kReferenceFrequencies[n];
  for (int octave = 0; octave < kOctaves; ++octave) {
    const double scale = std::ldexp(1.0, -octave);
    // 1/scale gives every kernel the same gain for a tone at its own
    // frequency, so a note counts alike in whichever octave it sounds. Equal
    // kernel energy (1/sqrt(scale)) would weigh each octave up 3 dB less;
    // as the octaves fold at A, the notes just below A would then outweigh
    // an A, A# or B tonic, and those major keys read as their relative minor.
    const double norm = period / scale;
    FReach[octave] = 0;
    // The kernels are even about the centre: compute each distance once and
    // store it on both sides.
    for (int distance = 0; distance <= kCentre; ++distance) {
      const double t = distance / (rate * scale);
      const double window = std::exp(-M_PI * t * t);
      if (window >= kNegligibleWindow) FReach[octave] = distance;
      double values[kNotes];
      for (int n = 0; n < kNotes; ++n)
        values[n] = norm * window * std::cos(2.0 * M_PI * frequencies[n] * t);
      for (const int sample : {kCentre + distance, kCentre - distance}) {
        if (sample >= kSegmentLength) continue;
        double* row = &FKernels[(static_cast<std::size_t>(octave) * kSegmentLength + sample) * kNotes];
        for (int n = 0; n < kNotes; ++n) row[n] = values[n];
      }
    }
  }
}

double ChromaFilterbank::KernelValue(int octave, int position, int sample, int note) const {
  if (octave < 0 || octave >= kOctaves || position != 0 || sample < 0 ||
      sample >= kSegmentLength || note < 0 || note >= kNotes)
    return 0.0;
  return Row(octave, sample)[note];
}

void ChromaFilterbank::Apply(const float* samples, int stride, int count, double chroma[12],
                             double work[12]) const {
  if (!samples || stride < 1 || count <= 0) return;
  if (count > kSegmentLength) count = kSegmentLength;
  // Fold the segment about its centre: even kernels then need one multiply
  // per pair of samples. y[d] pairs the samples at distance d; the first
  // sample has no partner inside the segment.
  double folded[kCentre + 1];
  auto at = [&](int k) { return k < count ? static_cast<double>(samples[static_cast<std::size_t>(k) * stride]) : 0.0; };
  folded[0] = at(kCentre);
  for (int d = 1; d < kCentre; ++d) folded[d] = at(kCentre + d) + at(kCentre - d);
  folded[kCentre] = at(0);

  for (int octave = 0; octave < kOctaves; ++octave) {
    for (int n = 0; n < kNotes; ++n) work[n] = 0.0;
    const int reach = FReach[octave];
    CorrelateRows(Row(octave, kCentre), folded, reach < kCentre ? reach + 1 : kCentre, work);
    if (reach >= kCentre) {
      const double* first = Row(octave, 0);
      for (int n = 0; n < kNotes; ++n) work[n] += first[n] * folded[kCentre];
    }
    for (int n = 0; n < kNotes; ++n) chroma[n] += std::fabs(work[n]);
  }
}

const ChromaFilterbank* FilterbankCache::GetOrCreate(int rate) {
  if (rate <= 0) {
    DebugLog("FilterbankCache: no filterbank for rate %d", rate);
    return nullptr;
  }
  return BankTable().GetOrCreate(rate, [rate] { return std::make_unique<ChromaFilterbank>(rate); });
}
