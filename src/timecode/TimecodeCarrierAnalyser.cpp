/*
 * Finds the carrier's frequency and level in each spectrum the framer completes. The strongest bin
 * goes through a median tracker, and its neighbours refine it to a fraction of a bin. The median
 * answers late, so with peak tracking on the refinement reads an older spectrum from the history,
 * which moves on once per completed frame. Callers feed samples through Process and read the
 * result only when done is set.
 */
#include "timecode/TimecodeCarrierAnalyser.h"

#include <algorithm>
#include <cstring>

#include "timecode/TimecodePeakInterpolator.h"

namespace {
double Power(TimecodeComplex z) { return static_cast<double>(z.re) * z.re + static_cast<double>(z.im) * z.im; }
}  // namespace

TimecodeCarrierAnalyser::TimecodeCarrierAnalyser() { Reset(); }

void TimecodeCarrierAnalyser::Reset() {
  std::fill(FCurrent, FCurrent + kLength, TimecodeComplex{});
  std::fill(FPrevious, FPrevious + kLength, TimecodeComplex{});
  std::fill(FSecondPrevious, FSecondPrevious + kLength, TimecodeComplex{});
  FFramer.Reset();
  FTracker->Reset();
  FWarmUp = 0;
}

void TimecodeCarrierAnalyser::SetTrackerLength(int length) {
  if (length != 3 && length != 5) return;
  // The new tracker starts empty; the spectra and the warm-up count are kept.
  FTracker = length == 3 ? static_cast<TimecodeIntSmoother*>(&FTracker3) : &FTracker5;
  FTracker->Reset();
}

void TimecodeCarrierAnalyser::SetHistory(int which, const float* re, const float* im) {
  if (which != 0 && which != 1) return;
  TimecodeComplex* spectrum = which == 0 ? FPrevious : FSecondPrevious;
  for (int k = 0; k < kLength; ++k) spectrum[k] = {re[k], im[k]};
}

void TimecodeCarrierAnalyser::GetHistory(int which, float* re, float* im) const {
  if (which != 0 && which != 1) return;
  const TimecodeComplex* spectrum = which == 0 ? FPrevious : FSecondPrevious;
  for (int k = 0; k < kLength; ++k) {
    re[k] = spectrum[k].re;
    im[k] = spectrum[k].im;
  }
}

void TimecodeCarrierAnalyser::RotateHistory() {
  // The older copy goes first; the other way round both histories would hold the current spectrum.
  std::memcpy(FSecondPrevious, FPrevious, sizeof FPrevious);
  std::memcpy(FPrevious, FCurrent, sizeof FCurrent);
}

int TimecodeCarrierAnalyser::Process(const float* left, const float* right, int n, int hop,
                                     TimecodeCarrierResult* result, bool* done) {
  const int taken = FFramer.Push(left, right, n, hop, done);
  if (!*done) return taken;
  std::memcpy(FCurrent, FFramer.Spectrum(), sizeof FCurrent);

  // Warm-up frames report zeros and do not reach the tracker, but they do fill the history that
  // later frames read.
  if (FWarmUp < kWarmUpFrames) {
    ++FWarmUp;
    result->frequency = 0.0;
    result->level = 0.0;
    result->peakBin = 0;
    result->pilotShaped = false;
    if (FPeakTracking) RotateHistory();
    return taken;
  }

  double total = 0.0;
  float peakPower = -1.0f;
  int peak = 0;
  for (int k = 0; k < kLength; ++k) {
    const float power = FCurrent[k].re * FCurrent[k].re + FCurrent[k].im * FCurrent[k].im;
    total += power;
    if (power > peakPower) {  // the first of equal values
      peakPower = power;
      peak = k;
    }
  }
  // Bins above the middle are negative frequencies: kLength - 3 becomes -3. The median needs this
  // signed form, or a peak wavering around 0 would jump between both ends.
  int bin = peak > kLength / 2 ? peak - kLength : peak;

  int32_t tracked, spread;
  FTracker->Process(&bin, &tracked, &spread, 1);
  result->spread = spread;
  if (FPeakTracking) bin = tracked;
  const int k = bin < 0 ? bin + kLength : bin;

  // The spectrum the median's delay points at.
  const TimecodeComplex* x = !FPeakTracking ? FCurrent : (FTracker == &FTracker5 ? FSecondPrevious : FPrevious);
  const TimecodeComplex below = x[(k + kLength - 1) % kLength];
  const TimecodeComplex above = x[(k + 1) % kLength];
  const double offset = std::clamp(TimecodePeakInterpolator::Offset(x[k], below, above), -0.5, 0.5);
  // The offset is added to the signed bin: bin kLength - 3 with offset 0.2 gives -2.8.
  result->frequency = k <= kLength / 2 ? k + offset : offset - (kLength - k);
  // The level comes from the current spectrum, even when the frequency is read from an older one.
  result->level = total / (static_cast<double>(kLength) * kLength);
  result->peakBin = bin;
  // A pilot is one tone on one side of the spectrum: the bins around the
  // peak hold most of the power and their mirror bins almost none.
  double around = 0.0, mirrored = 0.0, all = 0.0;
  for (int d = -1; d <= 1; ++d) {
    // The mask wraps -1 to the last bin, which needs kLength to be a power of two.
    const int at = (k + d) & (kLength - 1);
    around += Power(x[at]);
    // Bin 0 is its own mirror, so a peak there gives equal sums around and mirrored.
    mirrored += Power(x[(kLength - at) & (kLength - 1)]);
  }
  for (int j = 0; j < kLength; ++j) all += Power(x[j]);
  result->pilotShaped = around >= kPeakShare * all && mirrored <= kMirrorShare * around;

  // Has to stay last, because x may point into the history that this overwrites.
  if (FPeakTracking) RotateHistory();
  return taken;
}
