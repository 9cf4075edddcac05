#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BeatSignals.h"
#include "BrokenBeats.h"
#include "analysis/QVAudioDetectionPexla.h"

namespace {

using beattest::TBreakStyle;
using beattest::TBreakTrack;
using beattest::TSection;

// The tempo found in the automatic range (76..150) and in the range above
// it (101..195), from one feeding of the track.
struct TReadings {
  float FAuto = 0.0f;
  float FAbove = 0.0f;
};

TReadings Read(const TBreakTrack& track) {
  const std::vector<short> stereo = beattest::ToStereo16(beattest::BreakTrack(track));
  auto engine = std::make_unique<QVAudioDetectionPexla>();
  engine->Start(static_cast<int>(stereo.size() / 2), 0);
  std::vector<float> waveform = beattest::FeedInBlocks(*engine, stereo);
  const std::vector<float> fed = waveform;  // without beat marks
  TReadings readings;
  engine->detectAudioFeatures(waveform.data(), static_cast<int>(waveform.size()), 0);
  readings.FAuto = engine->GetBPM();
  waveform = fed;  // the same array, so the engine's band levels still apply
  engine->detectAudioFeatures(waveform.data(), static_cast<int>(waveform.size()), -2);
  readings.FAbove = engine->GetBPM();
  return readings;
}

// Sections: bars, drums, hats, bass, pad.
const std::vector<TSection> kPlain = {{8, true, true, true, false}, {24, true, true, true, false}};
// Drums alone, the drop, a long breakdown of pads and bass, the drop again.
const std::vector<TSection> kBreakdown = {{8, true, false, false, false},
                                          {12, true, true, true, false},
                                          {16, false, false, true, true},
                                          {12, true, true, true, true}};
// Hats and bass first, then drums, a short breakdown without anything low.
const std::vector<TSection> kBuild = {{8, false, true, true, false},
                                      {16, true, true, true, false},
                                      {8, false, true, false, true},
                                      {12, true, true, true, false}};

struct TCase {
  TBreakStyle FStyle;
  double FBpm;
  uint32_t FSeed;
  float FKick, FSnare;
  const std::vector<TSection>* FSections;
  double FSwing = 0.0;
  double FJitter = 0.002;
  double FDrift = 0.0;
};

TReadings Read(const TCase& c) {
  TBreakTrack track;
  track.FStyle = c.FStyle;
  track.FBpm = c.FBpm;
  track.FSeed = c.FSeed;
  track.FKick = c.FKick;
  track.FSnare = c.FSnare;
  track.FSections = *c.FSections;
  track.FSwing = c.FSwing;
  track.FJitter = c.FJitter;
  track.FDrift = c.FDrift;
  return Read(track);
}

// Drum and bass, jungle and breakbeat at 160-180 BPM are read at half their
// tempo in the automatic range and at the tempo above 100 BPM, never at two
// thirds or three halves of either.
TEST(BrokenBeatTempo, ReadAtTheTempoOrItsHalf) {
  const TCase cases[] = {
      {TBreakStyle::TwoStep, 174.0, 1, 0.7f, 0.5f, &kPlain},
      {TBreakStyle::TwoStep, 176.0, 2, 0.6f, 0.7f, &kBreakdown},
      {TBreakStyle::TwoStep, 172.0, 3, 0.8f, 0.4f, &kBuild},
      {TBreakStyle::Rolling, 174.0, 4, 0.6f, 0.6f, &kBreakdown},
      {TBreakStyle::Rolling, 170.0, 5, 0.7f, 0.5f, &kPlain},
      {TBreakStyle::Amen, 165.0, 6, 0.6f, 0.6f, &kPlain},
      {TBreakStyle::Amen, 175.0, 7, 0.5f, 0.7f, &kBreakdown},
      {TBreakStyle::Amen, 180.0, 8, 0.7f, 0.5f, &kBuild},
      {TBreakStyle::Breakbeat, 160.0, 9, 0.7f, 0.5f, &kPlain},
      {TBreakStyle::Breakbeat, 168.0, 10, 0.6f, 0.6f, &kBreakdown},
      {TBreakStyle::Breakbeat, 178.0, 11, 0.7f, 0.6f, &kBuild},
  };
  for (const TCase& c : cases) {
    const TReadings readings = Read(c);
    EXPECT_NEAR(readings.FAuto, c.FBpm / 2.0, 0.5) << c.FBpm << " BPM, seed " << c.FSeed;
    EXPECT_NEAR(readings.FAbove, c.FBpm, 0.5) << c.FBpm << " BPM, seed " << c.FSeed;
  }
}

// Straight beats and slower broken ones keep their tempo: in the automatic
// range, and above 100 BPM (there the double of a slower one).
TEST(BrokenBeatTempo, OtherBeatsKeepTheirTempo) {
  const TCase cases[] = {
      {TBreakStyle::FourFloor, 124.0, 21, 0.7f, 0.5f, &kPlain},
      {TBreakStyle::FourFloor, 128.0, 22, 0.7f, 0.5f, &kBreakdown},
      {TBreakStyle::HipHop, 90.0, 24, 0.7f, 0.5f, &kPlain, 0.3, 0.004},
      {TBreakStyle::Garage, 132.0, 26, 0.7f, 0.5f, &kPlain, 0.4},
      {TBreakStyle::HalfTime, 140.0, 28, 0.7f, 0.5f, &kBuild},
      {TBreakStyle::FourFloor, 100.0, 30, 0.7f, 0.5f, &kPlain, 0.0, 0.012, 0.01},  // played live
      {TBreakStyle::HipHop, 112.0, 31, 0.7f, 0.5f, &kBuild, 0.1, 0.012, 0.01},
      {TBreakStyle::Breakbeat, 130.0, 32, 0.7f, 0.5f, &kPlain},
      {TBreakStyle::Amen, 140.0, 34, 0.7f, 0.5f, &kPlain},
      {TBreakStyle::TwoStep, 140.0, 35, 0.7f, 0.5f, &kBuild},
      {TBreakStyle::Rolling, 128.0, 36, 0.7f, 0.5f, &kBreakdown},
  };
  for (const TCase& c : cases) {
    const TReadings readings = Read(c);
    const double tolerance = c.FDrift > 0.0 ? 0.5 : 0.05;
    EXPECT_NEAR(readings.FAuto, c.FBpm, tolerance) << c.FBpm << " BPM, seed " << c.FSeed;
    EXPECT_NEAR(readings.FAbove, c.FBpm < 99.0 ? 2.0 * c.FBpm : c.FBpm, tolerance) << c.FBpm << " BPM, seed " << c.FSeed;
  }
}

}  // namespace
