// A script's `call` in the started program: the skin script asks for deck A's
// play-pause, the press takes the Play button's own road (simulated MIDI
// input) and the deck starts and stops.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/core/SkinControlAccess.h"
#include "app/handlers/DeckLoading.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/deck/SoundSource.h"
#include "common/QVPreferences.h"
#include "skin/controls/CQVButton.h"
#include "skin/loading/SkinScriptHost.h"
#include "support/FfmpegTool.h"
#include "support/LogCapture.h"

namespace {

using namespace std::chrono_literals;

class ScriptCallProgramTest : public hmtest::StartedProgramFixture {};

TEST_F(ScriptCallProgramTest, ScriptCallStartsAndStopsDeckA) {
  const std::string song = FMusic / "tone.wav";
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=20",
                                 "-ac", "2", "-c:a", "pcm_s16le", song}));
  ASSERT_NE(StartApplication(), nullptr);
  g_preferences->SetString("AudioDevice", "Null output (virtual)", 0, 0);
  ASSERT_EQ(LoadFileIntoDeck(wxString::FromUTF8(song), nullptr, 0), 1);
  CSoundSource* deck = g_decks[0];
  ASSERT_TRUE(RunUntil([&] { return deck->IsSongReady() && !deck->IsLoadPending(); }, 30s));
  ASSERT_FALSE(deck->IsPlaying());

  hmtest::LogCapture log;
  ASSERT_EQ(1, EvaluateSkinScript("function playA() { call('deckPlayPause', 0); }"));
  auto* play = FindSkinControlAs<CQVButton>("deck_play_pause", 0);
  ASSERT_NE(play, nullptr);
  // The Play light is lit from the controllers' state table, where one is
  // installed.
  const bool lights = GetAppSubsystemHooks().sendControllerStateChanges != nullptr;

  CallSkinScript("playA", -1, -1, -1);
  EXPECT_TRUE(RunUntil([&] { return deck->IsPlaying() != 0; }, 5s)) << "deck A starts";
  if (lights) EXPECT_TRUE(RunUntil([&] { return play->FHighlight == 1; }, 5s)) << "Play lights";
  EXPECT_EQ(0, g_decks[1]->IsPlaying());

  CallSkinScript("playA", -1, -1, -1);
  EXPECT_TRUE(RunUntil([&] { return deck->IsPlaying() == 0; }, 5s)) << "deck A stops";
  if (lights) EXPECT_TRUE(RunUntil([&] { return play->FHighlight == 0; }, 5s)) << "Play goes dark";
  EXPECT_FALSE(log.Contains("unknown or bad params"));
}

}  // namespace
