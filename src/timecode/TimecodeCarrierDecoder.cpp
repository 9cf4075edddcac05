/*
 * Turns stereo blocks into speed, level and spread results, one per hop of decimated samples.
 * Decode runs each block in place through the decimator and two filters per channel, then feeds it
 * to the analyser, whose frequency becomes the speed and whose median-smoothed power becomes the
 * level. Filters, framer and smoothers keep their state between calls, so a hop may span blocks.
 * Configure, Reset and the state setters hold FEnabled false while they work, and Decode then
 * gives no results.
 */
#include "timecode/TimecodeCarrierDecoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "timecode/TimecodeArctan.h"

namespace {
// Below this level the speed is 0.
constexpr double kSpeedFloorLevel = 0.005;
}  // namespace

TimecodeCarrierDecoder::TimecodeCarrierDecoder(double designRate, int hop, int maximumStages, bool warmUp,
                                               double speedScale)
    : FDecimator(maximumStages), FHop(hop), FSpeedScale(speedScale), FDesignRate(designRate) {
  Reset();
  // Must follow Reset, which starts the warm-up again; a count past kWarmUpFrames makes the first
  // frame count as warmed up.
  if (!warmUp) FAnalyser.SetWarmUp(TimecodeCarrierAnalyser::kWarmUpFrames + 2);
}

void TimecodeCarrierDecoder::Decode(float* left, float* right, int n, double* speed, double* level, int* spread,
                                    int* count, double sampleRate) {
  const int room = *count;
  *count = 0;
  FLockedResults = 0;
  if (!FEnabled || n <= 0) return;
  const double ratio = sampleRate / FDesignRate;
  int m = 0;
  FDecimator.Process(left, right, left, right, n, &m);
  FLeft1.Process(left, left, m);
  FLeft2.Process(left, left, m);
  FRight1.Process(right, right, m);
  FRight2.Process(right, right, m);

  int results = 0;
  for (int at = 0; at < m;) {
    TimecodeCarrierResult r;
    // The analyser leaves spread untouched during warm-up, so the caller's own value is passed in
    // and comes back unchanged.
    r.spread = results < room ? spread[results] : 0;
    bool done = false;
    // With hop 64 and 150 samples, frames end after 64 and 128; the last 22 wait in the framer for
    // the next call.
    at += FAnalyser.Process(left + at, right + at, m - at, FHop, &r, &done);
    if (!done) break;
    FCurrentPeakBin = r.peakBin;
    double smoothed;
    FLevelSmoother->Process(&r.level, &smoothed, nullptr, 1);
    double u = 10.0 * std::log10(std::max(smoothed, 1e-16)) - FLevelReference;
    if (u > 0) u *= 10.0;
    // Maps decibels around the reference onto 0 to 1, with 0.5 at the reference. With slope 10 and
    // reference 0, a smoothed power of 0.1 gives u = -10 and a level near 0.003, below the floor,
    // so the speed is 0.
    const double lv = std::min(0.5 + TimecodeArctan::Evaluate(FLevelSlope * u) * std::numbers::inv_pi, 1.0);
    const double sp = lv < kSpeedFloorLevel ? 0.0 : r.frequency * ratio * FSpeedScale;
    // Frames beyond the caller's room are still analysed, which keeps the running state in step;
    // only their results are dropped.
    if (results < room) {
      if (lv >= kSpeedFloorLevel && r.pilotShaped && r.spread <= kLockedSpread) ++FLockedResults;
      speed[results] = sp;
      level[results] = lv;
      spread[results] = r.spread;
      ++results;
    }
  }
  *count = results;
}

void TimecodeCarrierDecoder::SetShelfGain(double gain) {
  for (TimecodeShelfFilter* f : {&FLeft1, &FRight1, &FLeft2, &FRight2}) f->SetGain(static_cast<float>(gain));
}

// Each stage halves the rate: two stages turn 48000 into 12000. Configure leaves the coefficients
// alone, so call this again after changing stages.
void TimecodeCarrierDecoder::SetHighPassCutoff(double frequency) {
  FLeft1.SetCutoff(frequency, FDesignRate / (1 << FDecimator.Stages()));
  FLeft2.SetCutoff(frequency, FDesignRate / (1 << FDecimator.Stages()));
  FRight1.SetCoefficient(FLeft1.Coefficient());
  FRight2.SetCoefficient(FLeft1.Coefficient());
}

void TimecodeCarrierDecoder::Reset() {
  FEnabled = false;
  FCurrentPeakBin = 0;
  FAnalyser.Reset();
  FLevelSmoother->Reset();
  FDecimator.Reset();
  for (TimecodeShelfFilter* f : {&FLeft1, &FRight1, &FLeft2, &FRight2}) f->SetState(0.0f);
  FEnabled = true;
}

void TimecodeCarrierDecoder::Configure(int stages, int hop, int medianLength, bool peakTracking) {
  if (stages < 0 || stages > FDecimator.MaximumStages()) return;
  FEnabled = false;
  FDecimator.SetStages(stages);
  FHop = hop;
  FAnalyser.SetTrackerLength(medianLength);
  FAnalyser.SetPeakTracking(peakTracking);
  // Same test as the analyser's, so both medians keep equal lengths; the reset drops values left
  // from earlier use.
  if (medianLength == 3 || medianLength == 5) {
    FLevelSmoother = medianLength == 3 ? static_cast<TimecodeSmoother*>(&FLevelSmoother3) : &FLevelSmoother5;
    FLevelSmoother->Reset();
  }
  FEnabled = true;
}

void TimecodeCarrierDecoder::SetFramerState(const float* left, const float* right, int writeIndex, int counter) {
  FEnabled = false;
  FAnalyser.SetFramerState(left, right, writeIndex, counter);
  FEnabled = true;
}

void TimecodeCarrierDecoder::SetTrackerState(const int32_t* bins) {
  FEnabled = false;
  FAnalyser.SetTrackerState(bins);
  FEnabled = true;
}

void TimecodeCarrierDecoder::SetHistory(int which, const float* re, const float* im) {
  FEnabled = false;
  FAnalyser.SetHistory(which, re, im);
  FEnabled = true;
}

void TimecodeCarrierDecoder::SetWarmUp(int counter) {
  FEnabled = false;
  FAnalyser.SetWarmUp(counter);
  FEnabled = true;
}

void TimecodeCarrierDecoder::SetPeakTracking(bool on) {
  FEnabled = false;
  FAnalyser.SetPeakTracking(on);
  FEnabled = true;
}

// Call after Configure, which picks the smoother and clears it.
void TimecodeCarrierDecoder::SetLevelSmootherState(const double* values) {
  FEnabled = false;
  FLevelSmoother->SetState(values);
  FEnabled = true;
}

void TimecodeCarrierDecoder::SetLeftFilterStates(float first, float second) {
  FEnabled = false;
  FLeft1.SetState(first);
  FLeft2.SetState(second);
  FEnabled = true;
}

void TimecodeCarrierDecoder::SetRightFilterStates(float first, float second) {
  FEnabled = false;
  FRight1.SetState(first);
  FRight2.SetState(second);
  FEnabled = true;
}

void TimecodeCarrierDecoder::SetDecimatorState(const double* left, const double* right) {
  FEnabled = false;
  FDecimator.SetState(left, right);
  FEnabled = true;
}
