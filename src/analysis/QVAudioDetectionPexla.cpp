#include "analysis/QVAudioDetectionPexla.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "analysis/BeatGridFit.h"
#include "analysis/BeatMark.h"
#include "audio/codecs/Resample.h"
#include "analysis/TempoHelpers.h"
#include "analysis/ThreeTwoCheck.h"

namespace {

constexpr int kValuesPerSecond = kDetectionRate / kDetectionFramesPerValue;  // 441
constexpr float kPeriodBPM = kValuesPerSecond * 60.0f;                       // 26,460
constexpr int kBandChunk = 8820;   // the band filter's stage buffers hold a chunk
constexpr int kKernelPeak = 33;    // the onset kernel's delay, in values
constexpr int kTrackMargin = 5;    // values left out at both ends of tracking
constexpr int kScoreMultiples[3] = {1, 4, 8};
constexpr int kMultipleCount = 17;  // beat multiples 0..16
constexpr int kMinBPM = 1;
constexpr int kMaxBPM = 299;

// Autocorrelation of values[offset ..] over n values at lag, where values
// holds `size` floats: the products that would read at or past the end count
// as 0 (long lags at low tempi and whole-track lags reach there).
double AutoCorrelationWithin(const float* values, int size, int offset, int n, int lag) {
  if (lag < 0 || offset >= size) return 0.0;
  const int usable = std::min(n, size - offset + 1 - lag);
  return usable < 2 ? 0.0 : AutoCorrelationAt(values + offset, usable, lag);
}

// The best whole lag for a candidate tempo, within one BPM either side, over
// the whole onset function, at the multiple whose lags agreed best (16 when
// none did: no onsets); ties go to the later lag.
int RefineLag(const float* onset, int size, int span, int bpm, const double* sums) {
  int multiple = 16;
  double bestSum = 0.0;
  for (int m = 0; m < kMultipleCount; ++m) {
    if (sums[m] > bestSum) {
      bestSum = sums[m];
      multiple = m;
    }
  }
  const int firstLag = RoundToInt(kPeriodBPM / (bpm + 1.0));
  const int lastLag = RoundToInt(kPeriodBPM / (bpm - 1.0)) - 1;
  double bestR = 0.0;
  int lag = lastLag;
  for (int l = firstLag; l <= lastLag; ++l) {
    const double r = AutoCorrelationWithin(onset, size, 0, span, l * multiple);
    if (r >= bestR) {
      bestR = r;
      lag = l;
    }
  }
  return lag;
}

void CandidateRange(int hint, int* low, int* high) {
  if (hint == -1) {
    *low = 56, *high = 100;
  } else if (hint == -2) {
    *low = 101, *high = 195;
  } else if (hint > 0) {
    *low = hint - 1, *high = hint + 1;
  } else {
    *low = 76, *high = 150;
  }
  // The score table covers 0..299 only, and BPM 0 has no period.
  *low = std::max(*low, kMinBPM);
  *high = std::min(*high, kMaxBPM);
}

}  // namespace

QVAudioDetectionPexla::QVAudioDetectionPexla() {
  FLowPass.SetCutoff(215.0f, 1);
  FHighPass.SetCutoff(132.0f, 0);
  // Rises by 1.145 per value to its peak at kKernelPeak, then falls again.
  for (int k = 0; k < kOnsetKernelLength; ++k)
    FOnsetKernel[k] = std::pow(1.145, std::min(k, kOnsetKernelLength - k));
}

QVAudioDetectionPexla::~QVAudioDetectionPexla() {
  FLowPass.Free();
  FHighPass.Free();
}

float QVAudioDetectionPexla::GetBPM() { return FBPM; }

float QVAudioDetectionPexla::GetBPMAt(int /*frame*/) { return FBPM; }

void QVAudioDetectionPexla::OnStart() {
  FLevels.clear();
  FLevelRuns.clear();
  FCarryPeak = 0.0f;
  FLevels.reserve(static_cast<std::size_t>(std::max(TotalFrames(), 0)) / kDetectionFramesPerValue + kValuesPerSecond);
}

void QVAudioDetectionPexla::CollectLevels(const float* waveform, int count, std::vector<float>& levels) const {
  levels.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) levels[i] = std::fabs(LoadWaveValue(waveform, i));
  const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(waveform);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(waveform + count);
  for (const TLevelRun& run : FLevelRuns) {
    if (run.FAt < base || run.FAt >= end) continue;
    const std::size_t at = (run.FAt - base) / sizeof(float);
    const std::size_t n = std::min<std::size_t>(run.FCount, static_cast<std::size_t>(count) - at);
    std::copy_n(FLevels.begin() + static_cast<std::ptrdiff_t>(run.FFirst), n, levels.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

void QVAudioDetectionPexla::ProcessEnvelope(float* mono, int frames, float* waveform) {
  if (!waveform) return;
  float* work = WorkBuffer();
  std::copy(mono, mono + frames, work);
  // Whole chunks only; a shorter tail stays unfiltered.
  for (int at = 0; at + kBandChunk <= frames; at += kBandChunk) {
    FLowPass.ProcessBand(work + at, kBandChunk);
    FHighPass.ProcessBand(work + at, kBandChunk);
  }
  const int count = ResampledLength(kDetectionRate, frames, kValuesPerSecond);
  if (count <= 0) return;
  // Every 100th sample; the last value from the block's last frame when the
  // block ends inside the last step.
  ResampleArrayLinear(kDetectionRate, kValuesPerSecond, count, work, waveform);
  waveform[count - 1] = work[std::min(kDetectionFramesPerValue * count, frames) - 1];

  // The level around each value: the peaks of the steps before and after it.
  const std::size_t first = FLevels.size();
  float before = FCarryPeak;
  for (int i = 0; i < count; ++i) {
    const int from = kDetectionFramesPerValue * i;
    const int to = std::min(from + kDetectionFramesPerValue, frames);
    float after = 0.0f;
    for (int k = from; k < to; ++k) after = std::max(after, std::fabs(work[k]));
    FLevels.push_back(std::max(before, after));
    before = after;
  }
  FCarryPeak = before;
  FLevelRuns.push_back({reinterpret_cast<std::uintptr_t>(waveform), first, count});
}

void QVAudioDetectionPexla::WaveformMoved(const float* from, const float* to) {
  if (!FLevelRuns.empty() && FLevelRuns.back().FAt == reinterpret_cast<std::uintptr_t>(from))
    FLevelRuns.back().FAt = reinterpret_cast<std::uintptr_t>(to);
}

int QVAudioDetectionPexla::EstimateTempo(float* waveform, int count, int bpmHint) {
  if (!waveform || count < 0) count = 0;
  const int seconds = TotalFrames() / kDetectionRate;
  // Beyond the waveform the onset function dies out within one kernel length,
  // so it needs no more room than that past the values.
  const int length = std::min(kValuesPerSecond * std::max(seconds - 1, 0), count + kOnsetKernelLength);
  const int size = std::max(count, length) + 1;
  std::unique_ptr<float[]> onset(new float[size]());
  std::vector<float> levels;
  CollectLevels(waveform, count, levels);
  const float bpm = ComputeBPM(count, waveform, levels.data(), onset.get(), size, seconds, bpmHint);
  FBPM = bpm < 0.0f ? 0.0f : bpm;
  return 1;
}

void QVAudioDetectionPexla::ComputeOnsets(const float* levels, int count, float* onset,
                                          int length) const {
  // s[j] = sum over k of levels[j - k] x T[k], each product rounded to
  // float and added in k order; built kernel value by kernel value so the
  // inner loop runs over the values.
  const int values = std::min(count, length);
  for (int k = 0; k < kOnsetKernelLength; ++k) {
    const double t = FOnsetKernel[k];
    const int stop = std::min(length, values + k);
    for (int j = k; j < stop; ++j) onset[j] += static_cast<float>(levels[j - k] * t);
  }
  // Rises of s only; s[length] counts as 0.
  for (int i = 0; i < length; ++i) {
    const float next = i + 1 < length ? onset[i + 1] : 0.0f;
    const float rise = next - onset[i];
    onset[i] = rise > 0.0f ? rise : 0.0f;
  }
}

float QVAudioDetectionPexla::ComputeBPM(int count, float* waveform, const float* levels, float* onset,
                                        int onsetSize, int seconds, int hint) {
  const int length = std::min(kValuesPerSecond * std::max(seconds - 1, 0), onsetSize - 1);
  ComputeOnsets(levels, count, onset, length);
  float peak = 0.0f;
  for (int i = 0; i < length; ++i) peak = std::max(peak, onset[i]);
  if (peak > 0.5f)
    for (int i = 0; i < length; ++i) onset[i] /= peak;
  if (seconds < 10) return 0.0f;

  // Candidates scored over whole windows; the 9 s left out keep the lags of
  // the usual ranges inside the onset function. A track too short for one
  // whole window (10 to 18 s) is scored over one window of what it holds:
  // with none, every candidate would tie and the top of the range would win.
  const int span = (seconds - 9) * kValuesPerSecond;
  int window = (seconds < 30 ? 10 : 30) * kValuesPerSecond;
  int blocks = span / window;
  if (blocks == 0) {
    window = span;
    blocks = 1;
  }
  int low, high;
  CandidateRange(hint, &low, &high);
  // Each candidate's sum per beat multiple, kept for the metre check below.
  std::vector<std::array<double, kMultipleCount>> sums(static_cast<std::size_t>(kMaxBPM) + 1);
  double bestTotal = -1.0;
  int best = 0;
  for (int bpm = low; bpm <= high; ++bpm) {
    const int period = RoundToInt(PeriodToBPM(static_cast<float>(bpm), kValuesPerSecond));
    double total = 0.0;
    std::array<double, kMultipleCount>& sum = sums[bpm];
    sum.fill(0.0);
    for (int m : kScoreMultiples) {
      for (int b = 0; b < blocks; ++b) {
        const double r = AutoCorrelationWithin(onset, onsetSize, b * window, window, period * m);
        total += r;
        if (m == 1) total += r;  // the single-beat lag counts double
        sum[m] += r;
      }
    }
    if (total >= bestTotal) {  // ties go to the higher tempo
      bestTotal = total;
      best = bpm;
    }
  }
  if (best < 10) return -1.0f;

  int lag = RefineLag(onset, onsetSize, span, best, sums[best].data());
  // A broken beat may have won at two thirds of its tempo: when the tempo
  // three quarters of the winner holds the beat better, that tempo or its
  // double takes over, whichever lies in the range.
  int slower = RoundToInt(0.75 * kPeriodBPM / lag);
  if (slower < low) slower = RoundToInt(1.5 * kPeriodBPM / lag);
  if (slower >= low && slower <= high && ThreeQuarterTempoHoldsBetter(onset, onsetSize, span, lag)) {
    best = slower;
    lag = RefineLag(onset, onsetSize, span, best, sums[best].data());
  }
  float bpm = IntervalToBPM(static_cast<float>(lag), kValuesPerSecond);

  FBPMSum = 0.0;
  FBPMCount = 0;
  const TTrackData data{onset, onsetSize, waveform, count};
  TrackBeats(data, bpm, kTrackMargin, count - kTrackMargin);
  if (FBPMSum > 10.0 && FBPMCount > 0) bpm = static_cast<float>(FBPMSum / FBPMCount);
  // The tracked tempo is only as fine as the values; a line through the
  // steady beats' times gives it to a small fraction of them.
  const float loudest = peak > 0.5f ? 1.0f : peak;
  if (bpm > 0.0f) {
    const double fitted = FitBeatPeriod(onset, onsetSize, waveform, count, kPeriodBPM / bpm, 0.3f * loudest);
    if (fitted > 0.0) bpm = static_cast<float>(kPeriodBPM / fitted);
  }

  // The kernel shows an attack kKernelPeak values late: move the marks back
  // onto the attacks.
  for (int i = kKernelPeak; i < count; ++i) {
    const float value = LoadWaveValue(waveform, i);
    if (IsBeatMark(value)) {
      StoreWaveValue(waveform, i - kKernelPeak, value);
      StoreWaveValue(waveform, i, UnmarkBeat(value));
    }
  }
  return bpm;
}

void QVAudioDetectionPexla::TTrackData::Mark(int i, float mark) const {
  if (i >= 0 && i < FCount) StoreWaveValue(FWaveform, i, LoadWaveValue(FWaveform, i) + mark);
}

void QVAudioDetectionPexla::TTrackData::Unmark(int from, int to) const {
  for (int i = std::max(from, 0); i < std::min(to, FCount); ++i) StoreWaveValue(FWaveform, i, UnmarkBeat(LoadWaveValue(FWaveform, i)));
}

int QVAudioDetectionPexla::FindBeatInWindow(const TTrackData& data, float cur, int halfWidth,
                                            float threshold) {
  const int centre = RoundToInt(cur);
  float best = std::max(threshold, 0.0f);
  int at = -1;
  for (int k = std::max(0, centre - halfWidth); k < centre + halfWidth; ++k) {
    const float v = std::fabs(data.Onset(k));
    if (v > best) {
      best = v;
      at = k;
    }
  }
  return at;
}

void QVAudioDetectionPexla::AddMeasuredTempo(TTrackPass& pass, float period, int beats) {
  // Every pass over more than 20 beats counts, scoring passes included.
  if (beats <= 20) return;
  pass.FTempo = kPeriodBPM / period;
  FBPMSum += pass.FTempo;
  ++FBPMCount;
}

QVAudioDetectionPexla::TTrackPass QVAudioDetectionPexla::TrackBeatsForward(
    const TTrackData& data, float bpm, float pos, int end, float peak, bool marks) {
  TTrackPass pass;
  float period = kPeriodBPM / bpm;
  const int halfWidth = RoundToInt(period / 18.0f);
  const int limit = end - halfWidth - 1;
  if (pos >= limit) return pass;
  float cur = pos;
  int hits = 0, misses = 0, beats = 0;
  while (cur < limit) {
    const int found = FindBeatInWindow(data, cur, halfWidth, 0.3f * peak);
    if (found >= 0) {
      if (marks && misses > 3 && hits > 3) {
        // The beat is back after a lost stretch: take back the marks placed
        // in it and mark the restart at its first missed beat.
        const int s = RoundToInt(cur - misses * period);
        data.Unmark(s, RoundToInt(cur));
        data.Mark(s, kBeatRestartMark);
        pass.FStopped = true;
        pass.FStop = s + 1;
        return pass;
      }
      misses = 0;
      if (beats > 10) period = (cur - pos + 1.0f) / beats;  // follow the measured beats
      ++hits;
      cur = static_cast<float>(found);
    } else {
      ++misses;
    }
    if (cur > pos + 3.0f) {
      const int idx = RoundToInt(cur);
      pass.FScore += std::fabs(data.Onset(idx - 2)) + std::fabs(data.Onset(idx - 1));
      if (cur < end - 3.0f) {
        pass.FScore += std::fabs(data.Onset(idx)) + std::fabs(data.Onset(idx + 1)) +
                       std::fabs(data.Onset(idx + 2));
        if (marks) data.Mark(idx, kBeatMark);
      }
    }
    ++beats;
    cur += period;
  }
  AddMeasuredTempo(pass, period, beats);
  return pass;
}

QVAudioDetectionPexla::TTrackPass QVAudioDetectionPexla::TrackBeatsBackward(
    const TTrackData& data, float bpm, float pos, int lower, float peak, bool marks) {
  TTrackPass pass;
  float period = kPeriodBPM / bpm;
  const int halfWidth = RoundToInt(period / 18.0f);
  const int limit = lower + halfWidth + 1;
  if (pos <= limit) return pass;
  float cur = pos;
  int hits = 0, misses = 0, beats = 0;
  while (cur > limit) {
    const int found = FindBeatInWindow(data, cur, halfWidth, 0.3f * peak);
    if (found >= 0) {
      if (marks && misses > 3 && hits > 3) {
        // The first missed beat lies above the current position; it carries
        // a beat mark of its own, which goes before the restart mark.
        const int s = RoundToInt(cur + misses * period);
        data.Unmark(RoundToInt(cur), s + 1);
        data.Mark(s, kBeatRestartMark);
        pass.FStopped = true;
        pass.FStop = s - 1;
        return pass;
      }
      misses = 0;
      if (beats > 10) period = (pos - cur + 1.0f) / beats;
      ++hits;
      cur = static_cast<float>(found);
    } else {
      ++misses;
    }
    const int idx = RoundToInt(cur);
    if (cur > lower + 3.0f)
      pass.FScore += std::fabs(data.Onset(idx - 2)) + std::fabs(data.Onset(idx - 1));
    if (cur < pos - 3.0f) {
      pass.FScore += std::fabs(data.Onset(idx)) + std::fabs(data.Onset(idx + 1)) +
                     std::fabs(data.Onset(idx + 2));
      if (marks) data.Mark(idx, kBeatMark);
    }
    ++beats;
    cur -= period;
  }
  AddMeasuredTempo(pass, period, beats);
  return pass;
}

QVAudioDetectionPexla::TTrackPass QVAudioDetectionPexla::SearchAndMark(TTrackPassFunction pass,
                                                                      const TTrackData& data, float bpm,
                                                                      int anchor, float step, int bound,
                                                                      float peak, float* phase) {
  double bestScore = -1.0;
  int best = 0;
  float kept = -1.0f;
  for (int k = 0; k < 8; ++k) {
    const TTrackPass trial = (this->*pass)(data, bpm, anchor + k * step, bound, peak, false);
    if (trial.FScore > bestScore) {
      bestScore = trial.FScore;
      best = k;
      kept = trial.FTempo;
    }
  }
  if (kept < 10.0f) kept = bpm;
  *phase = anchor + best * step;
  return (this->*pass)(data, kept, *phase, bound, peak, true);
}

void QVAudioDetectionPexla::TrackBeats(const TTrackData& data, float bpm, int start, int end) {
  // Stretches to track, taken depth first: the stretch after a forward
  // restart before the one before a backward restart.
  struct TStretch {
    float FBpm;
    int FStart;
    int FEnd;
  };
  std::vector<TStretch> pending{{bpm, start, end}};
  while (!pending.empty()) {
    TStretch stretch = pending.back();
    pending.pop_back();
    float tempo = stretch.FBpm;
    const float period = kPeriodBPM / tempo;
    const float step = period / 8.0f;  // between trial phases, in both directions
    float peak;
    int anchor;
    FindPeakBelow50(data.FOnset, stretch.FStart, std::min(stretch.FEnd, data.FSize), &peak, &anchor);

    // Forward, then backward: the best of eight phases within one beat of
    // the strongest onset, then the marking pass from there.
    float forwardPhase;
    const TTrackPass forward = SearchAndMark(&QVAudioDetectionPexla::TrackBeatsForward, data, tempo,
                                             anchor, step, stretch.FEnd, peak, &forwardPhase);
    if (stretch.FStart < 10 && forward.FTempo > 10.0f) tempo = forward.FTempo;
    float backwardPhase;
    const TTrackPass backward = SearchAndMark(&QVAudioDetectionPexla::TrackBeatsBackward, data, tempo,
                                              anchor, step, stretch.FStart, peak, &backwardPhase);
    if (stretch.FStart < 10 && backward.FTempo > 10.0f) tempo = backward.FTempo;

    // Restarts far enough from both the phase and the stretch's end are
    // tracked afresh; a restart must leave a smaller stretch.
    if (backward.FStopped && backward.FStop - stretch.FStart > 2.0f * period &&
        std::fabs(backwardPhase - backward.FStop) > 2.0f * period && backward.FStop < stretch.FEnd)
      pending.push_back({tempo, stretch.FStart, backward.FStop});
    if (forward.FStopped && stretch.FEnd - forward.FStop > 2.0f * period &&
        std::fabs(forwardPhase - forward.FStop) > 2.0f * period && forward.FStop > stretch.FStart)
      pending.push_back({tempo, forward.FStop, stretch.FEnd});
  }
}
