#pragma once
// Measures, every hop of the input, the speed of the timecode's quadrature
// pilot tone (left + i right: a forward tone lies at a positive frequency,
// a backward one at a negative) and the signal level (0 to 1). Below level
// 0.005 the speed is 0. The input is optionally halved in rate and
// high-passed first.
//
// Threads: built and configured outside the audio thread or by its owner
// between decode calls (Configure, Reset and the setters must not run
// during Decode); Decode runs on the audio thread and allocates nothing.
// Every member belongs to the one thread that owns the decoder.
#include <cstdint>

#include "timecode/TimecodeCarrierAnalyser.h"
#include "timecode/TimecodeHalfbandDecimator.h"
#include "timecode/TimecodeMedians.h"
#include "timecode/TimecodeShelfFilter.h"

class TimecodeCarrierDecoder {
 public:
  // designRate: the rate the speed scale is meant for; hop: analysis
  // samples per result; warmUp false skips the five zero results.
  TimecodeCarrierDecoder(double designRate, int hop, int maximumStages, bool warmUp, double speedScale);

  // Filters left and right in place (n samples each), then writes one result
  // per hop into speed, level and spread: at most *count results (in: room
  // in the arrays; out: results written).
  void Decode(float* left, float* right, int n, double* speed, double* level, int* spread, int* count,
              double sampleRate);

  // How many results of the last Decode had a locked carrier: a level above
  // the speed floor, a spectrum shaped like a pilot's and a peak-bin spread
  // of at most kLockedSpread.
  int LockedResults() const { return FLockedResults; }
  static constexpr int kLockedSpread = 2;

  void SetLevelSlope(double slope) { FLevelSlope = slope; }
  void SetLevelReference(double decibels) { FLevelReference = decibels; }
  void SetShelfGain(double gain);
  // At the analysis rate of the stages in use: configure first.
  void SetHighPassCutoff(double frequency);
  void Reset();
  // Ignored when stages is negative or above the maximum; a median length
  // other than 3 or 5 keeps the previous ones.
  void Configure(int stages, int hop, int medianLength, bool peakTracking);

  // State, for saving and restoring it (the setters hold decoding off while
  // they run). The analyser's: see TimecodeCarrierAnalyser.
  void SetFramerState(const float* left, const float* right, int writeIndex, int counter);
  void GetFramerState(float* left, float* right, int* writeIndex, int* counter) const {
    FAnalyser.GetFramerState(left, right, writeIndex, counter);
  }
  void SetTrackerState(const int32_t* bins);
  void GetTrackerState(int32_t* bins) const { FAnalyser.GetTrackerState(bins); }
  int TrackerStateSize() const { return FAnalyser.TrackerLength(); }
  void SetHistory(int which, const float* re, const float* im);
  void GetHistory(int which, float* re, float* im) const { FAnalyser.GetHistory(which, re, im); }
  // The warm-up counter: frames seen since the reset, up to 5; below 5 a
  // frame gives zeros.
  void SetWarmUp(int counter);
  int WarmUp() const { return FAnalyser.WarmUp(); }
  void SetPeakTracking(bool on);
  // The level smoother's window, newest first (LevelSmootherStateSize()
  // values).
  void SetLevelSmootherState(const double* values);
  void GetLevelSmootherState(double* values) const { FLevelSmoother->GetState(values); }
  int LevelSmootherStateSize() const { return FLevelSmoother->StateSize(); }
  // The high-pass pairs: the first and the second filter of each channel.
  void SetLeftFilterStates(float first, float second);
  void SetRightFilterStates(float first, float second);
  float LeftFilterState1() const { return FLeft1.State(); }
  float LeftFilterState2() const { return FLeft2.State(); }
  float RightFilterState1() const { return FRight1.State(); }
  float RightFilterState2() const { return FRight2.State(); }
  // The decimator's, one array per channel of DecimatorStateSize() values:
  // per stage in use its chain A, chain B and held sample, then the phase.
  void SetDecimatorState(const double* left, const double* right);
  void GetDecimatorState(double* left, double* right) const { FDecimator.GetState(left, right); }
  int DecimatorStateSize() const { return FDecimator.StateSize(); }

  int Hop() const { return FHop; }
  void SetHop(int hop) { FHop = hop; }
  int Stages() const { return FDecimator.Stages(); }
  int CurrentPeakBin() const { return FCurrentPeakBin; }
  void SetCurrentPeakBin(int bin) { FCurrentPeakBin = bin; }
  double SpeedScale() const { return FSpeedScale; }
  void SetSpeedScale(double scale) { FSpeedScale = scale; }

 private:
  TimecodeHalfbandDecimator FDecimator;
  TimecodeCarrierAnalyser FAnalyser;
  TimecodeMedian3 FLevelSmoother3;
  TimecodeMedian5 FLevelSmoother5;
  TimecodeSmoother* FLevelSmoother = &FLevelSmoother5;
  TimecodeShelfFilter FLeft1{false}, FRight1{false}, FLeft2{false}, FRight2{false};
  int FHop;
  int FCurrentPeakBin = 0;
  double FLevelReference = 0.0;
  double FSpeedScale;
  double FLevelSlope = 10.0;
  bool FEnabled = true;
  int FLockedResults = 0;
  double FDesignRate;
};
