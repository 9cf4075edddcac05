#pragma once
// The analysis engine's one concrete form. Waveform values are the mono
// signal band-filtered to about 132-215 Hz (kick drum and bass), one per 100
// frames. The tempo comes from an onset function of the band's level at
// those values: every candidate BPM of a range is scored by autocorrelation
// at one, four and eight beats (a winner at two thirds of a broken beat's
// tempo gives way to three quarters of itself or the double of that, see
// ThreeTwoCheck), the winner's period is refined to the best whole lag, and
// beat tracking from the strongest onset then marks each beat in the waveform
// values (kBeatMark; kBeatRestartMark where tracking restarts after a lost
// stretch) and averages the tempi it measured into the final BPM, which a
// straight-line fit of the steady beats then refines (BeatGridFit).
//
// Positions and periods count waveform values (441 per second); a period P
// is 26,460 / P BPM.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/QVAudioDetection.h"
#include "effects/FilterBank.h"

constexpr int kOnsetKernelLength = 66;

class QVAudioDetectionPexla : public QVAudioDetection {
 public:
  QVAudioDetectionPexla();
  ~QVAudioDetectionPexla() override;

  float GetBPM() override;
  // The tempo is one value for the whole track.
  float GetBPMAt(int frame) override;

 protected:
  void OnStart() override;
  void ProcessEnvelope(float* mono, int frames, float* waveform) override;
  void WaveformMoved(const float* from, const float* to) override;
  // bpmHint selects the candidates: 0 76..150 BPM, -1 56..100, -2 101..195,
  // n > 0 n - 1 .. n + 1 (limited to 1..299); below -2 it acts as 0. Tracks
  // shorter than ten whole seconds get BPM 0 and no marks. Returns 1.
  int EstimateTempo(float* waveform, int count, int bpmHint) override;

 private:
  // The onset function and the waveform it marks. Reads at or past `size`
  // (the onset function) or `count` (the waveform) see 0 and write nothing.
  struct TTrackData {
    const float* FOnset;
    int FSize;
    float* FWaveform;
    int FCount;
    float Onset(int i) const { return i >= 0 && i < FSize ? FOnset[i] : 0.0f; }
    void Mark(int i, float mark) const;
    void Unmark(int from, int to) const;  // [from, to)
  };
  // One tracking pass: its score, the tempo it measured (-1 when it covered
  // 20 beats or fewer, or stopped early) and where it stopped early.
  struct TTrackPass {
    double FScore = 0.0;
    float FTempo = -1.0f;
    bool FStopped = false;
    int FStop = -1;
  };

  // The BPM, 0 for short tracks, -1 when the best candidate lies below 10.
  // levels: the level of each waveform value (CollectLevels).
  float ComputeBPM(int count, float* waveform, const float* levels, float* onset, int onsetSize,
                   int seconds, int hint);
  // levels: count non-negative values.
  void ComputeOnsets(const float* levels, int count, float* onset, int length) const;
  void TrackBeats(const TTrackData& data, float bpm, int start, int end);
  TTrackPass TrackBeatsForward(const TTrackData& data, float bpm, float pos, int end, float peak,
                               bool marks);
  TTrackPass TrackBeatsBackward(const TTrackData& data, float bpm, float pos, int lower,
                                float peak, bool marks);
  using TTrackPassFunction = TTrackPass (QVAudioDetectionPexla::*)(const TTrackData&, float, float,
                                                                   int, float, bool);
  // The best of eight phases anchor + k x step for a pass at bpm (the first
  // on ties), then that pass with marks from the best phase with the tempo
  // the best trial measured (bpm when it measured none above 10). Writes the
  // phase.
  TTrackPass SearchAndMark(TTrackPassFunction pass, const TTrackData& data, float bpm, int anchor,
                           float step, int bound, float peak, float* phase);
  // The strongest |onset| above threshold (and 0) in the window around cur,
  // the first on ties; -1 when none.
  static int FindBeatInWindow(const TTrackData& data, float cur, int halfWidth, float threshold);
  void AddMeasuredTempo(TTrackPass& pass, float period, int beats);

  // Per block fed, the band's level at each of its waveform values: the
  // largest |sample| within one value either side. The waveform values are
  // point samples of the band, which alias a steady tone near the band's edge
  // into a slow swell that hides the beat; its level stays flat. Runs are
  // kept by the address of the block's first waveform value, since a deck
  // feeds its blocks in the order it loads them. Written by the feeding
  // thread, read by the estimation after it; reset by OnStart.
  struct TLevelRun {
    std::uintptr_t FAt;
    std::size_t FFirst;
    int FCount;
  };
  // The level of each waveform value of waveform[0 .. count): the runs fed
  // for those values, |value| where none was.
  void CollectLevels(const float* waveform, int count, std::vector<float>& levels) const;

  std::vector<float> FLevels;
  std::vector<TLevelRun> FLevelRuns;
  float FCarryPeak = 0.0f;  // the last step's peak of the previous block

  FilterBank FLowPass;
  FilterBank FHighPass;
  float FBPM = 0.0f;
  double FOnsetKernel[kOnsetKernelLength];
  double FBPMSum = 0.0;
  int FBPMCount = 0;
};
