#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BeatSignals.h"
#include "analysis/BeatMark.h"
#include "analysis/QVAudioDetectionPexla.h"

namespace {

using beattest::TClickTrack;

constexpr float kPeriodBPM = 26460.0f;  // BPM x period in waveform values

struct TAnalysis {
  float FBpm = 0.0f;
  std::vector<float> FWaveform;  // with the beat marks
};

TAnalysis AnalyseStereo(const std::vector<short>& stereo, int hint) {
  auto engine = std::make_unique<QVAudioDetectionPexla>();
  engine->SetBeatOffsets(55.0f, 65.0f);
  engine->Start(static_cast<int>(stereo.size() / 2), 0);
  TAnalysis result;
  result.FWaveform = beattest::FeedInBlocks(*engine, stereo);
  EXPECT_EQ(engine->detectAudioFeatures(result.FWaveform.data(), static_cast<int>(result.FWaveform.size()), hint), 1);
  result.FBpm = engine->GetBPM();
  return result;
}

TAnalysis AnalyseClicks(const TClickTrack& track, int hint) {
  return AnalyseStereo(beattest::ToStereo16(beattest::Clicks(track)), hint);
}

// A silent track of `seconds` ends with the waveform values given directly.
float SilentBPM(int seconds, int hint) {
  auto engine = std::make_unique<QVAudioDetectionPexla>();
  engine->Start(seconds * 44100, 0);
  std::vector<float> waveform(static_cast<std::size_t>(seconds) * 441, 0.0f);
  engine->detectAudioFeatures(waveform.data(), static_cast<int>(waveform.size()), hint);
  return engine->GetBPM();
}

struct TMarks {
  std::vector<int> FBeats;     // indices of beat marks
  std::vector<int> FRestarts;  // indices of restart marks
  float FLargest = 0.0f;
};

TMarks FindMarks(const std::vector<float>& waveform) {
  TMarks marks;
  for (int i = 0; i < static_cast<int>(waveform.size()); ++i) {
    const float v = waveform[i];
    if (v > 50.0f && v < 60.0f) marks.FBeats.push_back(i);
    if (v > 60.0f && v < 70.0f) marks.FRestarts.push_back(i);
    marks.FLargest = std::max(marks.FLargest, v);
  }
  return marks;
}

TEST(TempoEstimation, ClickTrackGivesTempoAndMarksEveryClick) {
  const TClickTrack track;  // 128 BPM, 40 s
  const TAnalysis analysis = AnalyseClicks(track, 0);
  EXPECT_NEAR(analysis.FBpm, 128.0f, 0.2f);

  // Each mark lands where the click rises in the band-filtered values: from
  // one value before its first frame to the band filter's delay after it.
  const TMarks marks = FindMarks(analysis.FWaveform);
  const std::vector<int> clicks = beattest::ClickFrames(track);
  int marked = 0;
  for (int frame : clicks) {
    const int at = frame / 100;
    for (int i = at - 1; i <= at + 6; ++i)
      if (std::binary_search(marks.FBeats.begin(), marks.FBeats.end(), i)) {
        ++marked;
        break;
      }
  }
  EXPECT_GE(marked, static_cast<int>(clicks.size()) * 95 / 100);
  EXPECT_LE(marks.FBeats.size(), clicks.size() + 2);
  EXPECT_TRUE(marks.FRestarts.empty());
}

TEST(TempoEstimation, UnderTenWholeSecondsGivesNoTempo) {
  TClickTrack track;
  track.FSeconds = 9.99;
  const TAnalysis analysis = AnalyseClicks(track, 0);
  EXPECT_EQ(analysis.FBpm, 0.0f);
  EXPECT_EQ(FindMarks(analysis.FWaveform).FLargest < 50.0f, true);
}

// Short loops of 10 to 19 s are scored over one window of what they hold.
TEST(TempoEstimation, ShortTracksGiveTheirTempo) {
  const struct {
    double seconds, bpm;
  } cases[] = {{12.0, 100.0}, {15.0, 120.0}, {18.5, 128.0}, {10.0, 120.0}, {12.0, 128.0}, {18.5, 100.0}};
  for (const auto& c : cases) {
    TClickTrack track;
    track.FSeconds = c.seconds;
    track.FBpm = c.bpm;
    EXPECT_NEAR(AnalyseClicks(track, 0).FBpm, c.bpm, 0.5) << c.seconds << " s at " << c.bpm;
  }
}

// Without onsets every candidate ties, so the top of the range wins and the
// refinement takes its last lag: the result names the range's upper end.
TEST(TempoEstimation, HintSelectsCandidateRange) {
  const auto topOfRange = [](int high) {
    return kPeriodBPM / static_cast<float>(std::nearbyint(26460.0 / (high - 1)) - 1);
  };
  const struct {
    int hint;
    float bpm;
  } cases[] = {
      {0, topOfRange(150)},   {-1, topOfRange(100)}, {-2, topOfRange(195)},
      {-3, topOfRange(150)},  {-50, topOfRange(150)}, {128, topOfRange(129)},
      {299, topOfRange(299)}, {300, topOfRange(299)},
      {1, 0.0f},  // candidates below 10 BPM give none
      {301, 0.0f}, {400, 0.0f},  // no candidate inside the table
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(SilentBPM(20, c.hint), c.bpm) << "hint " << c.hint;
  EXPECT_NEAR(SilentBPM(20, 0), 149.49f, 0.01f);
}

TEST(TempoEstimation, HintRangesOnAClickTrack) {
  TClickTrack track;
  track.FBpm = 120.0;
  EXPECT_NEAR(AnalyseClicks(track, 0).FBpm, 120.0f, 0.5f);
  EXPECT_NEAR(AnalyseClicks(track, -1).FBpm, 60.0f, 0.5f);  // scored over 56..100 only
  EXPECT_NEAR(AnalyseClicks(track, -2).FBpm, 120.0f, 0.5f);
}

// Forced tempi of 46..54 BPM score lags past the end of the onset function,
// and so does the 56..100 refinement of a track without onsets; those reads
// count as 0 (the sanitizer build checks that none happens).
TEST(TempoEstimation, LowForcedTempiReadInsideTheOnsets) {
  TClickTrack track;
  track.FBpm = 100.0;
  track.FSeconds = 30.0;
  const std::vector<short> stereo = beattest::ToStereo16(beattest::Clicks(track));
  for (int hint = 46; hint <= 54; ++hint) {
    const float silent = SilentBPM(20, hint);
    EXPECT_FLOAT_EQ(silent, kPeriodBPM / static_cast<float>(std::nearbyint(26460.0 / hint) - 1)) << hint;
    const TAnalysis analysis = AnalyseStereo(stereo, hint);
    EXPECT_NEAR(analysis.FBpm, hint, 3.0f) << hint;
    EXPECT_LT(FindMarks(analysis.FWaveform).FLargest, 70.0f) << hint;
  }
  EXPECT_NEAR(SilentBPM(20, -1), 99.47f, 0.01f);
}

// A silent stretch in the middle: the pass that runs into it stops when the
// clicks return and marks the restart at the gap's edge it came from.
// Louder clicks after the gap move the strongest onset there, so the
// backward pass meets the gap.
TEST(TempoEstimation, GapRestartsTracking) {
  for (const float after : {0.3f, 0.9f}) {
    TClickTrack track;
    track.FGapFrom = 15.0;
    track.FGapTo = 22.0;
    track.FLevelAfterGap = after;
    const TAnalysis analysis = AnalyseClicks(track, 0);
    EXPECT_NEAR(analysis.FBpm, 128.0f, 0.3f) << after;
    const TMarks marks = FindMarks(analysis.FWaveform);
    ASSERT_EQ(marks.FRestarts.size(), 1u) << after;
    const int restart = marks.FRestarts[0];
    const int beat = static_cast<int>(kPeriodBPM / 128.0f);
    EXPECT_GT(restart, track.FGapFrom * 441 - beat) << after;
    EXPECT_LT(restart, track.FGapTo * 441 + beat) << after;
    if (after < 0.5f)
      EXPECT_LT(restart, track.FGapFrom * 441 + beat) << "forward restart at the first missed beat";
    else
      EXPECT_GT(restart, track.FGapTo * 441 - beat) << "backward restart at the last missed beat";
    // Each value carries at most one mark.
    EXPECT_LT(marks.FLargest, 70.0f) << after;
  }
}

// Steady tempi read from a minute of clicks, to a hundredth of a BPM; those
// above the automatic range with the range above it.
TEST(TempoEstimation, SteadyTempiToAHundredth) {
  const struct {
    double bpm;
    int hint;
  } cases[] = {{90.0, 0}, {99.3, 0}, {124.0, 0}, {128.0, 0}, {133.7, 0},
               {150.0, 0}, {160.0, -2}, {170.0, -2}, {175.0, -2}};
  for (const auto& c : cases) {
    TClickTrack track;
    track.FBpm = c.bpm;
    track.FSeconds = 60.0;
    EXPECT_NEAR(AnalyseClicks(track, c.hint).FBpm, c.bpm, 0.01) << c.bpm;
  }
}

// A steady pad just above the kick band, as house tracks have, must not hide
// kicks 6 to 14 dB louder: sampled once per waveform value, the pad aliases
// into a swell of about 80 BPM.
TEST(TempoEstimation, ClicksOverASustainedPad) {
  for (const float dbfs : {-26.0f, -20.0f}) {
    TClickTrack track;
    track.FLevel = track.FLevelAfterGap = 0.1f;
    track.FPadLevel = std::pow(10.0f, dbfs / 20.0f);
    EXPECT_NEAR(AnalyseClicks(track, 0).FBpm, 128.0f, 0.01f) << dbfs << " dBFS";
  }
}

TEST(BeatMark, UnmarkTakesEachMarkOffItsRange) {
  const struct {
    float in, out;
  } cases[] = {{57.0f, 2.0f}, {50.5f, -4.5f}, {62.0f, -3.0f}, {72.0f, -3.0f},
               {50.0f, 50.0f}, {60.0f, 60.0f}, {70.0f, 70.0f}, {80.0f, 80.0f}, {-3.0f, -3.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(UnmarkBeat(c.in), c.out) << c.in;
}

}  // namespace
