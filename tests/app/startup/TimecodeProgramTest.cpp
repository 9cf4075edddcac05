// Timecode vinyl in the started program: a timecode record on the sound
// device's line input steers deck A once its timecode button is pressed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/handlers/DeckLoading.h"
#include "app/handlers/DeckTransportHandlers.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/deck/SoundSource.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "common/QVPreferences.h"
#include "platform/SoundDevice.h"
#include "skin/controls/CQVButton.h"
#include "support/AnsweringDialogGateway.h"
#include "support/FfmpegTool.h"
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
  // The virtual device, its line input on deck A, the timecode type.
  static void UseLineInput(int timecodeType) {
    g_preferences->SetString("AudioDevice", "Null output (virtual)", 0, 0);
    g_preferences->SetInt("RoutingInDeckA", 1, 0, 0);
    g_preferences->SetInt("TimecodeType", timecodeType, 0, 0);
  }
  // Deck A's timecode button pressed as a switch that the skin places.
  static CQVButton* SwitchTimecodeOn() {
    auto* timecode = FindSkinControlAs<CQVButton>("deck_timecodein", 0);
    if (!timecode) return nullptr;
    timecode->SetSwitchMode(1);
    PressAndRelease(timecode);
    return IsDeckTimecodeOn(0) ? timecode : nullptr;
  }
  static bool Load(const std::string& path) {
    LoadFileIntoDeck(wxString::FromUTF8(path), nullptr, 0);
    return RunUntil([] { return g_decks[0]->IsLoaded() && g_decks[0]->IsSongReady(); }, 30s);
  }
  static int NoTimecodeMessages(const hmtest::AnsweringDialogGateway& gateway) {
    int count = 0;
    for (const auto& call : gateway.FCalls) count += call.message.Contains("No timecode is heard") ? 1 : 0;
    return count;
  }
};

TEST_F(TimecodeProgramTest, TimecodeOnTheLineInputSteersDeckA) {
  hmtest::AnsweringDialogGateway gateway;
  ASSERT_NE(StartApplication(), nullptr);
  ASSERT_NE(g_lineInputs[0], nullptr);
  ASSERT_NE(g_preferences, nullptr);
  // The user's settings: the virtual device, its line input on deck A, the
  // vinyl family of timecode type 1.
  UseLineInput(1);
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

// The native record played at a fifth of its speed from 30.5 s on: deck A
// goes to the record's place (somewhere in the 4 s the loop covers, never
// elsewhere) and follows it within 1 % of its speed.
TEST_F(TimecodeProgramTest, DeckAFollowsTheNativeRecordAtAFifthOfItsSpeed) {
  const std::string song = FMusic / "song.wav";
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=60", "-ac", "2", "-ar", "44100",
                                 "-c:a", "pcm_s16le", song}));
  hmtest::AnsweringDialogGateway gateway;
  ASSERT_NE(StartApplication(), nullptr);
  UseLineInput(0);
  ASSERT_TRUE(Load(song));
  const double speed = 0.2, from = 300 * 4480.0 + 17.25, seconds = 20.0;
  platform::SetVirtualSoundInput(tctest::NativeLoop16(speed, seconds, from), 2);
  ASSERT_NE(SwitchTimecodeOn(), nullptr);
  CSoundSource* deck = g_decks[0];
  const double first = from - 4480, last = from + speed * seconds * 44100 + 4480;
  int held = 0;
  bool elsewhere = false;
  EXPECT_TRUE(RunUntil(
      [&] {
        const int position = deck->GetPosition();
        const bool there = position >= first && position <= last;
        elsewhere = elsewhere || (position > 0 && !there);
        held = there && std::fabs(deck->GetTargetRate() - speed) < 0.01 * speed ? held + 1 : 0;
        return held >= 50;
      },
      30s))
      << "deck A is at " << deck->GetPosition() << ", its rate " << deck->GetTargetRate();
  EXPECT_FALSE(elsewhere) << "deck A went outside " << first << " to " << last;
  EXPECT_EQ(NoTimecodeMessages(gateway), 0);
}

// Noise on the line input: the deck is held as on silence, and the user is
// told once that no timecode is heard.
TEST_F(TimecodeProgramTest, NoiseOnTheLineInputHoldsDeckAAndIsToldOnce) {
  hmtest::AnsweringDialogGateway gateway;
  ASSERT_NE(StartApplication(), nullptr);
  UseLineInput(1);
  std::vector<float> noise(2 * 44100);
  std::mt19937 random(9);
  tctest::FillNoise(noise.data(), 44100, &random);
  platform::SetVirtualSoundInput(tctest::ToInt16(noise), 2);
  ASSERT_NE(SwitchTimecodeOn(), nullptr);
  CSoundSource* deck = g_decks[0];
  EXPECT_TRUE(RunUntil([&] { return NoTimecodeMessages(gateway) > 0; }, 30s));
  // Two more seconds of noise: no second message, and the deck never moved.
  const auto until = std::chrono::steady_clock::now() + 2s;
  bool still = true;
  RunUntil(
      [&] {
        still = still && deck->GetTargetRate() == 0.0;
        return std::chrono::steady_clock::now() > until;
      },
      10s);
  EXPECT_EQ(NoTimecodeMessages(gateway), 1);
  EXPECT_TRUE(still) << "deck A's rate " << deck->GetTargetRate();
}

}  // namespace
