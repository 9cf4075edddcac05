// Timecode vinyl in the started program: a timecode record on the sound
// device's line input steers deck A once its timecode button is pressed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/handlers/DeckTransportHandlers.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/deck/SoundSource.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "common/QVPreferences.h"
#include "platform/SoundDevice.h"
#include "skin/controls/CQVButton.h"
#include "support/AnsweringDialogGateway.h"
#include "timecode/CLiveInputSource.h"
#include "timecode/TimecodeSignals.h"

namespace {

using namespace std::chrono_literals;

class TimecodeProgramTest : public hmtest::StartedProgramFixture {
 protected:
  void TearDown() override {
    hmtest::StartedProgramFixture::TearDown();
    platform::SetVirtualSoundInput({}, 0);
  }
};

TEST_F(TimecodeProgramTest, TimecodeOnTheLineInputSteersDeckA) {
  hmtest::AnsweringDialogGateway gateway;
  ASSERT_NE(StartApplication(), nullptr);
  ASSERT_NE(g_lineInputs[0], nullptr);
  ASSERT_NE(g_preferences, nullptr);
  // The user's settings: the virtual device, its line input on deck A, the
  // vinyl family of timecode type 1.
  g_preferences->SetString("AudioDevice", "Null output (virtual)", 0, 0);
  g_preferences->SetInt("RoutingInDeckA", 1, 0, 0);
  g_preferences->SetInt("TimecodeType", 1, 0, 0);
  const double speed = 0.9;
  platform::SetVirtualSoundInput(tctest::PilotLoop16(speed, 400), 2);

  auto* timecode = FindSkinControlAs<CQVButton>("deck_timecodein", 0);
  ASSERT_NE(timecode, nullptr);
  // A skin that places the button makes it a switch (the default skin does
  // not place it yet).
  timecode->SetSwitchMode(1);
  PressAndRelease(timecode);
  ASSERT_EQ(IsDeckTimecodeOn(0), 1);
  EXPECT_EQ(g_lineInputs[0]->GetTimecodeControl(), 1);
  // The channel takes its new source at its next render.
  EXPECT_TRUE(RunUntil([] { return g_deckChannels[0]->GetSource() == g_lineInputs[0]; }, 5s));
  CSoundSource* deck = g_decks[0];
  int held = 0;
  EXPECT_TRUE(RunUntil(
      [&] {
        held = std::fabs(deck->GetTargetRate() - speed) < 0.01 * speed ? held + 1 : 0;
        return held >= 50;
      },
      30s))
      << "deck A's rate is " << deck->GetTargetRate();

  // Off again: the deck's own player is heard and timecode control ends.
  PressAndRelease(timecode);
  EXPECT_EQ(IsDeckTimecodeOn(0), 0);
  EXPECT_EQ(g_lineInputs[0]->GetTimecodeControl(), 0);
  EXPECT_TRUE(RunUntil([&] { return g_deckChannels[0]->GetSource() == deck; }, 5s));
  EXPECT_EQ(deck->GetExternalControl(), 0);
}

}  // namespace
