#include "analysis/BeatGridFit.h"

#include <cmath>
#include <vector>

#include "analysis/BeatMark.h"

namespace {

constexpr int kMinSpan = 16;    // beats a stretch must cover
constexpr int kMinHeard = 8;    // heard beats it must hold
constexpr double kTolerance = 1.0 / 8.0;  // of a period, between neighbours
constexpr double kLargestChange = 0.01;

struct TBeat {
  double FAt;  // position in values, interpolated
  long FNumber;  // beat number within its stretch
};

// The peak of the onset function near index i, to a fraction of a value.
double PeakPosition(const float* onset, int size, int i) {
  if (i <= 0 || i + 1 >= size) return i;
  const double l = onset[i - 1], c = onset[i], r = onset[i + 1];
  const double bend = l - 2.0 * c + r;
  if (!(bend < 0.0) || c < l || c < r) return i;
  return i + 0.5 * (l - r) / bend;
}

// Least-squares slope of position over beat number; 0 when degenerate.
double Slope(const std::vector<TBeat>& beats) {
  const double n = static_cast<double>(beats.size());
  double sn = 0.0, sx = 0.0;
  for (const TBeat& b : beats) sn += b.FNumber, sx += b.FAt;
  const double mn = sn / n, mx = sx / n;
  double snn = 0.0, snx = 0.0;
  for (const TBeat& b : beats) {
    snn += (b.FNumber - mn) * (b.FNumber - mn);
    snx += (b.FNumber - mn) * (b.FAt - mx);
  }
  return snn > 0.0 ? snx / snn : 0.0;
}

}  // namespace

double FitBeatPeriod(const float* onset, int size, const float* marks, int count, double period,
                     float threshold) {
  if (!onset || !marks || !(period > 0.0)) return 0.0;
  std::vector<TBeat> run, best;
  long bestSpan = 0;
  auto closeRun = [&] {
    const long span = run.empty() ? 0 : run.back().FNumber - run.front().FNumber;
    if (span > bestSpan && static_cast<int>(run.size()) >= kMinHeard) {
      bestSpan = span;
      best = run;
    }
    run.clear();
  };
  for (int i = 0; i < count; ++i) {
    const float mark = LoadWaveValue(marks, i);
    if (!(mark > kBeatMarkThreshold && mark < kBeatMarkThreshold + 10.0f)) continue;
    if (i >= size || !(onset[i] > threshold)) continue;
    const double at = PeakPosition(onset, size, i);
    if (!run.empty()) {
      const double gap = at - run.back().FAt;
      const long beats = std::lround(gap / period);
      if (beats < 1 || std::fabs(gap - beats * period) > kTolerance * period) {
        closeRun();
      } else {
        run.push_back({at, run.back().FNumber + beats});
        continue;
      }
    }
    run.push_back({at, 0});
  }
  closeRun();
  if (bestSpan < kMinSpan) return 0.0;
  const double fitted = Slope(best);
  return std::fabs(fitted / period - 1.0) <= kLargestChange ? fitted : 0.0;
}
