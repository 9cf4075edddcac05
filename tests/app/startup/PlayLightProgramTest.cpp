// Deck A's Play light in the started program: the controller state table's
// refresh lights it, so it follows the deck whatever stopped or started it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/handlers/DeckLoading.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/deck/SoundSource.h"
#include "common/QVPreferences.h"
#include "skin/controls/CQVButton.h"
#include "support/AnsweringDialogGateway.h"
#include "support/FfmpegTool.h"

namespace {

using namespace std::chrono_literals;

// Takes deck A through play, pause, sync, a load while playing and the end of a song, and after
// each step compares the button's FHighlight with what the deck itself reports. Load and
// LightMatches wait by way of RunUntil, so a step that never settles fails at its time limit
// instead of hanging.
class PlayLightProgramTest : public hmtest::StartedProgramFixture {
 protected:
  static bool MakeTone(const std::string& path, const char* seconds) {
    return hmtest::RunFfmpeg({"-f", "lavfi", "-i", std::string("sine=frequency=440:duration=") + seconds, "-ac", "2",
                              "-ar", "44100", "-c:a", "pcm_s16le", path});
  }
  // The path is compared as well because a deck that already holds a song could pass the other two
  // checks at once, as when short.wav replaces long.wav.
  static bool Load(const std::string& path, int deck) {
    CSoundSource* source = g_decks[deck];
    LoadFileIntoDeck(wxString::FromUTF8(path), nullptr, deck);
    return RunUntil(
        [&] { return source->IsLoaded() && source->IsSongReady() && source->GetFilePath() == wxString::FromUTF8(path); },
        30s);
  }
  // The light after a few refreshes, once it has settled.
  static bool LightMatches(CQVButton* play, CSoundSource* deck) {
    // Without this fixed wait, a light not yet refreshed could still agree with the deck and pass
    // too early.
    const auto until = std::chrono::steady_clock::now() + 300ms;
    RunUntil([&] { return std::chrono::steady_clock::now() > until; }, 5s);
    // Both sides are read afresh on each try, so this proves agreement only, not whether the light
    // is on or off.
    return RunUntil([&] { return play->FHighlight == deck->IsPlaying(); }, 5s);
  }
};

TEST_F(PlayLightProgramTest, DeckAPlayLightFollowsTheDeck) {
  const std::string longSong = FMusic / "long.wav";
  const std::string shortSong = FMusic / "short.wav";
  // Long enough to outlast the steps that need a playing deck, while the 1.5 second tone runs out
  // by itself well within the 30 second wait below.
  ASSERT_TRUE(MakeTone(longSong, "30"));
  ASSERT_TRUE(MakeTone(shortSong, "1.5"));
  hmtest::AnsweringDialogGateway gateway;
  ASSERT_NE(StartApplication(), nullptr);
  g_preferences->SetString("AudioDevice", "Null output (virtual)", 0, 0);
  auto* play = FindSkinControlAs<CQVButton>("deck_play_pause", 0);
  ASSERT_NE(play, nullptr);
  CSoundSource* deck = g_decks[0];
  ASSERT_TRUE(Load(longSong, 0));

  PressAndRelease(play);
  ASSERT_TRUE(RunUntil([&] { return deck->IsPlaying() == 1; }, 5s));
  EXPECT_TRUE(LightMatches(play, deck)) << "play";
  EXPECT_EQ(play->FHighlight, 1);

  PressAndRelease(play);
  ASSERT_TRUE(RunUntil([&] { return deck->IsPlaying() == 0; }, 5s));
  EXPECT_TRUE(LightMatches(play, deck)) << "pause";

  // Gives sync a second loaded deck while deck A is paused.
  ASSERT_TRUE(Load(longSong, 1));
  auto* sync = FindSkinControlAs<CQVButton>("deck_sync", 0);
  ASSERT_NE(sync, nullptr);
  PressAndRelease(sync);
  EXPECT_TRUE(LightMatches(play, deck)) << "sync on a stopped deck";

  // The button toggles, so pressing it on a deck that sync had started would stop it.
  if (!deck->IsPlaying()) PressAndRelease(play);
  ASSERT_TRUE(RunUntil([&] { return deck->IsPlaying() == 1; }, 5s));
  ASSERT_TRUE(LightMatches(play, deck));
  ASSERT_TRUE(Load(shortSong, 0));
  EXPECT_TRUE(LightMatches(play, deck)) << "a load onto a playing deck";

  // The load may leave the deck playing or stopped; either is accepted above.
  if (!deck->IsPlaying()) PressAndRelease(play);
  ASSERT_TRUE(RunUntil([&] { return deck->IsPlaying() == 1; }, 5s));
  ASSERT_TRUE(RunUntil([&] { return deck->IsPlaying() == 0; }, 30s)) << "the song ends";
  EXPECT_TRUE(LightMatches(play, deck)) << "song end";
  // Agreement alone would also hold with both on.
  EXPECT_EQ(play->FHighlight, 0);
}

}  // namespace
