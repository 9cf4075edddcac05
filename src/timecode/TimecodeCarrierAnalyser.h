#pragma once
// The carrier decoder's analysis: the strongest bin of each frame's
// spectrum (signed: above 128 is a negative frequency), optionally replaced
// by the median of the last 3 or 5 peak bins, refined by interpolation to a
// frequency in bins, and the frame's total power as the raw level. The
// first five frames after a reset give zeros (the warm-up). Audio thread;
// no allocation; one owner thread at a time.
#include "timecode/TimecodeCarrierFramer.h"
#include "timecode/TimecodeMedians.h"

struct TimecodeCarrierResult {
  double frequency = 0.0;  // in bins, signed
  double level = 0.0;      // total power / 256^2
  int spread = 0;          // peak-bin spread over the tracker's window; kept as it was during warm-up
  int peakBin = 0;
  // The spectrum looks like a pilot's: the peak and its two neighbours hold
  // at least kPeakShare of the power (noise spreads it), and their mirror
  // bins at most kMirrorShare of theirs (a sound in step on both channels,
  // as most of music, is alike on both sides).
  bool pilotShaped = false;
};

class TimecodeCarrierAnalyser {
 public:
  static constexpr int kLength = TimecodeCarrierFramer::kLength;
  static constexpr int kWarmUpFrames = 5;
  static constexpr double kPeakShare = 0.5;
  static constexpr double kMirrorShare = 0.05;

  TimecodeCarrierAnalyser();

  // Takes samples up to the end of the next frame; returns the number taken.
  // When a frame ends, *done is set and result filled.
  int Process(const float* left, const float* right, int n, int hop, TimecodeCarrierResult* result, bool* done);
  void Reset();
  // 3 or 5 (anything else is ignored); the new tracker starts empty.
  void SetTrackerLength(int length);
  void SetWarmUp(int frames) { FWarmUp = frames; }
  int WarmUp() const { return FWarmUp; }
  void SetPeakTracking(bool on) { FPeakTracking = on; }
  bool PeakTracking() const { return FPeakTracking; }

  // State, for saving and restoring it. The framer's (TimecodeCarrierFramer);
  // the tracker's window of peak bins, newest first (TrackerLength()
  // values); a spectrum of the history, which 0 the previous frame's and 1
  // the one before (kLength values each; another which is ignored).
  void SetFramerState(const float* left, const float* right, int writeIndex, int counter) {
    FFramer.SetState(left, right, writeIndex, counter);
  }
  void GetFramerState(float* left, float* right, int* writeIndex, int* counter) const {
    FFramer.GetState(left, right, writeIndex, counter);
  }
  void SetTrackerState(const int32_t* bins) { FTracker->SetState(bins); }
  void GetTrackerState(int32_t* bins) const { FTracker->GetState(bins); }
  int TrackerLength() const { return FTracker->StateSize(); }
  void SetHistory(int which, const float* re, const float* im);
  void GetHistory(int which, float* re, float* im) const;

 private:
  void RotateHistory();

  int FWarmUp = 0;
  bool FPeakTracking = true;
  TimecodeComplex FCurrent[kLength] = {};
  TimecodeComplex FPrevious[kLength] = {};
  TimecodeComplex FSecondPrevious[kLength] = {};
  TimecodeCarrierFramer FFramer;
  TimecodeIntMedian3 FTracker3;
  TimecodeIntMedian5 FTracker5;
  TimecodeIntSmoother* FTracker = &FTracker5;
};
