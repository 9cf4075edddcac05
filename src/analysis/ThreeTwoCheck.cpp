#include "analysis/ThreeTwoCheck.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/QVAudioDetection.h"

namespace {

constexpr int kNearValues = 6;     // timing tolerance, in values either side
constexpr int kGridBeats = 16;     // beats per stretch of the grid count
constexpr int kRepeatBeats = 8;    // beat lags of the repetition count
constexpr double kSlack = 0.003;   // period steps of the grid search
// How much better the two counts together must be. On the generated straight
// beats the slower tempo never leads on both; on broken beats read at two
// thirds it leads by 1.5 to 2.3, and the most a right reading gave it was 1.34.
constexpr double kMargin = 1.45;

// The onset function seen with a little timing tolerance, so beats that
// drift or swing a little still meet a grid or a lag.
class TNearOnsets {
 public:
  TNearOnsets(const float* onset, int size, int span)
      : FOnset(onset), FSpan(std::min(span, size)), FNear(static_cast<std::size_t>(std::max(size, 0))) {
    for (int i = 0; i < size; ++i) {
      const float* from = onset + std::max(0, i - kNearValues);
      const float* to = onset + std::min(size, i + kNearValues + 1);
      FNear[i] = *std::max_element(from, to);
    }
  }

  // Per stretch of kGridBeats beats, the mean onset on a grid of `period` at
  // its best phase, averaged over the stretches (a phase per stretch follows
  // a tempo that wanders). 0 when no whole stretch fits.
  double GridStrength(double period) const {
    const int stretch = RoundToInt(kGridBeats * period);
    const int phases = static_cast<int>(std::ceil(period));
    double sum = 0.0;
    int stretches = 0;
    for (int from = 0; from + stretch + phases <= FSpan; from += stretch, ++stretches) {
      double best = 0.0;
      for (int phase = 0; phase < phases; ++phase) {
        double onGrid = 0.0;
        for (int k = 0; k < kGridBeats; ++k) onGrid += FNear[from + phase + RoundToInt(k * period)];
        best = std::max(best, onGrid);
      }
      sum += best / kGridBeats;
    }
    return stretches > 0 ? sum / stretches : 0.0;
  }

  // The period within two slack steps of `period` whose grid is strongest,
  // and that strength.
  double BestGridNear(double period, double* strength) const {
    double best = period;
    *strength = -1.0;
    for (int step = -2; step <= 2; ++step) {
      const double p = period * (1.0 + step * kSlack);
      const double g = GridStrength(p);
      if (g > *strength) {
        *strength = g;
        best = p;
      }
    }
    return best;
  }

  // How well the onsets repeat after each whole number of beats up to
  // kRepeatBeats.
  double BeatRepetition(double period) const {
    double sum = 0.0;
    for (int beats = 1; beats <= kRepeatBeats; ++beats) {
      const int lag = RoundToInt(beats * period);
      for (int i = 0; i + lag < FSpan; ++i) sum += static_cast<double>(FOnset[i]) * FNear[i + lag];
    }
    return sum;
  }

 private:
  const float* FOnset;
  int FSpan;
  std::vector<float> FNear;
};

}  // namespace

bool ThreeQuarterTempoHoldsBetter(const float* onset, int size, int span, double period) {
  if (!onset || size <= 0 || span <= 0 || !(period > 0.0)) return false;
  const TNearOnsets near(onset, size, span);
  double grid, gridSlower;
  const double here = near.BestGridNear(period, &grid);
  const double slower = near.BestGridNear(period * 4.0 / 3.0, &gridSlower);
  if (grid <= 0.0 || gridSlower <= grid) return false;
  const double repetition = near.BeatRepetition(here);
  const double repetitionSlower = near.BeatRepetition(slower);
  if (repetition <= 0.0 || repetitionSlower <= repetition) return false;
  return gridSlower * repetitionSlower > kMargin * grid * repetition;
}
