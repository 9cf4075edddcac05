// Loading a track on a deck and the GUI tick's processing of what the deck
// reports: confirmations, refused loads, every event of a tick shown, the
// time labels and the cue press at the end of a song.
#include <gtest/gtest.h>
#include <wx/ffile.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppHandlerFixture.h"
#include "app/AppGlobals.h"
#include "app/AppSubsystemHooks.h"
#include "app/ControlWiringRows.h"
#include "app/DeckLoading.h"
#include "app/SkinControlAccess.h"
#include "audio/FakeDeckReader.h"
#include "audio/SoundSource.h"
#include "common/QVPreferences.h"
#include "library/TQVListElement.h"
#include "skin/CQVSlider.h"
#include "skin/CQVStaticText.h"
#include "support/AnsweringDialogGateway.h"

namespace {

constexpr int kSong = 44100 * 20;

struct TNote {
  std::string name;
  int deck;
  int value;
  std::string text;
  bool operator==(const TNote& o) const {
    return name == o.name && deck == o.deck && value == o.value && text == o.text;
  }
};
std::vector<TNote> g_notes;

// A generated song whose opens fail once told so.
class FlakyReader : public decktest::FakeDeckReader {
 public:
  using FakeDeckReader::FakeDeckReader;
  int Open(const wxString& path, TQVAudioFormat* format, int largest) override {
    return FFail ? 0 : FakeDeckReader::Open(path, format, largest);
  }
  int FFail = 0;
};

void RecordNote(const char* name, int deck, int value, double, const char* text) {
  g_notes.push_back({name, deck, value, text ? text : ""});
}

class DeckLoadingTest : public hmtest::AppHandlerFixture {
 protected:
  void SetUp() override {
    AppHandlerFixture::SetUp();
    g_preferences = new QVPreferences(nullptr, nullptr);
    TAppSubsystemHooks hooks;
    hooks.setControllerState = &RecordNote;
    SetAppSubsystemHooks(&hooks);
    g_notes.clear();
    CreateDecksAndMixer(kSong);
    WireDeckTransportRows(kWiringFirstPass);
    Crossfader()->SetMin(0);
    Crossfader()->SetMax(127);
    Crossfader()->SetValue(63, 0);
    FSongPath = FData / "song.wav";
    wxFFile(wxString::FromUTF8(FSongPath), "w").Write("x");
    for (int& play : g_loadAndPlay) play = 0;
  }
  void TearDown() override {
    SetAppSubsystemHooks(nullptr);
    delete g_preferences;
    g_preferences = nullptr;
    g_guiTickCounter = 0;
    AppHandlerFixture::TearDown();
  }

  static CQVSlider* Crossfader() { return FindSkinControlAs<CQVSlider>("crossfader", -1); }
  static std::string Text(const char* action, int deck) {
    auto* label = FindSkinControlAs<CQVStaticText>(action, deck);
    return label ? label->GetText() : "<none>";
  }
  static void SetText(const char* action, int deck, const char* text) {
    FindSkinControlAs<CQVStaticText>(action, deck)->SetText(text);
  }
  // A row naming the song file, with its artist and title.
  TQVListElement Row(const char* artist, const char* title) const {
    TQVListElement row;
    row.FColumns[kColumnArtist] = artist;
    row.FColumns[kColumnTitle] = title;
    row.FColumns[kColumnFileName] = wxString::FromUTF8(FSongPath);
    return row;
  }
  // Loads the row through the core and runs the loader until the song opened.
  int LoadRow(int deck, const TQVListElement& row) {
    const int accepted = LoadFileIntoDeck(row.FColumns[kColumnFileName], &row, deck);
    for (int pass = 0; accepted && pass < 64 && (g_decks[deck]->IsLoadPending() || !g_decks[deck]->IsLoaded());
         ++pass)
      g_decks[deck]->LoaderTick();
    return accepted;
  }
  // A playing deck at position frames.
  void PlayAt(int deck, int frames) {
    ASSERT_EQ(LoadRow(deck, Row("Old", "Song")), 1);
    g_decks[deck]->PlayPause(1);
    g_decks[deck]->JumpTo(frames);
  }
  // One GUI tick for every deck, with the tick counter at tick.
  static void Tick(int tick) {
    g_guiTickCounter = tick;
    for (int d = 0; d < kDeckCount; ++d) ProcessDeckSongLoaded(d);
  }

  std::string FSongPath;
};

// Whether a new load into a playing deck asks first: only while the deck is
// audible and more than 2 s are left; Cancel keeps the song and the labels.
TEST_F(DeckLoadingTest, AsksBeforeReplacingAnAudibleSongWithTimeLeft) {
  const struct {
    int deck;
    int crossfader;
    int position;
    int asks;
  } cases[] = {
      {1, 10, 44100, 0},              // deck B with the crossfader on A's side
      {0, 10, kSong - 66150, 0},      // 1.5 s left
      {0, 120, 44100, 0},             // deck A with the crossfader on B's side
      {0, 63, 44100, 1},
      {1, 63, kSong - 88201 - 1, 1},  // just over 2 s left
  };
  for (const auto& c : cases) {
    hmtest::AnsweringDialogGateway gateway;
    gateway.FConfirmAnswer = 0;
    PlayAt(c.deck, c.position);
    Crossfader()->SetValue(c.crossfader, 0);
    SetText("deck_songname", c.deck, "Old - Song");
    const int accepted = LoadFileIntoDeck(wxString::FromUTF8(FSongPath), nullptr, c.deck);
    EXPECT_EQ(static_cast<int>(gateway.FCalls.size()), c.asks) << c.deck << " " << c.crossfader;
    EXPECT_EQ(accepted, c.asks ? 0 : 1) << c.deck << " " << c.crossfader;
    EXPECT_EQ(g_decks[c.deck]->IsPlaying(), c.asks) << "Cancel keeps the song playing";
    EXPECT_EQ(Text("deck_songname", c.deck) == "Old - Song", c.asks == 1);
    for (int pass = 0; pass < 64 && g_decks[c.deck]->IsLoadPending(); ++pass) g_decks[c.deck]->LoaderTick();
  }
}

// A load the deck refuses (one is still pending) and a missing file change
// nothing: labels, sliders and the play-on-load request stay.
TEST_F(DeckLoadingTest, ARefusedLoadLeavesTheControlsAsTheyWere) {
  ASSERT_EQ(LoadFileIntoDeck(wxString::FromUTF8(FSongPath), nullptr, 2), 1);  // still pending
  SetText("deck_songname", 2, "Pending - Song");
  FindSkinControlAs<CQVSlider>("deck_pitch", 2)->SetValue(300, 0);
  g_loadAndPlay[2] = 1;
  g_notes.clear();
  EXPECT_EQ(LoadFileIntoDeck(wxString::FromUTF8(FSongPath), nullptr, 2), 0);
  EXPECT_EQ(LoadFileIntoDeck(wxString::FromUTF8(FData / "missing.wav"), nullptr, 3), 0);
  EXPECT_EQ(g_decks[3]->IsLoadPending(), 0);
  EXPECT_EQ(Text("deck_songname", 2), "Pending - Song");
  EXPECT_EQ(FindSkinControlAs<CQVSlider>("deck_pitch", 2)->GetValue(), 300);
  EXPECT_EQ(g_loadAndPlay[2], 1);
  EXPECT_TRUE(g_notes.empty());

  // A path of an audio-CD track needs no file.
  EXPECT_EQ(LoadFileIntoDeck("/cdrom/Track01.cda$", nullptr, 3), 1);
}

// An accepted load resets pitch, key, reverse and brake, clears the
// play-on-load request and tells the scripts.
TEST_F(DeckLoadingTest, AnAcceptedLoadResetsTheDeckControls) {
  FindSkinControlAs<CQVSlider>("deck_pitch", 1)->SetValue(-400, 0);
  FindSkinControlAs<CQVSlider>("deck_pitch_key", 1)->SetValue(8, 0);
  g_decks[1]->SetReverse(-1);
  g_loadAndPlay[1] = 1;
  g_notes.clear();
  ASSERT_EQ(LoadFileIntoDeck(wxString::FromUTF8(FSongPath), nullptr, 1), 1);
  EXPECT_EQ(FindSkinControlAs<CQVSlider>("deck_pitch", 1)->GetValue(), 0);
  EXPECT_EQ(FindSkinControlAs<CQVSlider>("deck_pitch_key", 1)->GetValue(), 0);
  EXPECT_EQ(g_decks[1]->GetDirection(), 1);
  EXPECT_EQ(g_loadAndPlay[1], 0);
  EXPECT_EQ(g_notes, (std::vector<TNote>{{"reverse", 1, 0, ""}, {"brake", 1, 0, ""}}));
}

// Every event the deck raised between two ticks is shown: a song that opened
// and was analysed before the tick still shows its names; a load that fails
// right after an open ends on "not loaded".
TEST_F(DeckLoadingTest, EveryEventBetweenTwoTicksIsShown) {
  ASSERT_EQ(LoadRow(0, Row("Artist", "Title")), 1);
  for (int pass = 0; pass < 200 && g_decks[0]->FLoadState.load() != kDeckLoadAnalysed; ++pass)
    g_decks[0]->LoaderTick();
  g_notes.clear();
  Tick(1);
  EXPECT_EQ(Text("deck_songname", 0), "Artist - Title");
  EXPECT_EQ(Text("deck_artistname", 0), "Artist");
  EXPECT_EQ(Text("deck_titlename", 0), "Title");
  EXPECT_EQ(FindSkinControlAs<CQVSlider>("deck_pos", 0)->GetMax(), kSong / 100);
  EXPECT_EQ(g_notes, (std::vector<TNote>{{"artist", 0, 0, "Artist"}, {"title", 0, 0, "Title"}, {"justLoaded", 0, 1, ""}}));

  g_notes.clear();
  Tick(2);
  EXPECT_TRUE(g_notes.empty()) << "each event is shown once";

  // Opened, then a second load that fails, all before the next tick.
  auto reader = std::make_unique<FlakyReader>(kSong);
  FlakyReader* flaky = reader.get();
  delete g_decks[3];
  g_decks[3] = new CSoundSource(3, wxString::FromUTF8(FData.Path()) + "/", std::move(reader), 0);
  ASSERT_EQ(LoadRow(3, Row("A", "B")), 1);
  flaky->FFail = 1;
  ASSERT_EQ(LoadFileIntoDeck(wxString::FromUTF8(FSongPath), nullptr, 3), 1);
  g_decks[3]->LoaderTick();
  g_notes.clear();
  Tick(1);
  EXPECT_EQ(Text("deck_songname", 3), "") << "the not-loaded text (empty without a language file)";
  EXPECT_EQ(Text("deck_artistname", 3), "");
  std::vector<int> loaded;
  for (const TNote& note : g_notes)
    if (note.name == "justLoaded") loaded.push_back(note.value);
  EXPECT_EQ(loaded, (std::vector<int>{1, 2})) << "the open, then the failure";
}

// Elapsed and remaining time on every second tick of the deck's parity; the
// setting RemainingTime swaps the two labels.
TEST_F(DeckLoadingTest, RemainingTimeSwapsTheTimeLabels) {
  ASSERT_EQ(LoadRow(1, Row("A", "T")), 1);
  g_decks[1]->JumpTo(5 * 44100 + 1323 + 0.5);  // 5.03 s
  Tick(0);
  EXPECT_EQ(Text("deck_elapsed", 1), "") << "not deck B's tick";
  Tick(1);
  EXPECT_EQ(Text("deck_elapsed", 1), "  00:05.03");
  EXPECT_EQ(Text("deck_remained", 1), "  -00:14.97");
  g_preferences->SetInt("RemainingTime", 1, 0, 0);
  Tick(3);
  EXPECT_EQ(Text("deck_elapsed", 1), "  -00:14.97");
  EXPECT_EQ(Text("deck_remained", 1), "  00:05.03");
}

// At the end of a playing song the cue is pressed, which takes the deck back
// to its cue and stops it. A stopped deck at the end, and an empty deck, are
// left alone (a cue press would start them).
TEST_F(DeckLoadingTest, TheEndOfAPlayingSongTakesTheDeckBackToItsCue) {
  for (int tick = 0; tick < 10; ++tick) Tick(tick);
  EXPECT_EQ(g_decks[2]->IsPlaying(), 0) << "an empty deck never starts";

  ASSERT_EQ(LoadRow(1, Row("A", "T")), 1);
  g_decks[1]->JumpTo(kSong - 10);
  g_decks[1]->SetCue();
  for (int tick = 0; tick < 10; ++tick) Tick(tick);
  EXPECT_EQ(g_decks[1]->IsPlaying(), 0) << "a stopped deck on its cue at the end stays stopped";

  PlayAt(0, kSong - 20);
  Tick(0);
  std::vector<float> block(2 * 441);
  g_decks[0]->Render(block.data(), 441);
  EXPECT_EQ(g_decks[0]->IsPlaying(), 0);
  EXPECT_EQ(g_decks[0]->GetPosition(), 0) << "back at the cue";
}

}  // namespace
