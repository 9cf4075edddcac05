/*
 * Checks what building a QVMainWindow leaves behind in shared globals: the control table
 * g_controls, g_mainGroup, the skin window list and the window's wheel targets. The tests create a
 * fresh main window, then look controls up by id or by ControlSlot(id, deck) and check their
 * class, owner deck, parent and learn settings. Two tests run idle rounds by hand to see which
 * windows are visited, and the last one calls CreateSkinControl directly for each type number. The
 * table is read only after the window has been built.
 */
#include <gtest/gtest.h>
#include <wx/app.h>

#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/windows/QVCustomControl.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/windows/QVCustomPanel.h"
#include "skin/windows/QVDialogWindow.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/loading/SkinControlFactory.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/windows/SkinCoreHooks.h"
#include "support/LogCapture.h"
#include "support/WxTestApp.h"

namespace {

class SkinControlFactoryTest : public hmtest::WxAppTest {
 protected:
  void TearDown() override {
    // Deleting null does nothing, so a test that stops before it has made the window still tears
    // down.
    delete FMain;
    ProcessEvents();
  }
  QVMainWindow* FMain = nullptr;
};

TEST_F(SkinControlFactoryTest, MainWindowFillsTheControlTableByTheSlotRule) {
  hmtest::LogCapture log;
  FMain = new QVMainWindow("test", 0, 0, 400, 300, nullptr, 0);
  EXPECT_EQ(GetSkinMainWindow(), FMain);

  const int playPause = GetActionIdByName("deck_play_pause");
  // A per-deck action leaves the slot equal to its bare id empty; its controls sit in the four
  // deck slots instead.
  EXPECT_EQ(g_controls[playPause], nullptr);
  for (int deck = 0; deck < 4; ++deck) {
    QVCustomControl* control = g_controls[ControlSlot(playPause, deck)];
    ASSERT_NE(control, nullptr) << deck;
    EXPECT_NE(dynamic_cast<CQVButton*>(control), nullptr);
    EXPECT_EQ(control->FOwnDeck, deck);
    EXPECT_EQ(control->FControlId, playPause);
  }
  // The slot is id + 423 * (deck + 1). Play/pause has id 83, so deck 0 gives 83 + 423 = 506 and
  // deck 3 gives 83 + 1692 = 1775. A global control has deck -1, which makes its slot the id
  // itself, as with 70 below.
  EXPECT_EQ(ControlSlot(playPause, 0), 506);
  EXPECT_EQ(ControlSlot(playPause, 3), 1775);
  ASSERT_NE(g_controls[70], nullptr);
  EXPECT_STREQ(GetActionName(70), "reload_skin");
  EXPECT_EQ(g_controls[70]->FOwnDeck, -1);

  EXPECT_EQ(g_controls[222], nullptr);
  // Slot 838 is id 415 on deck 0: 415 + 423.
  EXPECT_EQ(g_controls[838], nullptr);
  EXPECT_TRUE(log.Contains("global control NOT created - id 222"));
  EXPECT_TRUE(log.Contains("deck control NOT created - id 415 (idx 838)"));
  // These are the five slots of id 0, for decks -1 to 3. The decks end before slot 5 * 423 = 2115,
  // so the rest of the table stays empty.
  for (int slot : {0, 423, 846, 1269, 1692}) EXPECT_EQ(g_controls[slot], nullptr) << slot;
  for (int slot = 2115; slot < kControlTableSize; ++slot) ASSERT_EQ(g_controls[slot], nullptr);
}

// The main window's idle work runs on every idle round; the skin controls,
// which handle no idle events, are not handed them.
TEST_F(SkinControlFactoryTest, IdleEventsReachTheMainWindowOnly) {
  // The hook lambda captures nothing, so its count lives in a static, which outlasts a single run
  // and is therefore zeroed here.
  static int s_appIdle = 0;
  s_appIdle = 0;
  // The hooks are global: the whole set is copied, one entry is replaced, and the saved set goes
  // back after the idle rounds, before the counts are checked.
  const TSkinCoreHooks saved = GetSkinCoreHooks();
  TSkinCoreHooks hooks = saved;
  hooks.onAppIdle = [](int, int, int) { ++s_appIdle; };
  SetSkinCoreHooks(&hooks);
  FMain = new QVMainWindow("test", 0, 0, 400, 300, nullptr, 0);
  QVCustomControl* control = g_controls[ControlSlot(GetActionIdByName("deck_play_pause"), 0)];
  ASSERT_NE(control, nullptr);
  int controlIdle = 0;
  control->Bind(wxEVT_IDLE, [&controlIdle](wxIdleEvent& event) {
    ++controlIdle;
    event.Skip();
  });
  for (int round = 0; round < 3; ++round) wxTheApp->ProcessIdle();
  SetSkinCoreHooks(&saved);
  EXPECT_GE(s_appIdle, 3);
  EXPECT_EQ(controlIdle, 0);
}

// A skin control that counts the toolkit's idle visits.
class IdleCountingControl : public QVCustomControl {
 public:
  IdleCountingControl(wxWindow* parent) : QVCustomControl(parent, 0, 0, 10, 10, 0, -1, 0, wxID_ANY) {}
  void OnInternalIdle() override {
    ++FVisits;
    QVCustomControl::OnInternalIdle();
  }
  int FVisits = 0;
};

// The toolkit's idle pass leaves out the skin controls that owe it nothing,
// yet one whose showing the toolkit put off until idle time is shown then.
TEST_F(SkinControlFactoryTest, IdlePassVisitsASkinControlOnlyForWorkItOwes) {
  // No UI update events, as the program runs.
  struct TUpdateUiMode {
    // Both settings are read when the object is created, before the calls below change them. The
    // destructor puts them back however the test ends, a failed ASSERT included.
    wxUpdateUIMode mode = wxUpdateUIEvent::GetMode();
    long interval = wxUpdateUIEvent::GetUpdateInterval();
    ~TUpdateUiMode() {
      wxUpdateUIEvent::SetMode(mode);
      wxUpdateUIEvent::SetUpdateInterval(interval);
    }
  } restore;
  wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
  wxUpdateUIEvent::SetUpdateInterval(-1);
  FMain = new QVMainWindow("test", 0, 0, 400, 300, nullptr, 0);
  FMain->Show();
  auto* control = new IdleCountingControl(FMain);
  control->Show();
  for (int round = 0; round < 3; ++round) wxTheApp->ProcessIdle();
  EXPECT_EQ(control->FVisits, 0);

  int shown = 0;
  control->Bind(wxEVT_SHOW, [&shown](wxShowEvent& event) {
    // An event for hiding has IsShown false and adds 0.
    shown += event.IsShown() ? 1 : 0;
    event.Skip();
  });
  // Show does nothing for a window that is already shown, so the control is hidden first.
  // GTKShowOnIdle then makes the next Show wait for the idle pass: shown stays 0, becomes 1 with a
  // single visit, and three more rounds change neither number.
  control->Hide();
  control->GTKShowOnIdle();
  control->Show();
  EXPECT_EQ(shown, 0) << "put off";
  wxTheApp->ProcessIdle();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(control->FVisits, 1);
  for (int round = 0; round < 3; ++round) wxTheApp->ProcessIdle();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(control->FVisits, 1);
}

TEST_F(SkinControlFactoryTest, LearnSetupByControlType) {
  FMain = new QVMainWindow("test", 0, 0, 400, 300, nullptr, 0);
  QVCustomControl* learn = g_controls[kLearnButtonId];
  ASSERT_NE(learn, nullptr);
  EXPECT_EQ(learn->GetKeySlotCount(), 0);
  EXPECT_EQ(learn->GetMidiLearnable(), 0);
  int buttons = 0;
  int sliders = 0;
  for (int slot = 0; slot < kControlTableSize; ++slot) {
    QVCustomControl* control = g_controls[slot];
    // The learn button and the dialog's controls are outside the rule checked here: a button has
    // one key slot, a slider has two, and both can be learned by MIDI.
    if (!control || slot == kLearnButtonId) continue;
    if (slot >= kDialogOkId && slot <= kDialogInputId) continue;
    if (dynamic_cast<CQVButton*>(control)) {
      ++buttons;
      EXPECT_EQ(control->GetKeySlotCount(), 1) << slot;
      EXPECT_EQ(control->GetMidiLearnable(), 1) << slot;
    } else if (dynamic_cast<CQVSlider*>(control)) {
      ++sliders;
      EXPECT_EQ(control->GetKeySlotCount(), 2) << slot;
      EXPECT_EQ(control->GetMidiLearnable(), 1) << slot;
    }
  }
  // Without these lower bounds an empty table would pass the loop unnoticed.
  EXPECT_GT(buttons, 50);
  EXPECT_GT(sliders, 10);
}

TEST_F(SkinControlFactoryTest, ConfirmDialogMainGroupAndLists) {
  FMain = new QVMainWindow("test", 0, 0, 400, 300, nullptr, 0);
  // Building the main window also builds the confirm dialog, which is the second skin window, at
  // index 1.
  ASSERT_EQ(GetSkinWindowCount(), 2);
  auto* dialog = dynamic_cast<QVDialogWindow*>(GetSkinWindow(1));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetTitle(), "Confirm");

  QVCustomControl* ok = g_controls[kDialogOkId];
  QVCustomControl* cancel = g_controls[kDialogCancelId];
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(ok->GetParent(), dialog);
  // For the dialog's two buttons FOwnDeck holds 5100 and 5101, values outside the deck range of 0
  // to 3.
  EXPECT_EQ(ok->FOwnDeck, 5100);
  EXPECT_EQ(cancel->FOwnDeck, 5101);
  EXPECT_EQ(ok->GetKeySlotCount(), 0);
  for (int id : {kDialogOkId, kDialogCancelId, kDialogMessageId, kDialogInputId}) {
    ASSERT_NE(g_controls[id], nullptr) << id;
    EXPECT_EQ(g_controls[id]->GetParent(), dialog) << id;
    EXPECT_EQ(g_controls[id]->FReparentable, 0) << id;
  }

  ASSERT_NE(g_mainGroup, nullptr);
  EXPECT_EQ(g_mainGroup->FCount, 9);
  EXPECT_EQ(g_mainGroup->GetCurrentIndex(), 0);
  // Without the library layer both list slots hold bare controls.
  QVCustomControl* playlist = g_controls[kPlaylistId];
  QVCustomControl* browser = g_controls[kBrowserId];
  ASSERT_NE(playlist, nullptr);
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(playlist->GetParent(), g_mainGroup->GetPanel(0));
  EXPECT_EQ(browser->GetParent(), g_mainGroup->GetPanel(0));
  EXPECT_EQ(playlist->FReparentable, 0);
  EXPECT_EQ(browser->FReparentable, 0);
  EXPECT_EQ(FMain->FWheelTargets[0], 420);
  EXPECT_EQ(FMain->FWheelTargets[1], 422);
  EXPECT_EQ(FMain->FWheelTargets[2], 421);
}

TEST_F(SkinControlFactoryTest, TypesWithoutClassCreateNothing) {
  FMain = new QVMainWindow("test", 0, 0, 400, 300, nullptr, 0);
  // The two lists together cover types 0 to 25 once each: ten give null, sixteen give a hidden
  // control that carries the deck passed in.
  for (int type : {0, 5, 14, 18, 20, 21, 22, 23, 24, 25})
    EXPECT_EQ(CreateSkinControl(type, FMain, 1, -1, nullptr), nullptr) << type;
  for (int type : {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 19}) {
    QVCustomControl* control = CreateSkinControl(type, FMain, 1, 2, nullptr);
    ASSERT_NE(control, nullptr) << type;
    EXPECT_FALSE(control->IsShown()) << type;
    EXPECT_EQ(control->FOwnDeck, 2);
    // The control is a child of the main window and would stay there until teardown, so it is
    // destroyed once checked.
    control->Destroy();
  }
}

}  // namespace
