// Lights and labels of the started program tell the state they name within
// a tick or two: the level meters at rest, the hot-cue buttons of the cues
// that are set, the key label across a load, the Sync light.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/KeyIndex.h"
#include "app/BeatTrack.h"
#include "app/StartedProgramFixture.h"
#include "app/core/AppFolders.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/handlers/DeckLoading.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/deck/SoundSource.h"
#include "common/SongDatabase.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/controls/CQVVUMeter.h"
#include "support/AnsweringDialogGateway.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

class DeckLightsProgramTest : public hmtest::StartedProgramFixture {
 protected:
  // Runs events until the GUI tick has run n more times.
  static bool RunTicks(int n) {
    int seen = 0;
    int last = g_guiTickCounter;
    return RunUntil(
        [&] {
          if (g_guiTickCounter != last) {
            last = g_guiTickCounter;
            ++seen;
          }
          return seen >= n;
        },
        10s);
  }

  static bool Load(const std::string& path, int deck) {
    CSoundSource* source = g_decks[deck];
    if (!LoadFileIntoDeck(wxString::FromUTF8(path), nullptr, deck)) return false;
    return RunUntil(
        [&] { return source->IsSongReady() && source->GetFilePath() == wxString::FromUTF8(path); }, 30s);
  }

  // The background colour the button shows now (inside its border).
  static wxColour Shown(CQVButton* button) {
    wxBitmap target(button->FWidth, button->FHeight, 24);
    wxMemoryDC dc(target);
    button->PaintInto(dc, button->FWidth, button->FHeight);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = target.ConvertToImage();
    return wxColour(image.GetRed(2, 2), image.GetGreen(2, 2), image.GetBlue(2, 2));
  }

  // 1 when the button shows one of the skin's lit looks, 0 one of the unlit
  // ones, -1 anything else.
  static int LitLook(CQVButton* button) {
    const wxColour shown = Shown(button);
    if (shown == button->FBackColour[kButtonSel] || shown == button->FBackColour[kButtonOverSel]) return 1;
    if (shown == button->FBackColour[kButtonUp] || shown == button->FBackColour[kButtonOver]) return 0;
    return -1;
  }

  static std::string Text(const char* action, int deck) {
    auto* text = FindSkinControlAs<CQVStaticText>(action, deck);
    return text ? text->GetText() : std::string("(none)");
  }

  static void RightClick(QVCustomControl* control) {
    const int deck = control->GetOwnDeck();
    control->HandleInput({0, 0, 3, 3, 3, -1, 0, -1, -1, -1, 32, deck});
    control->HandleInput({1, 0, 3, 3, 3, -1, 0, -1, -1, -1, 32, deck});
  }
};

// Right after start, with nothing loaded, every level meter shows neither a
// bar nor a peak line.
TEST_F(DeckLightsProgramTest, MetersAtRestReadNothingFromTheStart) {
  hmtest::AnsweringDialogGateway gateway;
  ASSERT_NE(StartApplication(), nullptr);
  ASSERT_TRUE(RunTicks(2));
  int placed = 0;
  for (const char* name : {"vm_masterl", "vm_masterr", "vm_microphone", "vm_deck", "vm_deckl", "vm_deckr"}) {
    for (int deck : {-1, 0, 1, 2, 3}) {
      auto* meter = FindSkinControlAs<CQVVUMeter>(name, deck);
      if (!meter || !meter->FLoaded) continue;
      ++placed;
      EXPECT_EQ(meter->FPreviousLength, 0) << name << " " << deck;
      EXPECT_LE(meter->FPeak, 0) << name << " " << deck;
    }
  }
  EXPECT_GE(placed, 3) << "the default skin places the master and deck meters";
}

// Hot cues set by their buttons light those buttons (not only the selected
// one); a cue cleared by a right click goes dark; a new song shows its own.
TEST_F(DeckLightsProgramTest, HotCueLightsFollowSetAndClearedCues) {
  const std::string songs[2] = {FMusic / "first.wav", FMusic / "second.wav"};
  ASSERT_TRUE(hmtest::WriteBeatTrack(songs[0], 120.0, 440.0, 12));
  ASSERT_TRUE(hmtest::WriteBeatTrack(songs[1], 124.0, 330.0, 12));
  hmtest::AnsweringDialogGateway gateway;
  ASSERT_NE(StartApplication(), nullptr);
  CSoundSource* deck = g_decks[0];
  ASSERT_TRUE(Load(songs[0], 0));
  CQVButton* cues[4];
  for (int c = 0; c < 4; ++c) {
    cues[c] = FindSkinControlAs<CQVButton>(("deck_cuepos_" + std::to_string(c + 1)).c_str(), 0);
    ASSERT_NE(cues[c], nullptr);
  }
  auto lights = [&] {
    std::vector<int> shown;
    for (CQVButton* cue : cues) shown.push_back(LitLook(cue));
    return shown;
  };
  ASSERT_TRUE(RunTicks(2));
  EXPECT_EQ(lights(), (std::vector<int>{0, 0, 0, 0})) << "a new song has no cues";

  // Cue 2 at 2 s, cue 3 at 4 s, each stored by a press on its empty button.
  for (int c : {1, 2}) {
    deck->SeekTo(44100.0 * 2 * c);
    ASSERT_TRUE(RunUntil([&] { return std::abs(deck->GetPosition() - 88200 * c) < 4410; }, 10s));
    PressAndRelease(cues[c]);
  }
  ASSERT_TRUE(RunTicks(2));
  EXPECT_EQ(lights(), (std::vector<int>{0, 1, 1, 0}));

  RightClick(cues[1]);
  ASSERT_TRUE(RunTicks(2));
  EXPECT_EQ(lights(), (std::vector<int>{0, 0, 1, 0}));

  ASSERT_TRUE(Load(songs[1], 0));
  ASSERT_TRUE(RunTicks(2));
  EXPECT_EQ(lights(), (std::vector<int>{0, 0, 0, 0})) << "the last song's cues are not this one's";
  ASSERT_TRUE(Load(songs[0], 0));
  ASSERT_TRUE(RunTicks(2));
  EXPECT_EQ(lights(), (std::vector<int>{0, 0, 1, 0})) << "the first song's cue came back with it";
}

// Two songs whose keys the song database knows: loading the second never
// shows the first one's key, and shows its own once it is open.
TEST_F(DeckLightsProgramTest, KeyLabelNeverShowsThePreviousSongsKeyAfterALoad) {
  const std::string songs[2] = {FMusic / "in-c.wav", FMusic / "in-fsharp-minor.wav"};
  const int keys[2] = {4, 22};
  constexpr int kSeconds = 8;
  hmtest::AnsweringDialogGateway gateway;
  ASSERT_NE(StartApplication(), nullptr);
  std::string names[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(hmtest::WriteBeatTrack(songs[i], 120.0 + i, 440.0, kSeconds));
    // Analysed before: tempo, gain, key and a waveform file, so no analysis
    // runs and the key stays the record's.
    TQVSongRecord record;
    InitSongRecord(record);
    record.FName = wxFileName(wxString::FromUTF8(songs[i])).GetFullName();
    record.FDurationMs = kSeconds * 1000;
    record.FBpm = 120.0f + i;
    record.FPGainSet = 1;
    record.FPitchKey = keys[i];
    ASSERT_TRUE(StoreSongRecord(record));
    hmtest::TempFolder::WriteFile((GetStripesFolder() + record.FName + ".zs2").utf8_string(),
                                  std::string((kSeconds + 1) * 441 * sizeof(float), '\0'));
    char name[64] = {};
    KeyIndexToName(keys[i], name);
    names[i] = std::string("(") + name + ")";
  }
  ASSERT_TRUE(Load(songs[0], 0));
  ASSERT_TRUE(RunUntil([&] { return Text("deck_pitch_key_label", 0).find(names[0]) != std::string::npos; }, 10s))
      << Text("deck_pitch_key_label", 0);

  ASSERT_TRUE(LoadFileIntoDeck(wxString::FromUTF8(songs[1]), nullptr, 0));
  bool stale = false;
  const bool shown = RunUntil(
      [&] {
        const std::string label = Text("deck_pitch_key_label", 0);
        stale = stale || label.find(names[0]) != std::string::npos;
        return label.find(names[1]) != std::string::npos;
      },
      10s);
  EXPECT_FALSE(stale) << "the first song's key showed after the second was loaded";
  EXPECT_TRUE(shown) << Text("deck_pitch_key_label", 0);
}

// Sync on deck B lights its Sync button while the sync holds deck A's beat;
// stopping deck A ends the sync and the light goes out with it.
TEST_F(DeckLightsProgramTest, SyncLightShowsTheSyncAndGoesOutWhenItEnds) {
  const std::string songs[2] = {FMusic / "a.wav", FMusic / "b.wav"};
  ASSERT_TRUE(hmtest::WriteBeatTrack(songs[0], 124.0, 440.0, 16));
  ASSERT_TRUE(hmtest::WriteBeatTrack(songs[1], 122.0, 330.0, 16));
  hmtest::AnsweringDialogGateway gateway;
  ASSERT_NE(StartApplication(), nullptr);
  for (int d = 0; d < 2; ++d) {
    ASSERT_TRUE(Load(songs[d], d));
    ASSERT_TRUE(RunUntil([&] { return g_decks[d]->GetBPM() > 10.0f; }, 60s)) << d;
  }
  auto* sync = FindSkinControlAs<CQVButton>("deck_sync", 1);
  ASSERT_NE(sync, nullptr);
  for (int d = 0; d < 2; ++d) {
    PressAndRelease(FindSkinControlAs<CQVButton>("deck_play_pause", d));
    ASSERT_TRUE(RunUntil([&] { return g_decks[d]->IsPlaying() == 1; }, 10s)) << d;
  }
  ASSERT_TRUE(RunTicks(2));
  EXPECT_EQ(LitLook(sync), 0) << "no sync yet";

  PressAndRelease(sync);
  ASSERT_TRUE(RunUntil([&] { return g_decks[1]->IsSyncHeld() == 1; }, 10s));
  ASSERT_TRUE(RunTicks(2));
  EXPECT_EQ(LitLook(sync), 1) << "synced";

  PressAndRelease(FindSkinControlAs<CQVButton>("deck_play_pause", 0));
  ASSERT_TRUE(RunUntil([&] { return g_decks[1]->IsSyncHeld() == 0; }, 10s));
  ASSERT_TRUE(RunTicks(2));
  EXPECT_EQ(LitLook(sync), 0) << "the sync ended with deck A stopped";
}

}  // namespace
