// Automix: the direction and length of a crossfade, the next track from the
// automix list or the current list (missing files, refused loads, random
// picks), the arrows, the per-tick beat notifications and the wiring.
#include "app/handlers/AutoMix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/AutoMixListFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/handlers/ControlWiringRows.h"
#include "app/core/SkinControlAccess.h"
#include "audio/deck/SoundSource.h"
#include "common/QVPreferences.h"
#include "library/CQVAbstractList.h"
#include "library/CQVBrowser.h"
#include "library/CQVPlaylist.h"
#include "library/ListRandom.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"

namespace {

struct TLoad {
  std::string path;
  int deck;
};

// Kept at file level because the loader hook is a plain function pointer that cannot reach the
// fixture; SetUp clears it for each test.
std::vector<TLoad> s_loads;
int s_accept = 1;

// Records refused attempts as well as accepted ones, so the size of s_loads counts tries and
// s_accept alone decides whether the caller sees the deck take the track.
int FakeDeckLoader(const wxString& path, const TQVListElement*, int deck) {
  s_loads.push_back({path.utf8_string(), deck});
  return s_accept;
}

struct TNote {
  std::string name;
  int deck;
  int value;
};
std::vector<TNote> s_notes;

void RecordState(const char* name, int deck, int value, double, const char*) { s_notes.push_back({name, deck, value}); }

class AutoMixTest : public hmtest::AutoMixListFixture {
 protected:
  // The base comes first because the crossfader and the playlist are looked up among its controls.
  // The fixed seed lets a test replay the random pick, and the recorders are emptied so that
  // nothing carries over from the test before.
  void SetUp() override {
    AutoMixListFixture::SetUp();
    g_preferences = new QVPreferences(nullptr, nullptr);
    FEngine.seed(1234);
    SetListRandomEngine(&FEngine);
    SetAutoMixDeckLoader(&FakeDeckLoader);
    s_loads.clear();
    s_notes.clear();
    s_accept = 1;
    TAppSubsystemHooks hooks;
    hooks.setControllerState = &RecordState;
    SetAppSubsystemHooks(&hooks);
    Crossfader()->SetMin(0);
    Crossfader()->SetMax(127);
    g_autoMixFading = 0;
    View()->SetList(&FCurrent, 1);
  }
  // Detaches the view from FCurrent and the random source from FEngine first: both are members
  // that die with the fixture, while the view and the installed pointer are held outside it. The
  // base goes last, since it owns the controls used here.
  void TearDown() override {
    View()->SetList(nullptr, 1);
    SetAppSubsystemHooks(nullptr);
    SetAutoMixDeckLoader(nullptr);
    SetListRandomEngine(nullptr);
    delete g_preferences;
    g_preferences = nullptr;
    g_autoMixFading = 0;
    AutoMixListFixture::TearDown();
  }

  CQVSlider* Crossfader() { return FindSkinControlAs<CQVSlider>("crossfader", -1); }
  CQVPlaylist* View() { return FindSkinControlAs<CQVPlaylist>("playlist", -1); }
  CQVAbstractList* AutoMixList() { return GetBrowser()->GetSlotList(GetBrowser()->FSlotAutomix); }
  void Set(const char* name, int value) { g_preferences->SetInt(name, value, 0, 0); }

  // A small file in the data folder; its path.
  std::string Track(const std::string& name) {
    // Four bytes are enough, because the fake loader never opens the file; what the tests rely on
    // is that it exists.
    const std::string path = FData / name;
    hmtest::TempFolder::WriteFile(path, "RIFF");
    return path;
  }
  void Fill(CQVAbstractList* list, const std::vector<std::string>& names) {
    for (const std::string& name : names) list->AddFile(wxString::FromUTF8(Track(name)), 0, wxString());
  }
  std::string PathAt(CQVAbstractList* list, int index) { return list->GetElement(index)->GetPath().utf8_string(); }
  void Tick(int times) {
    for (int i = 0; i < times; ++i) AutoMixTick(nullptr);
  }
  // Loads decks 0 and 1 only, the pair a crossfade runs between. These loads do not pass through
  // FakeDeckLoader, so s_loads holds just what automix asked for.
  void LoadedDecks() {
    CreateDecksAndMixer(44100 * 3);
    LoadAndSettle(0);
    LoadAndSettle(1);
  }

  std::mt19937 FEngine;
  CQVAbstractList FCurrent;
};

// The positions 63 and 64 are the two middle steps of 0 to 127: 63 fades up towards deck 1, 64
// down towards deck 0. The second skip comes while the first row's fade is still marked as
// running, and must still choose its direction afresh. Each row takes one of the two tracks, which
// leaves the list empty.
TEST_F(AutoMixTest, CrossfaderPositionChoosesTheDirectionAndLoadsTheEmptyIncomingDeck) {
  Set("AutoMixOn", 1);
  Fill(AutoMixList(), {"one.wav", "two.wav"});
  const struct {
    int crossfader;
    int direction;
    int deck;
  } rows[] = {{63, 1, 1}, {64, -1, 0}};
  for (const auto& row : rows) {
    s_loads.clear();
    Crossfader()->SetValue(row.crossfader, 0);
    AutoMixSkip(0, -1, -1);
    EXPECT_EQ(g_autoMixFading, 1);
    EXPECT_EQ(g_autoMixFadeDirection, row.direction) << row.crossfader;
    EXPECT_FLOAT_EQ(g_autoMixFadePosition, row.crossfader);
    ASSERT_EQ(s_loads.size(), 1u) << row.crossfader;
    EXPECT_EQ(s_loads[0].deck, row.deck);
  }
  EXPECT_EQ(AutoMixList()->GetCount(), 0);
}

// The step is the full range over the ticks: 127 / 100 = 1.27. After 98 ticks the slider has moved
// 98 * 1.27 = 124.46, so it stands near 124 going up or near 3 going down, and the last two ticks
// bring it to the end.
TEST_F(AutoMixTest, FadeOfEightSecondsTakesAHundredTicksAndLoadsTheSilentDeck) {
  LoadedDecks();
  Set("AutoMixFadeTime", 80);
  Set("AutoMixOn", 1);
  Fill(AutoMixList(), {"next.wav"});
  const struct {
    int from, to, silentDeck, incomingDeck;
  } rows[] = {{0, 127, 0, 1}, {127, 0, 1, 0}};
  for (const auto& row : rows) {
    s_loads.clear();
    // Stopped first, so that finding it playing later shows that the fade started it.
    g_decks[row.incomingDeck]->PlayPause(0);
    Crossfader()->SetValue(row.from, 0);
    AutoMixSkip(0, -1, -1);
    EXPECT_FLOAT_EQ(g_autoMixFadeStepUnits, 1.27f);
    Tick(98);
    EXPECT_EQ(g_autoMixFading, 1) << "from " << row.from;
    EXPECT_TRUE(g_decks[row.incomingDeck]->IsPlaying());
    EXPECT_NEAR(Crossfader()->GetValue(), row.from + (row.to - row.from) * 98 / 127.0 * 1.27, 1);
    Tick(2);
    EXPECT_EQ(g_autoMixFading, 0) << "from " << row.from;
    EXPECT_EQ(Crossfader()->GetValue(), row.to);
    EXPECT_FLOAT_EQ(g_autoMixFadePosition, row.to);
    // The first row's fade uses up the only track, and the current list is empty too, so the
    // second row has nothing to load.
    ASSERT_EQ(s_loads.size(), row.silentDeck == 0 ? 1u : 0u) << "the automix list holds one track";
    if (!s_loads.empty()) {
      EXPECT_EQ(s_loads[0].deck, row.silentDeck);
    }
  }
}

// With no length to spread the fade over, a single tick goes all the way: from 20 to 127, and from
// 100 to 0.
TEST_F(AutoMixTest, FadeTimeZeroCompletesOnTheNextTick) {
  LoadedDecks();
  for (int from : {20, 100}) {
    Crossfader()->SetValue(from, 0);
    AutoMixSkip(0, -1, -1);
    AutoMixTick(nullptr);
    EXPECT_EQ(g_autoMixFading, 0) << from;
    EXPECT_EQ(Crossfader()->GetValue(), from < 64 ? 127 : 0);
  }
}

// List kind 111 picks the automix list although AutoMixOn is not set. The files exist when they
// are listed and are deleted afterwards. The pick passes over gone.wav, takes here.wav and removes
// only that row, so gone.wav and later.wav remain.
TEST_F(AutoMixTest, MissingFileIsSkippedAndStaysInTheList) {
  Fill(AutoMixList(), {"gone.wav", "here.wav", "later.wav"});
  std::remove((FData / "gone.wav").c_str());
  LoadNextTrackIntoDeck(0, 111, 1);
  ASSERT_EQ(s_loads.size(), 1u);
  EXPECT_EQ(s_loads[0].path, FData / "here.wav");
  ASSERT_EQ(AutoMixList()->GetCount(), 2);
  EXPECT_EQ(PathAt(AutoMixList(), 0), FData / "gone.wav");
  EXPECT_EQ(PathAt(AutoMixList(), 1), FData / "later.wav");

  // Nothing there at all: every track stays, nothing is loaded.
  std::remove((FData / "later.wav").c_str());
  s_loads.clear();
  LoadNextTrackIntoDeck(0, 111, 1);
  EXPECT_TRUE(s_loads.empty());
  EXPECT_EQ(AutoMixList()->GetCount(), 2);
}

TEST_F(AutoMixTest, TrackLeavesTheAutoMixListOnlyWhenTheDeckTakesIt) {
  Fill(AutoMixList(), {"a.wav", "b.wav", "c.wav"});
  s_accept = 0;
  LoadNextTrackIntoDeck(0, 111, 0);
  // A refusal ends the search after one try, unlike a missing file, which moves on to the next
  // track.
  EXPECT_EQ(s_loads.size(), 1u);
  EXPECT_EQ(AutoMixList()->GetCount(), 3);

  // The user's selection of other rows survives the removal.
  s_accept = 1;
  // Rows 1 and 2 are selected while row 0 is loaded and removed; the selection has to move with
  // its tracks to rows 0 and 1.
  AutoMixList()->SelectElement(1, 1);
  AutoMixList()->SelectElement(2, 1);
  LoadNextTrackIntoDeck(0, 111, 0);
  EXPECT_EQ(s_loads.back().path, FData / "a.wav");
  ASSERT_EQ(AutoMixList()->GetCount(), 2);
  EXPECT_EQ(PathAt(AutoMixList(), 0), FData / "b.wav");
  EXPECT_EQ(AutoMixList()->GetSelectedCount(), 2);
}

TEST_F(AutoMixTest, RandomPickComesFromTheInstalledEngine) {
  Set("Random", 1);
  Fill(AutoMixList(), {"r0.wav", "r1.wav", "r2.wav", "r3.wav", "r4.wav"});
  // A second engine with SetUp's seed gives the same first draw over indexes 0 to 4. This holds
  // only while nothing else draws from FEngine before the load and the pick makes one such uniform
  // draw.
  std::mt19937 replay(1234);
  const int expected = std::uniform_int_distribution<int>(0, 4)(replay);
  const std::string expectedPath = PathAt(AutoMixList(), expected);
  LoadNextTrackIntoDeck(0, 111, 0);
  ASSERT_EQ(s_loads.size(), 1u);
  EXPECT_EQ(s_loads[0].path, expectedPath);

}

// The cursor names the track to load and then moves on: 2 loads c2.wav, and the step past the last
// of three rows wraps to 0. Unlike the automix list, the current list keeps its tracks.
TEST_F(AutoMixTest, CurrentListAdvancesItsNextCursorWithWrapAround) {
  Fill(&FCurrent, {"c0.wav", "c1.wav", "c2.wav"});
  View()->SetNextCursor(2);
  Set("AutoMixOn", 1);  // with an empty automix list the current list plays
  LoadNextTrackIntoDeck(0, -1, 0);
  ASSERT_EQ(s_loads.size(), 1u);
  EXPECT_EQ(s_loads[0].path, FData / "c2.wav");
  EXPECT_EQ(FCurrent.GetNextCursor(), 0);
  EXPECT_EQ(FCurrent.GetCount(), 3);

  // A refused load leaves the cursor on the track.
  s_accept = 0;
  LoadNextTrackIntoDeck(0, -1, 0);
  EXPECT_EQ(FCurrent.GetNextCursor(), 0);
}

// With kind -1 the settings decide: the automix list feeds the deck only if AutoMixOn is set and
// AllowAutoMixOnAllLists is not. Kind 111 overrides both, as the last row shows.
TEST_F(AutoMixTest, WhichListFeedsTheDeck) {
  Fill(&FCurrent, {"current.wav"});
  Fill(AutoMixList(), {"automix.wav"});
  const struct {
    int autoMixOn, allLists, listKind;
    const char* expected;
  } rows[] = {{1, 0, -1, "automix.wav"},
              {0, 0, -1, "current.wav"},
              {1, 1, -1, "current.wav"},
              {0, 1, 111, "automix.wav"}};
  for (const auto& row : rows) {
    s_loads.clear();
    s_accept = 0;  // the automix list keeps its track for the next row
    Set("AutoMixOn", row.autoMixOn);
    Set("AllowAutoMixOnAllLists", row.allLists);
    LoadNextTrackIntoDeck(0, row.listKind, 2);
    ASSERT_EQ(s_loads.size(), 1u);
    EXPECT_EQ(s_loads[0].path, FData / row.expected) << row.autoMixOn << row.allLists << row.listKind;
    EXPECT_EQ(s_loads[0].deck, 2);
  }
  s_loads.clear();
  // Deck numbers run from 0 to 3, so 4 is turned down before any load is tried.
  LoadNextTrackIntoDeck(0, -1, 4);
  EXPECT_TRUE(s_loads.empty());
}

// An arrow does nothing within two steps of its own end: left needs at least 3, right at most 124.
// The fading flag is cleared for each row because an earlier row may have left a fade running.
TEST_F(AutoMixTest, ArrowsStartOnlyAwayFromTheirEnd) {
  LoadedDecks();
  const struct {
    bool left;
    int crossfader;
    int starts;
  } rows[] = {{true, 2, 0}, {true, 3, 1}, {false, 125, 0}, {false, 124, 1}};
  for (const auto& row : rows) {
    g_autoMixFading = 0;
    Crossfader()->SetValue(row.crossfader, 0);
    if (row.left)
      OnAutodjToLeftPress(0, -1, -1);
    else
      OnAutodjToRightPress(0, -1, -1);
    EXPECT_EQ(g_autoMixFading, row.starts) << row.left << " " << row.crossfader;
    if (row.starts) {
      EXPECT_EQ(g_autoMixFadeDirection, row.left ? -1 : 1);
    }
  }
}

TEST_F(AutoMixTest, TickNotifiesBeatsAndOnBeatOnlyWhilePlaying) {
  LoadedDecks();
  g_decks[0]->PlayPause(1);
  for (int d = 0; d < 2; ++d) g_decks[d]->PrepareRender(0);
  // A value the tick would not produce, so reading 0 afterwards proves that it was written.
  int difference = 99;
  AutoMixTick(&difference);
  EXPECT_EQ(difference, 0) << "only one deck plays";
  int beatPos = 0;
  for (const TNote& note : s_notes) {
    if (note.name == "beatPos") ++beatPos;
    if (note.name == "onbeat") {
      EXPECT_EQ(note.value, note.deck == 0 ? 1 : 0) << note.deck;
    }
  }
  // Counts the notes of the first tick alone; the loop runs before the second tick adds more.
  EXPECT_EQ(beatPos, 4);
  g_decks[1]->PlayPause(1);
  AutoMixTick(&difference);
  EXPECT_EQ(difference, 0) << "two decks on the same phase";
}

// The difference is a - b, moved by a whole beat when it leaves the half-beat range: 0.7 - 0
// becomes -0.3 and 0 - 0.7 becomes 0.3. Exactly half a beat keeps its plus sign.
TEST(AutoMixPhase, DifferenceWrapsIntoHalfABeat) {
  const struct {
    float a, b, d;
  } rows[] = {{0.7f, 0.0f, -0.3f}, {0.0f, 0.7f, 0.3f}, {0.5f, 0.0f, 0.5f}, {0.9f, 0.1f, -0.2f}, {0.3f, 0.1f, 0.2f}};
  for (const auto& row : rows) EXPECT_NEAR(WrapBeatPhaseDifference(row.a, row.b), row.d, 1e-6) << row.a << " " << row.b;
}

TEST_F(AutoMixTest, WiringConnectsTheButtonsInTheirPass) {
  auto* next = FindSkinControlAs<CQVButton>("autodj_next", -1);
  auto* left = FindSkinControlAs<CQVButton>("autodj_to_left", -1);
  WireAutoMixRows(kWiringFirstPass);
  EXPECT_EQ(next->FPressCallback, &AutoMixSkip);
  // Still unset after the first pass, which shows that the arrows are wired only after the lists.
  EXPECT_EQ(left->FPressCallback, nullptr);
  for (int d = 0; d < kDeckCount; ++d) EXPECT_NE(FindSkinControlAs<CQVButton>("deck_load", d)->FReleaseCallback, nullptr);
  WireAutoMixRows(kWiringAfterLists);
  EXPECT_EQ(left->FPressCallback, &OnAutodjToLeftPress);
  EXPECT_EQ(FindSkinControlAs<CQVButton>("autodj_to_right", -1)->FPressCallback, &OnAutodjToRightPress);

  // The load button's release loads the next track into its own deck.
  Fill(&FCurrent, {"pressed.wav"});
  // The automix list is empty and AutoMixOn unset, so the track comes from the current list; the
  // last argument carries the deck.
  FindSkinControlAs<CQVButton>("deck_load", 3)->FReleaseCallback(0, -1, 3);
  ASSERT_EQ(s_loads.size(), 1u);
  EXPECT_EQ(s_loads[0].deck, 3);
}

}  // namespace
