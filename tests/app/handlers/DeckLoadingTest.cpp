// Loading a track on a deck and the GUI tick's processing of what the deck
// reports: confirmations, refused loads, every event of a tick shown, the
// time labels and the cue press at the end of a song.
#include <gtest/gtest.h>

#include <cmath>
#include <wx/ffile.h>

#include <memory>
#include <string>
#include <vector>

#include "app/DeckHandlerTestFixture.h"
#include "app/handlers/DeckLoading.h"
#include "audio/FakeDeckReader.h"
#include "audio/deck/SoundSource.h"
#include "library/TQVListElement.h"
#include "support/AnsweringDialogGateway.h"

namespace {

using hmtest::TStateNote;

// A generated song whose opens fail once told so.
class FlakyReader : public decktest::FakeDeckReader {
 public:
  using FakeDeckReader::FakeDeckReader;
  int Open(const wxString& path, TQVAudioFormat* format, int largest) override {
    return FFail ? 0 : FakeDeckReader::Open(path, format, largest);
  }
  int FFail = 0;
};

class DeckLoadingTest : public hmtest::DeckHandlerTestFixture {
 protected:
  void SetUp() override {
    DeckHandlerTestFixture::SetUp();
    FSongPath = FData / "song.wav";
    wxFFile(wxString::FromUTF8(FSongPath), "w").Write("x");
  }

  static void SetText(const char* action, int deck, const char* text) {
    FindSkinControlAs<CQVStaticText>(action, deck)->SetText(text);
  }
  // A row naming the song file, with its artist and title.
  TQVListElement Row(const char* artist, const char* title) const {
    TQVListElement row;
    row.SetText(kColumnArtist, artist);
    row.SetText(kColumnTitle, title);
    row.SetText(kColumnFileName, wxString::FromUTF8(FSongPath));
    return row;
  }
  // Loads the row through the core and runs the loader until the song opened.
  int LoadRow(int deck, const TQVListElement& row) {
    const int accepted = LoadFileIntoDeck(row.GetText(kColumnFileName), &row, deck);
    if (accepted) FinishLoad(deck);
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
    SetCrossfader(c.crossfader);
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
  Slider("deck_pitch", 2)->SetValue(300, 0);
  g_loadAndPlay[2] = 1;
  Notes().clear();
  EXPECT_EQ(LoadFileIntoDeck(wxString::FromUTF8(FSongPath), nullptr, 2), 0);
  EXPECT_EQ(LoadFileIntoDeck(wxString::FromUTF8(FData / "missing.wav"), nullptr, 3), 0);
  EXPECT_EQ(g_decks[3]->IsLoadPending(), 0);
  EXPECT_EQ(Text("deck_songname", 2), "Pending - Song");
  EXPECT_EQ(Slider("deck_pitch", 2)->GetValue(), 300);
  EXPECT_EQ(g_loadAndPlay[2], 1);
  EXPECT_TRUE(Notes().empty());

  // A path of an audio-CD track needs no file.
  EXPECT_EQ(LoadFileIntoDeck("/cdrom/Track01.cda$", nullptr, 3), 1);
}

// An accepted load resets pitch, key, reverse and brake, clears the
// play-on-load request and tells the scripts.
TEST_F(DeckLoadingTest, AnAcceptedLoadResetsTheDeckControls) {
  Slider("deck_pitch", 1)->SetValue(-400, 0);
  Slider("deck_pitch_key", 1)->SetValue(8, 0);
  g_decks[1]->SetReverse(-1);
  g_loadAndPlay[1] = 1;
  Notes().clear();
  ASSERT_EQ(LoadFileIntoDeck(wxString::FromUTF8(FSongPath), nullptr, 1), 1);
  EXPECT_EQ(Slider("deck_pitch", 1)->GetValue(), 0);
  EXPECT_EQ(Slider("deck_pitch_key", 1)->GetValue(), 0);
  EXPECT_EQ(g_decks[1]->GetDirection(), 1);
  EXPECT_EQ(g_loadAndPlay[1], 0);
  EXPECT_EQ(Notes(), (std::vector<TStateNote>{{"reverse", 1, 0, ""}, {"brake", 1, 0, ""}}));
}

// Every event the deck raised between two ticks is shown: a song that opened
// and was analysed before the tick still shows its names; a load that fails
// right after an open ends on "not loaded".
TEST_F(DeckLoadingTest, EveryEventBetweenTwoTicksIsShown) {
  ASSERT_EQ(LoadRow(0, Row("Artist", "Title")), 1);
  for (int pass = 0; pass < 200 && g_decks[0]->FLoadState.load() != kDeckLoadAnalysed; ++pass)
    g_decks[0]->LoaderTick();
  Notes().clear();
  Tick(1);
  EXPECT_EQ(Text("deck_songname", 0), "Artist - Title");
  EXPECT_EQ(Text("deck_artistname", 0), "Artist");
  EXPECT_EQ(Text("deck_titlename", 0), "Title");
  EXPECT_EQ(Slider("deck_pos", 0)->GetMax(), kSong / 100);
  EXPECT_EQ(Notes(),
            (std::vector<TStateNote>{{"artist", 0, 0, "Artist"}, {"title", 0, 0, "Title"}, {"justLoaded", 0, 1, ""}}));

  Notes().clear();
  Tick(2);
  EXPECT_TRUE(Notes().empty()) << "each event is shown once";

  // Opened, then a second load that fails, all before the next tick.
  auto reader = std::make_unique<FlakyReader>(kSong);
  FlakyReader* flaky = reader.get();
  delete g_decks[3];
  g_decks[3] = new CSoundSource(3, wxString::FromUTF8(FData.Path()) + "/", std::move(reader), 0);
  ASSERT_EQ(LoadRow(3, Row("A", "B")), 1);
  flaky->FFail = 1;
  ASSERT_EQ(LoadFileIntoDeck(wxString::FromUTF8(FSongPath), nullptr, 3), 1);
  g_decks[3]->LoaderTick();
  Notes().clear();
  Tick(1);
  EXPECT_EQ(Text("deck_songname", 3), "") << "the not-loaded text (empty without a language file)";
  EXPECT_EQ(Text("deck_artistname", 3), "");
  std::vector<int> loaded;
  for (const TStateNote& note : Notes())
    if (note.name == "justLoaded") loaded.push_back(note.value);
  EXPECT_EQ(loaded, (std::vector<int>{1, 2})) << "the open, then the failure";

  // A failed load, then one that opens, before the next tick: the labels end
  // on the song the deck holds.
  ASSERT_EQ(LoadFileIntoDeck(wxString::FromUTF8(FSongPath), nullptr, 3), 1);
  g_decks[3]->LoaderTick();
  flaky->FFail = 0;
  ASSERT_EQ(LoadRow(3, Row("C", "D")), 1);
  Tick(1);
  EXPECT_EQ(Text("deck_songname", 3), "C - D");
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

// With ResetDeckAfterLoad the effects, equaliser and gain of the deck start
// from zero on every load; without it they keep their states.
TEST_F(DeckLoadingTest, ResetDeckAfterLoadClearsEffectsEqualiserAndGain) {
  g_deckChannels[2] = new CQVMixerChannel(g_decks[2], nullptr, 0);
  for (int reset : {0, 1}) {
    g_preferences->SetInt("ResetDeckAfterLoad", reset, 0, 0);
    Button("deck_fx_echo", 2)->SetState(1, 0);
    Slider("deck_eq_low", 2)->SetMin(-120);
    Slider("deck_eq_low", 2)->SetMax(120);
    Slider("deck_eq_low", 2)->SetValue(-50, 0);
    Notes().clear();
    ASSERT_EQ(LoadRow(2, Row("A", "T")), 1);
    EXPECT_EQ(Button("deck_fx_echo", 2)->GetState(), reset ? 0 : 1);
    EXPECT_EQ(Slider("deck_eq_low", 2)->GetValue(), reset ? 0 : -50);
    EXPECT_EQ(Text("deck_fx_echo_drywet_val", 2), reset ? "0%" : "");
    EXPECT_EQ(Notes().size(), reset ? 9u : 2u) << "reverse, brake and the seven effects";
  }
}

}  // namespace

namespace {

TEST(AutoGain, NeverAHugeBoostNorOneThatLiftsThePeakOverTheCeiling) {
  const struct {
    double song, offset, peak, applied;
  } cases[] = {
      {-3.0, 0.0, 0.0, 4.5},     // an ordinary song, its peak not measured
      {-10.0, -2.0, 0.0, -4.5},  // the edition's offset
      {4.5, 0.0, 0.0, 12.0},     // the top of the slider
      {64.82, 0.0, 0.0, 12.0},   // a song cut short: analysed mostly silence
      {1e30, 0.0, 0.0, 12.0},
      {std::nan(""), 0.0, 0.0, 0.0},
      // A quiet master whose loudest sample is at full scale: lifted by no
      // more than keeps that sample at -1.5 dB.
      {0.8, 0.0, 1.0, -1.5},
      {0.8, 0.0, 0.5, -1.5 + 20 * std::log10(2.0)},
      {-6.0, 0.0, 0.5, 1.5},      // under the ceiling: as analysed
      {64.82, 0.0, 0.001, 12.0},  // silence stays under the slider's top
      {-3.0, 0.0, std::nan(""), 4.5},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(AutoGainToApply(c.song, c.offset, c.peak), c.applied, 1e-9) << c.song << " / " << c.peak;
}

}  // namespace
