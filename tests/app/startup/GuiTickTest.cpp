// The GUI tick driven directly: its counter schedule, the held cue and
// search buttons, the slow pitch reset, the poster's single pending event and
// the hand-overs of other threads (handled in one tick, messages shown only
// after the tick returned).
#include <gtest/gtest.h>
#include <wx/image.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/AppHandlerFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/startup/ApplicationCore.h"
#include "app/handlers/BackgroundAnalysis.h"
#include "app/handlers/MixerHandlers.h"
#include "app/core/SkinControlAccess.h"
#include "audio/deck/SoundSource.h"
#include "common/LanguageTexts.h"
#include "common/QVAttributeBag.h"
#include "common/QVFileNotices.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVSoundDisplay.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/windows/QVBaseWindow.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/SkinCoreHooks.h"
#include "support/AnsweringDialogGateway.h"

namespace {

constexpr int kSecond = 44100;

std::vector<int> g_stateRefreshCounters;
int g_controllerTicks = 0;
int g_placements = 0;

void RecordStateRefresh() { g_stateRefreshCounters.push_back(g_guiTickCounter); }
void RecordControllerTick() { ++g_controllerTicks; }
void RecordPlacement(int, int, int, int, int) { ++g_placements; }

class GuiTickTest : public hmtest::AppHandlerFixture {
 protected:
  void SetUp() override {
    AppHandlerFixture::SetUp();
    ResetGuiTickState();
    g_stateRefreshCounters.clear();
    g_controllerTicks = 0;
    g_placements = 0;
    TAppSubsystemHooks hooks;
    hooks.sendControllerStateChanges = &RecordStateRefresh;
    hooks.tickHardwareControllers = &RecordControllerTick;
    hooks.setVideoWindowRect = &RecordPlacement;
    SetAppSubsystemHooks(&hooks);
  }
  void TearDown() override {
    SetAppSubsystemHooks(nullptr);
    SetSkinCoreHooks(nullptr);
    ResetGuiTickState();
    g_videoPlacementCountdown.store(-1);
    AppHandlerFixture::TearDown();
  }

  // Runs ticks until the counter has the value t (at least one tick).
  static void TickUntil(int t) {
    do OnGuiTick();
    while (g_guiTickCounter != t);
  }
};

TEST_F(GuiTickTest, CounterScheduleSpreadsTheWork) {
  auto* clock = FindSkinControlAs<CQVStaticText>("time", -1);
  ASSERT_NE(clock, nullptr);
  g_videoPlacementCountdown.store(5);  // armed; the render loop has run five passes
  std::vector<int> placedOnTicks;
  for (int i = 0; i < 20; ++i) {
    const int before = g_placements;
    const bool clockBefore = clock->GetText().empty();
    OnGuiTick();
    if (g_placements != before) placedOnTicks.push_back(i);
    if (clockBefore && !clock->GetText().empty()) EXPECT_EQ(g_guiTickCounter, 6) << "the clock runs on tick 6";
    EXPECT_EQ(g_guiTickPending.load(), 0);
  }
  // Controller state before the increment when the counter is odd: every
  // second tick, new counters 0, 2, 4, 6, 8.
  ASSERT_EQ(g_stateRefreshCounters.size(), 10u);
  for (int counter : g_stateRefreshCounters) EXPECT_EQ(counter % 2, 1);
  EXPECT_EQ(g_controllerTicks, 20);
  // The video window: three placements two ticks apart, then never again.
  EXPECT_EQ(placedOnTicks, (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(g_videoPlacementCountdown.load(), -1);
  const std::string shown = clock->GetText();
  EXPECT_TRUE(shown.size() == 7 && (shown.ends_with("AM") || shown.ends_with("PM"))) << shown;
}

TEST_F(GuiTickTest, CueHeldThroughThreeClockPassesIsDeletedOnceAndAReleasedOneKept) {
  CreateDecksAndMixer(60 * kSecond);
  for (int d = 0; d < 2; ++d) {
    LoadAndSettle(d);
    g_decks[d]->SetCuePoint(-1, 5 * kSecond);
  }
  g_cuePointHold[0][0] = 0;  // deck A's cue button pressed and held
  g_cuePointHold[1][0] = 0;  // deck B's pressed, released before the third pass
  TickUntil(6);
  TickUntil(6);
  EXPECT_EQ(g_cuePointHold[0][0], 2);
  EXPECT_EQ(g_decks[0]->GetCuePoint(-1), 5 * kSecond) << "kept through two clock passes";
  g_cuePointHold[1][0] = -1;
  TickUntil(6);
  EXPECT_EQ(g_cuePointHold[0][0], -1);
  EXPECT_EQ(g_decks[0]->GetCuePoint(-1), 0) << "deleted on the third clock pass";
  EXPECT_EQ(g_decks[1]->GetCuePoint(-1), 5 * kSecond);
}

// A waveform display that counts its pictures.
class CountingDisplay : public CQVSoundDisplay {
 public:
  using CQVSoundDisplay::CQVSoundDisplay;
  void Draw() override {
    ++FDraws;
    CQVSoundDisplay::Draw();
  }
  int FDraws = 0;
};

// A paused deck's waveform is drawn again only after its values changed:
// the ticks between cost neither a copy nor a picture.
TEST_F(GuiTickTest, PausedDeckWaveformIsDrawnAgainOnlyAfterItsValuesChanged) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage picture(120, 40);
  ASSERT_TRUE(picture.SaveFile(FData.Path() + "/skin.png", wxBITMAP_TYPE_PNG));
  ASSERT_EQ(LoadSkinBitmap(wxString::FromUTF8(FData.Path() + "/skin.png")), 1);
  auto* display = new CountingDisplay(FMain, GetActionIdByName("sd_deck"), 0);
  QVAttributeBag bag;
  bag.SetInt("width", 120);
  bag.SetInt("height", 40);
  bag.SetInt("posx", 0);
  bag.SetInt("posy", 0);
  display->LoadFromXml(&bag);
  QVCustomControl*& slot = g_controls[ControlSlot(GetActionIdByName("sd_deck"), 0)];
  slot = display;
  struct TClear {
    QVCustomControl*& slot;
    ~TClear() { slot = nullptr; }
  } clear{slot};

  CreateDecksAndMixer(30 * kSecond);
  CSoundSource* deck = g_decks[0];
  LoadAndSettle(0);
  for (int i = 0; i < 500 && deck->GetAnalysisProgress() <= 100.0f; ++i) {
    deck->LoaderTick();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_GT(deck->GetAnalysisProgress(), 100.0f);
  // Paused decks are handed over every second tick.
  auto ticks = [](int n) {
    for (int i = 0; i < n; ++i) OnGuiTick();
  };
  ticks(4);
  ASSERT_GT(display->FDraws, 0);
  int draws = display->FDraws;
  ticks(20);
  EXPECT_EQ(display->FDraws, draws) << "nothing changed";

  deck->SetForceLockBPM(128.0f);  // takes the beat marks off
  ticks(2);
  EXPECT_EQ(display->FDraws, draws + 1) << "the marks went";
  ticks(10);
  EXPECT_EQ(display->FDraws, draws + 1);

  // The analysis the forced tempo asked for marks the beats again.
  draws = display->FDraws;
  deck->FLoadState = 0;
  for (int i = 0; i < 500 && deck->FLoadState.load() != kDeckLoadAnalysed; ++i) {
    deck->LoaderTick();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(deck->FLoadState.load(), kDeckLoadAnalysed);
  ticks(2);
  EXPECT_GT(display->FDraws, draws) << "the analysis marked the beats";
  draws = display->FDraws;
  ticks(10);
  EXPECT_EQ(display->FDraws, draws);
}

TEST_F(GuiTickTest, HeldSearchStopsAtTheStartAndAtTheEnd) {
  CreateDecksAndMixer(60 * kSecond);
  LoadAndSettle(0);
  CSoundSource* deck = g_decks[0];
  auto settle = [deck] {
    for (int i = 0; i < 16 && deck->IsSeekPending(); ++i) deck->LoaderTick();
  };
  // One second on the first tick.
  deck->JumpTo(10 * kSecond);
  g_searchForwardHold[0] = 0;
  OnGuiTick();
  settle();
  EXPECT_EQ(deck->GetPlayPosition(), 11 * kSecond);
  EXPECT_EQ(g_searchForwardHold[0], 1);
  g_searchForwardHold[0] = -1;
  // 100 s back from 30 s: position 0, never negative; the step keeps growing.
  deck->JumpTo(30 * kSecond);
  g_searchBackHold[0] = 100;
  OnGuiTick();
  settle();
  EXPECT_EQ(deck->GetPlayPosition(), 0.0);
  EXPECT_EQ(g_searchBackHold[0], 110);
  OnGuiTick();
  settle();
  EXPECT_EQ(deck->GetPlayPosition(), 0.0);
  g_searchBackHold[0] = -1;
  // 100 s forward from 59 s: never past the length.
  deck->JumpTo(59 * kSecond);
  g_searchForwardHold[0] = 100;
  OnGuiTick();
  settle();
  EXPECT_LE(deck->GetPlayPosition(), deck->GetLength());
  EXPECT_GE(deck->GetPlayPosition(), 59 * kSecond);
}

TEST_F(GuiTickTest, SlowPitchResetStepsTenUnitsOnTickTwo) {
  CreateDecksAndMixer(44100 * 10);
  auto* pitch = FindSkinControlAs<CQVSlider>("deck_pitch", 1);
  ASSERT_NE(pitch, nullptr);
  pitch->SetMin(-1600);
  pitch->SetMax(1600);
  pitch->SetValue(25, 0);
  g_slowPitchReset[1] = 1;
  std::vector<int> values;
  for (int pass = 0; pass < 3; ++pass) {
    TickUntil(2);
    values.push_back(pitch->GetValue());
  }
  EXPECT_EQ(values[0], 15);
  EXPECT_EQ(values[1], 5);
  // The third pass needs no step: the reset ends through StartPitchReset,
  // which sets the slider to 0 and clears the flag.
  EXPECT_EQ(values[2], 0);
  EXPECT_EQ(g_slowPitchReset[1], 0);
  // Other ticks leave the slider alone.
  pitch->SetValue(-25, 0);
  g_slowPitchReset[1] = 1;
  TickUntil(1);
  EXPECT_EQ(pitch->GetValue(), -25);
  TickUntil(2);
  EXPECT_EQ(pitch->GetValue(), -15);
}

int g_ticksRun = 0;

// A slow tick: the poster fires three times while it runs.
void SlowTick() {
  ++g_ticksRun;
  for (int i = 0; i < 3; ++i) PostGuiTick(g_mainWindow);
  OnGuiTick();
}

TEST_F(GuiTickTest, ASlowTickIsFollowedByExactlyOneMore) {
  TSkinCoreHooks hooks;
  hooks.onGuiTick = &SlowTick;
  SetSkinCoreHooks(&hooks);
  g_ticksRun = 0;
  for (int i = 0; i < 5; ++i) PostGuiTick(FMain);
  EXPECT_EQ(g_guiTickPending.load(), 1);
  ProcessEvents();
  EXPECT_EQ(g_ticksRun, 1) << "five posts, one pending event";
  ProcessEvents();
  EXPECT_EQ(g_ticksRun, 1) << "posts during the tick add nothing";
  PostGuiTick(FMain);
  PostGuiTick(FMain);
  ProcessEvents();
  EXPECT_EQ(g_ticksRun, 2) << "the next post after the tick: exactly one more";
  // Without a main window nothing is posted.
  g_mainWindow = nullptr;
  PostGuiTick(FMain);
  EXPECT_EQ(g_guiTickPending.load(), 0);
  g_mainWindow = FMain;
}

TEST_F(GuiTickTest, HandOversSetBetweenTicksAreAllHandledAndTheMessageWaitsForTheTickToEnd) {
  hmtest::AnsweringDialogGateway gateway;
  auto* recording = FindSkinControlAs<CQVButton>("recording", -1);
  ASSERT_NE(recording, nullptr);
  recording->SetSwitchMode(1);
  recording->SetState(1, 0);
  g_recordingFailed.store(1);
  g_analysisResultsPending.store(1);
  g_displayChanged = 1;
  OnGuiTick();
  EXPECT_EQ(g_recordingFailed.load(), 0);
  EXPECT_EQ(g_analysisResultsPending.load(), 0);
  EXPECT_EQ(g_displayChanged, 0);
  EXPECT_EQ(recording->GetState(), 0);
  EXPECT_TRUE(gateway.FCalls.empty()) << "no box inside the tick";
  ProcessEvents();
  ASSERT_EQ(gateway.FCalls.size(), 1u);
  EXPECT_EQ(gateway.FCalls[0].message, GetLanguageText(GetTextIdByName("txt_not_enough_disk_space_rec")));
  OnGuiTick();
  ProcessEvents();
  EXPECT_EQ(gateway.FCalls.size(), 1u) << "a flag is handled once";
}

// A file found damaged, or a save that failed, while the program runs (on a
// loader thread, say) is told once, after the tick.
TEST_F(GuiTickTest, FileProblemsNotedMeanwhileAreShownAfterTheTick) {
  hmtest::AnsweringDialogGateway gateway;
  std::thread worker([] { NoteFileProblem("'/m/set.zrl' could not be read. It was left as it is."); });
  worker.join();
  OnGuiTick();
  EXPECT_TRUE(gateway.FCalls.empty()) << "no box inside the tick";
  ProcessEvents();
  ASSERT_EQ(gateway.FCalls.size(), 1u);
  EXPECT_EQ(gateway.FCalls[0].message, "'/m/set.zrl' could not be read. It was left as it is.");
  OnGuiTick();
  ProcessEvents();
  EXPECT_EQ(gateway.FCalls.size(), 1u);
}

TEST_F(GuiTickTest, WithoutAMainWindowOnlyThePendingFlagIsCleared) {
  g_mainWindow = nullptr;
  g_guiTickPending.store(1);
  const int counter = g_guiTickCounter;
  OnGuiTick();
  EXPECT_EQ(g_guiTickPending.load(), 0);
  EXPECT_EQ(g_guiTickCounter, counter);
  EXPECT_EQ(g_controllerTicks, 0);
  g_mainWindow = FMain;
}

}  // namespace
