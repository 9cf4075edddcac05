// The mixer as the started program leaves it: untouched controls let every
// frequency through, full scale at the device lights the master meter, and
// two loud songs at full fader never reach full scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/ChannelTone.h"
#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/handlers/DeckLoading.h"
#include "app/startup/ApplicationCore.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/deck/AudioSignalSource.h"
#include "audio/deck/SoundSource.h"
#include "audio/devices/QVAudioRouter.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "common/QVPreferences.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVVUMeter.h"
#include "support/AnsweringDialogGateway.h"
#include "support/WavFile.h"

namespace {

using namespace std::chrono_literals;

using hmtest::ToneGainDb;
using Tone = hmtest::ToneSource;

class StartedMixerTest : public hmtest::StartedProgramFixture {};

// A dance song as mastered: a falling kick on every beat, a bass line, and
// hi-hats between the beats that differ between left and right; scaled so
// its loudest sample is at full scale, quieter in between, so the automatic
// gain raises it.
bool WriteFullScaleSong(const std::string& path, double bpm, double bassHz, uint32_t seed, int seconds) {
  constexpr int kRate = 44100;
  const int frames = seconds * kRate;
  const double beat = 60.0 / bpm;
  std::vector<double> values(2 * static_cast<std::size_t>(frames));
  double peak = 0.0;
  for (int f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / kRate;
    const double since = std::fmod(t, beat);
    const double offbeat = std::fmod(t + beat / 2, beat);
    const double kick = std::exp(-since * 14.0) * std::sin(2 * M_PI * (48.0 * since + 1.6 * (1 - std::exp(-since * 35.0))));
    const double bass = 0.3 * std::sin(2 * M_PI * bassHz * t) * (since > beat / 2 ? 1.0 : 0.4);
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(seed >> 8) / (1 << 23) - 1.0;
    const double hat = 0.35 * noise * std::exp(-offbeat * 45.0);
    const double left = kick + bass + hat;
    const double right = kick + bass - 0.5 * hat;
    values[2 * f] = left;
    values[2 * f + 1] = right;
    peak = std::max({peak, std::fabs(left), std::fabs(right)});
  }
  std::vector<int16_t> samples(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    samples[i] = static_cast<int16_t>(std::lrint(values[i] / peak * 32767.0));
  return hmtest::WriteWav16(path, samples, 2, kRate);
}

TEST_F(StartedMixerTest, EveryChannelStartsWithItsCutoffFilterOff) {
  hmtest::AnsweringDialogGateway gateway;
  ASSERT_NE(StartApplication(), nullptr);
  ASSERT_NE(g_audioRouter, nullptr);
  // No device thread renders the channels while the test does.
  g_audioRouter->OpenDevices(-1, -1, CQVAudioRouter::kDefaultBufferFrames, nullptr, 1);
  std::vector<CQVMixerChannel*> channels(g_deckChannels, g_deckChannels + 4);
  channels.push_back(g_micChannel);
  for (std::size_t i = 0; i < channels.size(); ++i) {
    ASSERT_NE(channels[i], nullptr) << i;
    for (double hz : {1000.0, 19000.0}) {
      const double db = ToneGainDb(channels[i], hz);
      std::printf("channel %zu at %.0f Hz: %.2f dB\n", i, hz, db);
      EXPECT_NEAR(db, 0.0, 0.5) << "channel " << i << " at " << hz << " Hz";
    }
  }
}

// With the master limiter switched off, deck A's channel plays a tone boosted
// past full scale through the virtual device: the GUI tick shows the master
// meters at their top, and lowers them again once the tone is gone.
TEST_F(StartedMixerTest, FullScaleAtTheDeviceLightsTheWholeMasterMeter) {
  hmtest::AnsweringDialogGateway gateway;
  ASSERT_NE(StartApplication(), nullptr);
  g_preferences->SetString("AudioDevice", "Null output (virtual)", 0, 0);
  g_preferences->SetInt("Limiter", 0, 0, 0);
  auto* meter = FindSkinControlAs<CQVVUMeter>("vm_masterl", -1);
  ASSERT_NE(meter, nullptr);
  CQVMixerChannel* channel = g_deckChannels[0];
  CAudioSignalSource* own = channel->GetSource();
  static Tone loud(440.0, 0.9f);  // outlives any render that may still hold it
  g_mixer->SetChannelGain(0, 12.0f);
  channel->SetSource(&loud);
  EXPECT_TRUE(RunUntil([&] { return meter->GetLevelDb() >= 10.0f; }, 10s)) << meter->GetLevelDb();
  channel->SetSource(own);
  g_mixer->SetChannelGain(0, 0.0f);
  EXPECT_TRUE(RunUntil([&] { return meter->GetLevelDb() < 0.0f; }, 10s)) << meter->GetLevelDb();
}

// Two songs that reach full scale, analysed, on decks A and B at full fader
// and the crossfader in the middle, everything else as a fresh start leaves
// it: 30 s of the master (what a recording or the card gets) never holds a
// sample at full scale.
TEST_F(StartedMixerTest, TwoFullScaleAnalysedSongsAtDefaultSettingsNeverReachFullScale) {
  const std::string songs[2] = {FMusic / "first.wav", FMusic / "second.wav"};
  ASSERT_TRUE(WriteFullScaleSong(songs[0], 126.0, 55.0, 7, 34));
  ASSERT_TRUE(WriteFullScaleSong(songs[1], 128.0, 49.0, 11, 34));
  hmtest::AnsweringDialogGateway gateway;
  ASSERT_NE(StartApplication(), nullptr);
  // The first load analyses each song; the next one finds its gain in the
  // song database and puts it on the gain knob.
  for (int d = 0; d < 2; ++d) {
    CSoundSource* deck = g_decks[d];
    ASSERT_TRUE(LoadFileIntoDeck(wxString::FromUTF8(songs[d]), nullptr, d));
    ASSERT_TRUE(RunUntil([&] { return deck->IsSongReady() && deck->GetAnalysisProgress() > 100.0f; }, 60s)) << d;
    ASSERT_TRUE(LoadFileIntoDeck(wxString::FromUTF8(songs[d]), nullptr, d));
    ASSERT_TRUE(RunUntil([&] { return deck->IsSongReady() && deck->GetSongRecordCopy().FPGainSet; }, 60s)) << d;
  }
  for (int d = 0; d < 2; ++d) {
    auto* gain = FindSkinControlAs<CQVSlider>("deck_gain", d);
    ASSERT_NE(gain, nullptr);
    ASSERT_TRUE(RunUntil([&] { return gain->GetValue() != 0; }, 10s)) << d;
    std::printf("deck %d: peak %.2f dBFS, gain knob %.1f dB\n", d,
                20.0 * std::log10(g_decks[d]->GetSongRecordCopy().FPeak), gain->GetValue() / 10.0);
  }
  for (int d = 0; d < 2; ++d) {
    PressAndRelease(FindSkinControlAs<CQVButton>("deck_play_pause", d));
    ASSERT_TRUE(RunUntil([&] { return g_decks[d]->IsPlaying() == 1; }, 10s)) << d;
  }
  // From here the test renders the output itself, faster than a card would.
  g_audioRouter->OpenDevices(-1, -1, CQVAudioRouter::kDefaultBufferFrames, nullptr, 1);
  constexpr int kFrames = 1024;
  std::vector<float> out(2 * kFrames);
  long fullScale = 0;
  float peak = 0.0f;
  for (int rendered = 0; rendered < 30 * 44100; rendered += kFrames) {
    g_audioRouter->OutputStep(out.data(), kFrames, 2);
    const float* master = g_audioRouter->GetBus(CQVAudioRouter::kBusMaster);
    for (int i = 0; i < 2 * kFrames; ++i) {
      // What a 16-bit recording stores at its limit.
      fullScale += std::fabs(master[i]) * 32768.0f >= 32767.0f;
      peak = std::max(peak, std::fabs(master[i]));
    }
  }
  std::printf("master peak %.2f dBFS, %ld samples at full scale\n", 20.0 * std::log10(peak), fullScale);
  EXPECT_EQ(fullScale, 0);
  EXPECT_TRUE(g_decks[0]->IsPlaying() && g_decks[1]->IsPlaying()) << "both played to the end";
}

}  // namespace
