/*
 * Runs generated audio through the detection engine and checks waveform, gain, key and tempo.
 * Start opens a track, the Feed calls take blocks and fill in the waveform, detectAudioFeatures
 * ends the track using that waveform, and then the getters are read. The second argument of Start
 * is the key window: 0 switches key analysis off, and the tests that expect a key pass -1.
 */
#include "analysis/QVAudioDetection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BeatSignals.h"
#include "KeySignals.h"
#include "analysis/QVAudioDetectionPexla.h"

namespace {

// Lies far outside the waveform values expected here, so entries the engine did not write can be
// recognised.
constexpr float kUntouched = -999.0f;

std::unique_ptr<QVAudioDetection> MakeEngine() {
  auto engine = std::make_unique<QVAudioDetectionPexla>();
  engine->SetBeatOffsets(55.0f, 65.0f);
  return engine;
}

std::string Key(QVAudioDetection& engine) {
  // The junk shows up in a comparison if GetKey leaves the buffer alone, so an expected empty key
  // must really have been written.
  char key[kDetectionKeyTextSize] = "junk";
  engine.GetKey(key);
  return key;
}

// A minor chords, 16-bit stereo.
std::vector<short> Chords(double seconds) {
  return beattest::ToStereo16(keytest::Progression(0, false, seconds));
}

TEST(QVAudioDetection, BlockSizeGivesOneValuePerHundredFrames) {
  // The counts fit rounding to the nearest value with ties to even: 1.5 gives 2, 1.49 gives 1 and
  // 0.5 gives 0. A block of 44101 frames is over the limit of 44100 and writes nothing.
  const struct {
    int frames;
    int values;
  } cases[] = {{44100, 441}, {150, 2}, {149, 1}, {50, 0}, {0, 0}, {44101, 0}};
  std::vector<short> ramp(44101);
  for (int i = 0; i < 44101; ++i) ramp[i] = static_cast<short>(i % 1000 * 10);
  for (const auto& c : cases) {
    auto engine = MakeEngine();
    engine->Start(44101, 0);
    std::vector<float> waveform(500, kUntouched);
    engine->FeedInt16(ramp.data(), c.frames, 1, waveform.data(), 0);
    int written = 0;
    while (written < 500 && waveform[written] != kUntouched) ++written;
    EXPECT_EQ(written, c.values) << c.frames;
    EXPECT_EQ(waveform[written], kUntouched) << c.frames;
    // Short blocks are not band-filtered: the values are the mono samples,
    // the last one from the block's last frame.
    if (c.frames == 150) {
      // The ramp rises by 10 a frame, so frame 0 holds 0 and frame 149 holds 1490.
      EXPECT_FLOAT_EQ(waveform[0], 0.0f);
      EXPECT_FLOAT_EQ(waveform[1], 1490.0f * 3.052e-5f);
    }
  }
}

TEST(QVAudioDetection, ConstantBlocksGiveTheirDownmix) {
  // The channels are summed and scaled by about 1 / (32768 * channels), so a constant block comes
  // out as its own level. The rounded stereo factor lifts full scale to about 1.00005.
  const struct {
    int channels;
    short value;
    float expected;
  } cases[] = {
      {2, 32767, (32767.0f + 32767.0f) * 1.526e-5f},  // full scale: just above 1
      {2, 0, 0.0f},
      {1, -1000, -1000.0f * 3.052e-5f},
      {3, 1000, 3000.0f * 1.018e-5f},
      {8, 1000, 8000.0f * 3.82e-6f},
      {9, 1000, 0.0f},  // unsupported counts feed silence
      {0, 1000, 0.0f},
  };
  for (const auto& c : cases) {
    auto engine = MakeEngine();
    engine->Start(44100, 0);
    // At least one channel is allocated, so the case with 0 channels still passes a real buffer.
    const std::vector<short> block(static_cast<std::size_t>(44100) * std::max(c.channels, 1), c.value);
    std::vector<float> waveform(441, kUntouched);
    engine->FeedInt16(block.data(), 44100, c.channels, waveform.data(), 0);
    for (float v : waveform) ASSERT_FLOAT_EQ(v, c.expected) << c.channels << " x " << c.value;
  }
  EXPECT_GT((32767.0f + 32767.0f) * 1.526e-5f, 1.0f);

  auto engine = MakeEngine();
  engine->Start(44100, 0);
  const std::vector<float> block(44100 * 3, 0.3f);
  std::vector<float> waveform(441, kUntouched);
  engine->FeedFloat(block.data(), 44100, 3, waveform.data(), 0);
  for (float v : waveform) ASSERT_FLOAT_EQ(v, 0.9f * 0.33334f);
}

TEST(QVAudioDetection, SilentTrackGivesReferenceGainNoKeyAndDefaultTempo) {
  auto engine = MakeEngine();
  const std::vector<short> silence(static_cast<std::size_t>(2) * 44100 * 20, 0);
  engine->Start(44100 * 20, -1);
  std::vector<float> waveform = beattest::FeedInBlocks(*engine, silence);
  EXPECT_EQ(engine->detectAudioFeatures(waveform.data(), static_cast<int>(waveform.size()), 0), 1);
  EXPECT_NEAR(engine->GetGain(), 64.82f, 0.001f);
  // Silence that was analysed gives a single space, unlike the empty text of a track without key
  // analysis.
  EXPECT_EQ(Key(*engine), " ");
  EXPECT_FLOAT_EQ(engine->GetBPM(), 26460.0f / 177.0f);
  EXPECT_FLOAT_EQ(engine->GetBPMAt(12345), engine->GetBPM());
}

// A re-analysis with a forced tempo ends the track a second time: gain and
// key stay as measured; only Start clears them.
TEST(QVAudioDetection, GainAndKeyAreTakenOncePerStart) {
  auto engine = MakeEngine();
  const std::vector<short> chords = Chords(12.0);
  // The samples are interleaved stereo, so half their number is the frame count.
  const int frames = static_cast<int>(chords.size() / 2);
  engine->Start(frames, -1);
  std::vector<float> waveform = beattest::FeedInBlocks(*engine, chords);
  const int count = static_cast<int>(waveform.size());
  engine->detectAudioFeatures(waveform.data(), count, 0);
  const float gain = engine->GetGain();
  EXPECT_GT(gain, -20.0f);
  EXPECT_LT(gain, 30.0f);
  // A gain of exactly 0 is what an unmeasured track reports.
  EXPECT_NE(gain, 0.0f);
  EXPECT_EQ(Key(*engine), "08m/Am");

  engine->detectAudioFeatures(waveform.data(), count, 128);
  EXPECT_EQ(engine->GetGain(), gain);
  EXPECT_EQ(Key(*engine), "08m/Am");

  engine->Start(frames, -1);
  // The waveform still holds the first run's values, yet gain and key come out empty, so both
  // depend on the audio fed since Start.
  engine->detectAudioFeatures(waveform.data(), count, 0);
  EXPECT_EQ(engine->GetGain(), 0.0f);  // nothing fed since Start
  EXPECT_EQ(Key(*engine), "");
}

TEST(QVAudioDetection, KeyWindowZeroSwitchesKeyAnalysisOff) {
  auto engine = MakeEngine();
  const std::vector<short> chords = Chords(12.0);
  engine->Start(static_cast<int>(chords.size() / 2), 0);
  std::vector<float> waveform = beattest::FeedInBlocks(*engine, chords);
  engine->detectAudioFeatures(waveform.data(), static_cast<int>(waveform.size()), 0);
  // The same chords give "08m/Am" with a window of -1, so the empty key is due to the window and
  // not to the material.
  EXPECT_EQ(Key(*engine), "");
  EXPECT_NE(engine->GetGain(), 0.0f);
}

TEST(QVAudioDetection, OversizedBlockIsIgnored) {
  auto engine = MakeEngine();
  // 1.1 s are 48510 frames, so the buffer really holds the 44101 frames announced to the feed
  // call.
  const std::vector<short> chords = Chords(1.1);
  engine->Start(44101, -1);
  std::vector<float> waveform(500, kUntouched);
  engine->FeedInt16(chords.data(), 44101, 2, waveform.data(), 1);
  for (float v : waveform) ASSERT_EQ(v, kUntouched);
  engine->detectAudioFeatures(waveform.data(), 0, 0);
  EXPECT_EQ(engine->GetGain(), 0.0f);
  EXPECT_EQ(Key(*engine), "");
}

TEST(QVAudioDetection, RemoveBeatOffsetsTakesTheLargerOffsetFirst) {
  auto engine = MakeEngine();
  // The offsets are 55 and 65. 70 loses 65 and gives 5, where taking 55 first would leave 15. 120
  // loses both, 65 and then 55, and ends at 0. Values below 55 stay as they are.
  float values[] = {60.5f, 70.0f, 120.0f, 10.0f, 52.0f};
  const float expected[] = {5.5f, 5.0f, 0.0f, 10.0f, 52.0f};
  engine->RemoveBeatOffsets(values, 5);
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(values[i], expected[i]) << i;
}

}  // namespace
