// Loop and cue buttons of a deck reached through their skin controls, on a
// deck over a generated ten-second song (no tempo: a beat is 22,050 frames).
#include <gtest/gtest.h>
#include <wx/utils.h>

#include <cmath>

#include "app/AppHandlerFixture.h"
#include "app/core/AppGlobals.h"
#include "app/handlers/ControlWiringRows.h"
#include "app/handlers/LoopCueHandlers.h"
#include "app/core/SkinControlAccess.h"
#include "audio/deck/SoundSource.h"
#include "skin/controls/CQVButton.h"

namespace {

constexpr int kSongFrames = 882000;  // 20 s: room for a 32-beat loop

const char* const kSizeButtons[10] = {"deck_loop_sixteenth", "deck_loop_eighth", "deck_loop_quarter",
                                      "deck_loop_half",      "deck_loop_1",      "deck_loop_2",
                                      "deck_loop_4",         "deck_loop_8",      "deck_loop_16",
                                      "deck_loop_32"};

class LoopCueHandlersTest : public hmtest::AppHandlerFixture {
 protected:
  void SetUp() override {
    AppHandlerFixture::SetUp();
    CreateDecksAndMixer(kSongFrames);
    WireLoopCueRows(kWiringFirstPass);
    WireLoopCueRows(kWiringAfterLists);
    LoadAndSettle(kDeck);
    FDeck = g_decks[kDeck];
    ASSERT_TRUE(FDeck->IsLoaded());
    // The deck's one-shot analysis may set a tempo: wait for it so the beat
    // length stays put during the test.
    for (int i = 0; i < 1000 && !(FDeck->FLoadState.load() & kDeckLoadAnalysed); ++i) wxMilliSleep(10);
    FBeat = static_cast<int>(std::lrint(FDeck->GetBeatLength()));
    ASSERT_GT(FBeat, 0);
  }

  CQVButton* Button(const char* name) { return FindSkinControlAs<CQVButton>(name, kDeck); }

  // A mouse press or release of the left (1) or right (3) button.
  void Input(const char* name, int kind, int mouseButton = 1) {
    CQVButton* button = Button(name);
    ASSERT_NE(button, nullptr) << name;
    button->HandleInput(QVInputEvent{kind, 0, -1, -1, mouseButton, -1, 0, -1, -1, -1, 32, kDeck});
  }
  void Click(const char* name, int mouseButton = 1) {
    Input(name, 0, mouseButton);
    Input(name, 1, mouseButton);
  }

  std::string LitSizes() {
    std::string lit;
    for (const char* name : kSizeButtons)
      if (Button(name)->GetState()) lit += std::string(lit.empty() ? "" : " ") + name;
    return lit;
  }

  static constexpr int kDeck = 1;
  CSoundSource* FDeck = nullptr;
  int FBeat = 0;  // frames
};

TEST_F(LoopCueHandlersTest, EachLoopSizeLightsOnlyItsButtonAndASecondPressLeaves) {
  FDeck->JumpTo(44100);
  for (const char* name : kSizeButtons) {
    Click(name);
    EXPECT_EQ(LitSizes(), name);
    EXPECT_TRUE(FDeck->IsLoopActive());
    Click(name);
    EXPECT_EQ(LitSizes(), "") << name;
    EXPECT_FALSE(FDeck->IsLoopActive()) << name;
  }
  // A loop of no button's size (1/64 beat) lights none.
  OnDeckLoopSizePress(0, 1, kDeck);
  EXPECT_EQ(FDeck->GetLoopBeats64(), 1);
  EXPECT_EQ(LitSizes(), "");
  // Sizes outside 1 to 4,096 are ignored.
  OnDeckLoopSizePress(0, 8192, kDeck);
  OnDeckLoopSizePress(0, 0, kDeck);
  EXPECT_EQ(FDeck->GetLoopBeats64(), 1);
}

TEST_F(LoopCueHandlersTest, ReloopReentersTheLoopLeftAndRefusesOneUnder44Frames) {
  FDeck->JumpTo(44100);
  Click("deck_loop_2");
  const int start = FDeck->GetLoopStart();
  const int end = FDeck->GetLoopEnd();
  Click("deck_loop_out");
  ASSERT_FALSE(FDeck->IsLoopActive());
  Click("deck_loop_out_or_reloop");
  EXPECT_TRUE(FDeck->IsLoopActive());
  EXPECT_EQ(FDeck->GetLoopStart(), start);
  EXPECT_EQ(FDeck->GetLoopEnd(), end);
  Click("deck_loop_out_or_reloop");  // with a loop active it leaves
  EXPECT_FALSE(FDeck->IsLoopActive());

  // An instant loop ending at frame 20 is 21 frames long: left, it cannot
  // be entered again.
  FDeck->JumpTo(20);
  Input("deck_loop_1", 0, 3);
  EXPECT_TRUE(FDeck->IsLoopActive());
  Input("deck_loop_1", 1, 3);
  EXPECT_FALSE(FDeck->IsLoopActive());
  EXPECT_EQ(FDeck->GetLastLoopLength(), 21);
  Click("deck_loop_out_or_reloop");
  EXPECT_FALSE(FDeck->IsLoopActive());
  Click("deck_loop_reloop");
  EXPECT_FALSE(FDeck->IsLoopActive());
}

TEST_F(LoopCueHandlersTest, InstantLoopEndsAtThePositionAndHalvingAndShiftingUseItsLength) {
  FDeck->JumpTo(88200);
  Input("deck_loop_1", 0, 3);
  EXPECT_EQ(FDeck->GetLoopEnd(), 88200);
  EXPECT_EQ(FDeck->GetLoopStart(), 88200 - FBeat);
  EXPECT_EQ(LitSizes(), "deck_loop_1");
  Input("deck_loop_1", 1, 3);
  EXPECT_EQ(LitSizes(), "");

  FDeck->JumpTo(44100);
  Click("deck_loop_2");
  // A paused deck inside the edited loop takes each edit at once.
  FDeck->JumpTo(44100 + FBeat / 4);
  Click("deck_loop_less");
  EXPECT_EQ(FDeck->GetLoopBeats64(), 64);
  Click("deck_loop_more");
  EXPECT_EQ(FDeck->GetLoopBeats64(), 128);
  FDeck->JumpTo(44100 + 2 * FBeat + 10);
  Click("deck_loop_next");
  EXPECT_EQ(FDeck->GetLoopStart(), 44100 + 2 * FBeat);
}

TEST_F(LoopCueHandlersTest, CuePressStoresIntoAnEmptyCueAndPlaysAFilledOne) {
  FDeck->JumpTo(44100);
  Input("deck_cuepos_3", 0);
  EXPECT_EQ(FDeck->GetCueSlot(), 2);
  EXPECT_EQ(FDeck->GetCuePoint(2), 44100);
  EXPECT_FALSE(FDeck->IsPlaying());
  EXPECT_EQ(g_cuePointHold[kDeck][2], 0);
  Input("deck_cuepos_3", 1);
  EXPECT_EQ(g_cuePointHold[kDeck][2], -1);
  for (int c = 0; c < 12; ++c) {
    const char* names[12] = {"deck_cuepos_1", "deck_cuepos_2", "deck_cuepos_3", "deck_cuepos_4",
                             "deck_cuepos_5", "deck_cuepos_6", "deck_cuepos_7", "deck_cuepos_8",
                             "deck_cuepos_9", "deck_cuepos_10", "deck_cue_in", "deck_cue_out"};
    EXPECT_EQ(Button(names[c])->FHighlight, c == 2 ? 1 : 0) << names[c];
  }

  FDeck->JumpTo(200000);
  Click("deck_cuepos_3");
  EXPECT_TRUE(FDeck->IsPlaying());
  EXPECT_EQ(FDeck->GetPlayPosition(), 44100.0);

  // A select-only call changes no cue and starts nothing.
  FDeck->PlayPause(0);
  OnDeckCuePosPress(-100, 11, kDeck);
  EXPECT_EQ(Button("deck_cue_out")->FHighlight, 1);
  EXPECT_EQ(Button("deck_cuepos_3")->FHighlight, 0);
  EXPECT_EQ(FDeck->GetCuePoint(11), 0);
}

TEST_F(LoopCueHandlersTest, RightPressDeletesTheCueAndSetButtonsStoreThePosition) {
  FDeck->JumpTo(132300);
  Click("deck_setcuepos_5");
  EXPECT_EQ(FDeck->GetCuePoint(4), 132300);
  Input("deck_cuepos_5", 0, 3);
  EXPECT_EQ(FDeck->GetCueSlot(), 4);
  EXPECT_EQ(FDeck->GetCuePoint(4), 0);
  EXPECT_EQ(Button("deck_cuepos_5")->FHighlight, 1);
  EXPECT_EQ(Button("deck_cuepos_1")->FHighlight, 0);
  // A cue outside 0 to 11 switches every light off.
  SetDeckActiveCue(0, 12, kDeck);
  EXPECT_EQ(Button("deck_cuepos_5")->FHighlight, 0);
}

TEST_F(LoopCueHandlersTest, LoopSlotsStoreRecallClearAndKeepTheirHoldCounters) {
  FDeck->JumpTo(44100);
  Click("deck_loop_1");
  Input("deck_loop3", 0);  // an empty slot stores the active loop
  EXPECT_EQ(g_loopSlotHold[kDeck][2], 0);
  Input("deck_loop3", 1);
  EXPECT_EQ(g_loopSlotHold[kDeck][2], -1);
  EXPECT_FALSE(FDeck->IsLoopSlotEmpty(2));
  Click("deck_loop_1");  // leave
  ASSERT_FALSE(FDeck->IsLoopActive());
  Click("deck_loop3");  // a stored slot plays its loop
  EXPECT_TRUE(FDeck->IsLoopActive());
  EXPECT_EQ(FDeck->GetLoopStart(), 44100);
  Click("deck_loop3", 3);
  EXPECT_TRUE(FDeck->IsLoopSlotEmpty(2));
}

}  // namespace
