// The mixer as the started program leaves it: untouched controls let every
// frequency through, and full scale at the device lights the master meter.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/startup/ApplicationCore.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/deck/AudioSignalSource.h"
#include "audio/devices/QVAudioRouter.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "common/QVPreferences.h"
#include "skin/controls/CQVVUMeter.h"
#include "support/AnsweringDialogGateway.h"

namespace {

using namespace std::chrono_literals;

class Tone : public CAudioSignalSource {
 public:
  explicit Tone(double hz, float amplitude = 0.5f) : FHz(hz), FAmplitude(amplitude) {}
  void Render(float* out, int frames) override {
    for (int f = 0; f < frames; ++f, ++FAt)
      out[2 * f] = out[2 * f + 1] = FAmplitude * static_cast<float>(std::sin(2 * M_PI * FHz * FAt / kSourceRate));
  }
  void RenderInt16(short*, int) override {}
  float GetBPM() override { return 0.0f; }
  int GetPosition() override { return 0; }
  int GetLength() override { return -1; }
  void PrepareRender(int) override {}

 private:
  double FHz;
  float FAmplitude;
  long FAt = 0;
};

// Level in dB of what the channel makes of a 0.5 tone, relative to the tone.
double ToneGainDb(CQVMixerChannel* channel, double hz) {
  CAudioSignalSource* own = channel->GetSource();
  Tone tone(hz);
  channel->SetSource(&tone);
  std::vector<float> out(2 * 4410);
  double sum = 0.0;
  for (int piece = 0; piece < 10; ++piece) {
    channel->Render(out.data(), 4410);
    if (piece < 5) continue;  // past the filters' start
    for (int f = 0; f < 4410; ++f) sum += static_cast<double>(out[2 * f]) * out[2 * f];
  }
  channel->SetSource(own);
  channel->Render(out.data(), 64);  // the channel's own source back in place
  return 10.0 * std::log10(sum / (5 * 4410) / 0.125);
}

class StartedMixerTest : public hmtest::StartedProgramFixture {};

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

// Deck A's channel plays a tone boosted past full scale through the virtual
// device: the GUI tick shows the master meters at their top, and lowers them
// again once the tone is gone.
TEST_F(StartedMixerTest, FullScaleAtTheDeviceLightsTheWholeMasterMeter) {
  hmtest::AnsweringDialogGateway gateway;
  ASSERT_NE(StartApplication(), nullptr);
  g_preferences->SetString("AudioDevice", "Null output (virtual)", 0, 0);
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

}  // namespace
