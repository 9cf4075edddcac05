// The tempo dialog: tap tempo, the typed value check, the mode switch and
// the forced tempo each mode asks for, closing, and the number texts under a
// locale with a decimal comma.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <string>

#include "dialogs/BpmDialog.h"
#include "dialogs/CCatchEventsDialog.h"
#include "support/ScopedLocale.h"
#include "support/WxTestApp.h"

namespace {

// One counter runs through all the rows, so their order matters. A tempo is 60,000 times the
// intervals so far over the time since the first tap: the third tap at 1,000 ms gives 60000 * 2 /
// 1000 = 120. The 1,600 ms row puts the count back to 1 and gives 0, whatever its second column
// says.
TEST(TapTempo, SeriesAndGaps) {
  struct Step {
    double sincePrevious, sinceFirst, bpm;
    int count;
  };
  // First tap, then 500 ms steps, then a gap of 1,600 ms that starts a new
  // series, then 400 ms; a gap of exactly 1,500 ms still counts.
  const Step steps[] = {{0, 0, 0.0, 1},       {500, 500, 120.0, 2},  {500, 1000, 120.0, 3},
                        {1600, 2600, 0.0, 1}, {400, 400, 150.0, 2},  {1500, 1900, 60000.0 * 2 / 1900, 3}};
  int count = 0;
  for (const Step& s : steps) {
    EXPECT_DOUBLE_EQ(TapTempoStep(&count, s.sincePrevious, s.sinceFirst), s.bpm) << s.sinceFirst;
    EXPECT_EQ(count, s.count);
  }
}

// Selection 0 takes the typed tempo, but only strictly between 45 and 180 and only if it differs
// from the opening tempo, which is why 128 does not apply. Modes 1 to 3 ignore the typed value and
// give 0, -1 and -2. Selections outside 0 to 3 apply nothing.
TEST(TempoDialogMode, ForcedTempoForEachModeAndTheManualRange) {
  struct Case {
    int selection;
    double typed;
    bool applies;
    float forced;
  };
  const float opening = 128.0f;
  const Case cases[] = {
      {0, 45.0, false, 0},    {0, 180.0, false, 0},   {0, 179.99, true, 179.99f}, {0, 45.01, true, 45.01f},
      {0, 128.0, false, 0},   {0, 0.0, false, 0},     {0, 120.0, true, 120.0f},   {1, 999.0, true, 0.0f},
      {2, 0.0, true, -1.0f},  {3, 120.0, true, -2.0f}, {-1, 120.0, false, 0},     {4, 120.0, false, 0},
  };
  for (const Case& c : cases) {
    // No row expects 12345, so a call that returns true without writing the tempo fails the
    // comparison below.
    float forced = 12345.0f;
    EXPECT_EQ(ForcedTempoForMode(c.selection, c.typed, opening, &forced), c.applies) << c.selection << " " << c.typed;
    if (c.applies) EXPECT_FLOAT_EQ(forced, c.forced) << c.selection << " " << c.typed;
  }
}

TEST(TempoDialogText, TwoDecimalsWithAPointUnderADecimalCommaLocale) {
  HM_USE_LOCALE(german, "de_DE.UTF-8");
  EXPECT_EQ(FormatTempoText(120.0), "120.00");
  EXPECT_EQ(FormatTempoText(127.456), "127.46");
  EXPECT_EQ(FormatTempoText(0.0), "0.00");
}

class TempoDialogWindow : public hmtest::WxAppTest {
 protected:
  // The dialog is closed and the pending events are run while the wx application of the base
  // fixture is still up, so no window is left over for the next test.
  void TearDown() override {
    CloseBpmDialog();
    ProcessEvents();
    WxAppTest::TearDown();
  }
  // Looks the field up through g_bpmDialog on each call, so a dialog must be open.
  static wxTextCtrl* Field() { return wxDynamicCast(g_bpmDialog->FindWindow(kBpmFieldId), wxTextCtrl); }
  static void Type(const wxString& text) {
    // ChangeValue would set the text without that event and so skip the check under test.
    Field()->SetValue(text);  // raises the text event as typing does
  }
};

TEST_F(TempoDialogWindow, OpensWithTheNeutralTextForAnUnmeasuredDeckAndOneAtATime) {
  OnDeckEditBpmClick(0, 0, 1);
  ASSERT_TRUE(IsBpmDialogOpen());
  CCatchEventsDialog* first = g_bpmDialog;
  EXPECT_EQ(first->FDeck, 1);
  EXPECT_EQ(Field()->GetValue(), "000.0");
  EXPECT_EQ(first->GetTitle(), "BPM");
  OnDeckEditBpmClick(0, 0, 2);
  ProcessEvents();
  ASSERT_TRUE(IsBpmDialogOpen());
  // The first dialog may be gone by now, so its address is compared but never followed.
  EXPECT_NE(g_bpmDialog, first);
  EXPECT_EQ(g_bpmDialog->FDeck, 2);
}

TEST_F(TempoDialogWindow, TypedTextThatIsNoNumberFallsBackToTheLastAcceptedOne) {
  OnDeckEditBpmClick(0, 0, 0);
  ASSERT_NE(g_bpmDialog, nullptr);
  struct Case {
    const char* typed;
    const char* shown;
  };
  // The rows build on each other: a refused text brings back the last accepted one. "0" is
  // refused, while an empty text and "120x" are accepted, so the final "x" falls back to "120x"
  // and no longer to "124.5".
  const Case cases[] = {{"124.5", "124.5"}, {"abc", "124.5"}, {"0", "124.5"}, {"", ""}, {"120x", "120x"}, {"x", "120x"}};
  for (const Case& c : cases) {
    Type(c.typed);
    EXPECT_EQ(Field()->GetValue(), c.shown) << c.typed;
    EXPECT_EQ(g_bpmDialog->GetAcceptedText(), c.shown) << c.typed;
  }
}

TEST_F(TempoDialogWindow, TapsWriteTheTempoWithoutTheTypedCheckAndAutomaticModesLockTheField) {
  OnDeckEditBpmClick(0, 0, 0);
  ASSERT_NE(g_bpmDialog, nullptr);
  Type("130");
  PressBpmDialogTap();
  // A first tap has no interval to measure yet, so its tempo is 0.
  EXPECT_EQ(Field()->GetValue(), "0.00");
  EXPECT_EQ(g_bpmDialog->GetAcceptedText(), "130") << "a tap raises no text event";

  auto* mode = wxDynamicCast(g_bpmDialog->FindWindow(kBpmModeId), wxRadioBox);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->GetCount(), 4u);
  // An automatic mode comes first and the manual one second, so the controls must be both locked
  // and released again.
  for (int selection : {3, 0}) {
    mode->SetSelection(selection);
    // SetSelection raises no event, so the choice is sent by hand as a click would send it.
    wxCommandEvent choose(wxEVT_RADIOBOX, kBpmModeId);
    choose.SetInt(selection);
    choose.SetEventObject(mode);
    mode->GetEventHandler()->ProcessEvent(choose);
    const bool manual = selection == 0;
    for (int id : {kBpmLabelId, kBpmFieldId, kBpmTapId})
      EXPECT_EQ(g_bpmDialog->FindWindow(id)->IsThisEnabled(), manual) << id << " in mode " << selection;
  }
}

TEST_F(TempoDialogWindow, OkAndTheCloseBoxCloseTheDialogAndClearTheSlot) {
  OnDeckEditBpmClick(0, 0, 3);  // no deck exists here: OK changes nothing
  ASSERT_NE(g_bpmDialog, nullptr);
  Type("140");
  PressBpmDialogOk();
  ProcessEvents();
  EXPECT_FALSE(IsBpmDialogOpen());

  OnDeckEditBpmClick(0, 0, 0);
  ASSERT_NE(g_bpmDialog, nullptr);
  // False means the close is not forced, so a handler could still veto it.
  g_bpmDialog->Close(false);  // the window's close box
  ProcessEvents();
  EXPECT_FALSE(IsBpmDialogOpen());
  PressBpmDialogOk();  // nothing open: nothing happens
  PressBpmDialogTap();
}

TEST_F(TempoDialogWindow, OkAndCancelOfAnotherHostedDialogEndItsModalLoop) {
  for (int id : {wxID_OK, wxID_CANCEL}) {
    CCatchEventsDialog dialog(nullptr, wxID_ANY, "Tags");
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(&dialog, wxID_OK, "OK");
    sizer->Add(ok);
    sizer->Add(new wxButton(&dialog, wxID_CANCEL, "Cancel"));
    dialog.SetSizer(sizer);
    // ShowModal blocks, so the click is queued beforehand and runs inside the modal loop. The
    // captured reference holds because the dialog stays on the stack until ShowModal returns.
    wxTheApp->CallAfter([&dialog, id] {
      wxCommandEvent click(wxEVT_BUTTON, id);
      click.SetEventObject(dialog.FindWindow(id));
      dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(click);
    });
    EXPECT_EQ(dialog.ShowModal(), id);
    // A dialog built directly must not take the slot of the tempo dialog.
    EXPECT_EQ(g_bpmDialog, nullptr);
  }
}

}  // namespace
