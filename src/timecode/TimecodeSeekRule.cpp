/*
 * Measures the medium passed since an unconfirmed boundary as speed times frames, and turns a
 * confirmed one into a deck position. The pending boundary and its distance carry over between
 * calls, so the confirmation may come in a later block. If one block confirms twice, the later
 * position wins.
 */
#include "timecode/TimecodeSeekRule.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kUnit = TimecodeDecoder::kFrameUnitSamples;
constexpr double kFrame = TimecodeDecoder::kFrameSamples;
constexpr double kHalfWave = TimecodeDecoder::kSamplesPerCycle / 2.0;
constexpr double kQuarter = TimecodeDecoder::kSamplesPerCycle / 4.0;
// The medium between a boundary and the one that confirms it.
constexpr double kConfirmAfter = 0.5 * kUnit;
constexpr double kConfirmBefore = 1.5 * kUnit;

}  // namespace

double TimecodeSeekRule::MediumAt(const TTimecodeBoundary& b) {
  return b.direction > 0 ? b.value * kUnit + kFrame + kQuarter : (b.value + 1) * kUnit - kFrame - kHalfWave + kQuarter;
}

void TimecodeSeekRule::Reset() {
  // With 0 here, a first boundary of value 1 counts as following and causes no jump.
  FLast = 0;
  FPending.value = -1;
  FMediumSincePending = 0.0;
}

double TimecodeSeekRule::Next(const TTimecodeBoundary* boundaries, int count, double speed, int frames) {
  const double pace = std::fabs(speed);
  double target = -1.0;
  int at = 0;
  for (int i = 0; i < count; ++i) {
    const TTimecodeBoundary& b = boundaries[i];
    // Runs before the value check, so skipped boundaries still add their stretch.
    if (FPending.value >= 0) FMediumSincePending += pace * (b.frame - at);
    at = b.frame;
    // Values from 1 on, both sides of the boundary.
    if (b.value <= 0 || b.value - b.direction <= 0) continue;
    if (std::abs(FLast - b.value) <= 1) {
      FLast = b.value;
      FPending.value = -1;
      continue;
    }
    if (FPending.value >= 0 && b.direction == FPending.direction && b.value == FPending.value + b.direction &&
        FMediumSincePending >= kConfirmAfter && FMediumSincePending <= kConfirmBefore) {
      // Goes back to the block's start with the sign of the speed: at speed -1 and frame 100 the
      // start lies 100 samples higher. Negative results become 0, since -1 means no jump.
      target = std::max(0.0, std::round(MediumAt(b) - b.frame * speed));
      FLast = b.value;
      FPending.value = -1;
      continue;
    }
    FPending = b;
    FMediumSincePending = 0.0;
  }
  if (FPending.value >= 0) {
    FMediumSincePending += pace * (frames - at);
    if (FMediumSincePending > kConfirmBefore) FPending.value = -1;
  }
  return target;
}
