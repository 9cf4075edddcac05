// The mixer as the started program leaves it: untouched controls let every
// frequency through, and full scale at the device lights the master meter.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/ChannelTone.h"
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

using hmtest::ToneGainDb;
using Tone = hmtest::ToneSource;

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
