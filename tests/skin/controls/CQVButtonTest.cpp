/*
 * Checks a skin button from three sides: the free functions that pick its look and lay out its
 * label, the callbacks and state that input events lead to, and the pixels it paints. The button's
 * callbacks are plain functions, so they write into the shared list g_calls, which has to be
 * emptied before a sequence whose calls are compared. The fixture builds a window with one button
 * in it, and Load then gives that button its size, its switch mode and a different grey for each
 * look. From there a test feeds HandleInput or a setter and reads back the recorded calls, the
 * state fields or a painted pixel.
 */
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <string>
#include <vector>

#include "common/QVAttributeBag.h"
#include "skin/controls/CQVButton.h"
#include "skin/windows/QVDialogWindow.h"
#include "support/LogCapture.h"
#include "support/WxTestApp.h"

namespace {

// Shared by the callbacks below and the tests; an entry reads "press 1 7 3" for value 1, user data
// 7 and deck 3.
std::vector<std::string> g_calls;

void Log(const char* what, int value, int userData, int deck) {
  g_calls.push_back(std::string(what) + " " + std::to_string(value) + " " +
                    std::to_string(userData) + " " + std::to_string(deck));
}
void OnPress(int v, int u, int d) { Log("press", v, u, d); }
void OnRelease(int v, int u, int d) { Log("release", v, u, d); }
void OnRightPress(int v, int u, int d) { Log("rpress", v, u, d); }
void OnRightRelease(int v, int u, int d) { Log("rrelease", v, u, d); }
void OnDouble(int v, int u, int d) { Log("double", v, u, d); }

// Kind comes first: 0 press, 1 release, 2 double click, 3 enter, 4 leave, 5 move. The last field
// is the deck that callbacks report, here 3. MIDI events carry 2 and shortcuts 1, so a recorded
// call also shows which source it came from.
QVInputEvent Mouse(int kind, int button) { return {kind, 0, 2, 2, button, -1, 0, -1, -1, -1, 32, 3}; }
// The status byte holds the message type in its high four bits and the channel in the low four;
// value is the note's velocity or the controller's value.
QVInputEvent Midi(int status, int value) { return {10, status, 0, 0, 0, -1, -1, 0, 36, value, 32, 2}; }
QVInputEvent Shortcut() { return {11, 0, -1, -1, -1, 0, 0, -1, -1, -1, 32, 1}; }

// Selected picks the second family of looks, and within a family pressed wins over hover. The
// label has no hover colour, and once selected it keeps the switched colour even while pressed.
TEST(ButtonVisualState, TableOfSelectedPressedHover) {
  struct Case {
    int selected, pressed, hover;
    int look, label;
  };
  const Case cases[] = {
      {0, 0, 0, kButtonUp, kLabelNormal},        {0, 0, 1, kButtonOver, kLabelNormal},
      {0, 1, 0, kButtonDown, kLabelPressed},     {0, 1, 1, kButtonDown, kLabelPressed},
      {1, 0, 0, kButtonSel, kLabelSwitched},     {1, 0, 1, kButtonOverSel, kLabelSwitched},
      {1, 1, 0, kButtonDownSel, kLabelSwitched}, {1, 1, 1, kButtonDownSel, kLabelSwitched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selected << c.pressed << c.hover);
    const TQVButtonVisual visual = GetButtonVisualState(c.selected, c.pressed, c.hover);
    EXPECT_EQ(visual.look, c.look);
    EXPECT_EQ(visual.labelColour, c.label);
  }
}

// A fixed-width measure stands in for a real font, so the expected places can be worked out by
// hand: text of n characters is 5n wide. The limit for one line is the button width less 6, here
// 34.
TEST(ButtonLabel, OneOrTwoLinesByWidth) {
  // Every character 5 pixels wide, 12 high.
  const QVTextMeasure measure = [](const std::string& text, int& w, int& h) {
    w = static_cast<int>(text.size()) * 5;
    h = text.empty() ? 0 : 12;
  };
  // "PLAY": 20 <= 40 - 6: one line, centred, one pixel further while pressed.
  TQVButtonLabelPlacement p = PlaceButtonLabel("PLAY", 40, 30, 0, measure);
  EXPECT_EQ(p.lines, 1);
  EXPECT_EQ(p.line1, "PLAY");
  // (40 - 20) / 2 = 10 across and (30 - 12) / 2 = 9 down.
  EXPECT_EQ(p.x1, 10);
  EXPECT_EQ(p.y1, 9);
  p = PlaceButtonLabel("PLAY", 40, 30, 1, measure);
  EXPECT_EQ(p.x1, 11);
  EXPECT_EQ(p.y1, 10);
  // 35 > 34: split at the first blank; line 1 at (40-20)/2+1, (15-12)/2+3+1,
  // line 2 at (40-10)/2+1, (15-12)/2+15-3+1 = 14; no pressed shift.
  p = PlaceButtonLabel("LOOP IN", 40, 30, 1, measure);
  EXPECT_EQ(p.lines, 2);
  EXPECT_EQ(p.line1, "LOOP");
  EXPECT_EQ(p.line2, "IN");
  EXPECT_EQ(p.x1, 11);
  EXPECT_EQ(p.y1, 5);
  EXPECT_EQ(p.x2, 16);
  EXPECT_EQ(p.y2, 14);
  // Only the first blank splits.
  p = PlaceButtonLabel("A B C D E F G", 40, 30, 0, measure);
  EXPECT_EQ(p.line1, "A");
  EXPECT_EQ(p.line2, "B C D E F G");
  // Too wide without a blank: the whole label on the upper line, line 2 empty;
  // truncation toward zero when it is wider than the button.
  p = PlaceButtonLabel("SYNCHRONISE", 40, 30, 0, measure);
  EXPECT_EQ(p.lines, 2);
  EXPECT_EQ(p.line1, "SYNCHRONISE");
  EXPECT_EQ(p.line2, "");
  // 11 characters are 55 wide, so (40 - 55) / 2 gives -7 and not -8, and x1 is -6. The empty
  // second line has width 0, which puts x2 at 40 / 2 + 1 = 21.
  EXPECT_EQ(p.x1, (40 - 55) / 2 + 1);
  EXPECT_EQ(p.x2, 21);
}

// Owns a window with one button of deck 1 and user data 7. The button is a child of the window, so
// deleting the window deletes it too.
class CQVButtonTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    hmtest::WxAppTest::SetUp();
    // A skin window gives the controls the shared picture surface.
    FWindow = new QVDialogWindow(nullptr, "buttons", 0, 0, 200, 100);
    FButton = new CQVButton(FWindow, 12, 1, wxID_ANY);
    FButton->SetUserData(7);
    FButton->FPressCallback = OnPress;
    FButton->FReleaseCallback = OnRelease;
    FButton->FRightPressCallback = OnRightPress;
    FButton->FRightReleaseCallback = OnRightRelease;
    FButton->FDoubleClickCallback = OnDouble;
    g_calls.clear();
  }
  void TearDown() override {
    // Takes FButton with it; deleting the button separately afterwards would free it twice.
    delete FWindow;
    ProcessEvents();
  }
  // Each look gets a grey whose red byte names it: 0x10 up, 0x20 over, 0x30 down, 0x40 selected,
  // 0x50 over-selected, 0x60 down-selected. Passing nullptr as graphicsMode leaves that attribute
  // out of the bag, which is not the same as "0".
  void Load(int isSwitch, const char* graphicsMode = "1") {
    QVAttributeBag bag;
    bag.Add("width", "40");
    bag.Add("height", "20");
    if (graphicsMode) bag.Add("graphics_mode", graphicsMode);
    bag.Add("isswitch", isSwitch ? "yes" : "no");
    bag.Add("backcolor", "#101010");
    bag.Add("backcolorover", "#202020");
    bag.Add("backcolordown", "#303030");
    bag.Add("backcolorsel", "#404040");
    bag.Add("backcoloroversel", "#505050");
    bag.Add("backcolordownsel", "#606060");
    FButton->LoadFromXml(&bag);
  }
  // The fill inside the outline, as the control's bitmap holds it.
  int Fill() {
    wxBitmap target(40, 20, 24);
    wxMemoryDC dc(target);
    FButton->PaintInto(dc, 40, 20);
    // The bitmap has to leave the DC before it is read, since wx does not allow a bitmap to be
    // used elsewhere while it is selected into one.
    dc.SelectObject(wxNullBitmap);
    // The centre pixel lies clear of the outline. The colours are greys, so the red channel alone
    // identifies the look.
    return target.ConvertToImage().GetRed(20, 10);
  }

  QVDialogWindow* FWindow = nullptr;
  CQVButton* FButton = nullptr;
};

// Each case runs a list of events on a freshly loaded button and compares the calls in order. A
// switch toggles before it reports, so its first press already carries value 1 and the release
// repeats it. Releases need a press before them, a double click reports without toggling, and
// leaving the button does not end a press. A controller message gives a press and release pair
// whatever its value, so 127 followed by 0 gives two pairs.
TEST_F(CQVButtonTest, EventSequencesIntoCallbacksAndState) {
  struct Case {
    const char* name;
    int isSwitch;
    std::vector<QVInputEvent> events;
    std::vector<std::string> calls;
    int state;
  };
  const Case cases[] = {
      {"push", 0, {Mouse(0, 1), Mouse(1, 1)}, {"press 0 7 3", "release 0 7 3"}, 0},
      {"switch toggles on each press",
       1,
       {Mouse(0, 1), Mouse(1, 1), Mouse(0, 1), Mouse(1, 1)},
       {"press 1 7 3", "release 1 7 3", "press 0 7 3", "release 0 7 3"},
       0},
      {"right button", 1, {Mouse(0, 3), Mouse(1, 3)}, {"rpress 1 7 3", "rrelease 1 7 3"}, 1},
      {"press, leave, release", 1, {Mouse(0, 1), Mouse(4, 0), Mouse(1, 1)}, {"press 1 7 3", "release 1 7 3"}, 1},
      {"release without press", 0, {Mouse(1, 1), Mouse(1, 3)}, {}, 0},
      {"middle button and moves", 1, {Mouse(0, 2), Mouse(1, 2), Mouse(5, 0), Mouse(3, 0)}, {}, 0},
      {"double click", 1, {Mouse(2, 1)}, {"double 0 7 3"}, 0},
      {"note on, note on 0 releases", 1, {Midi(0x90, 100), Midi(0x90, 0)}, {"press 1 7 2", "release 1 7 2"}, 1},
      {"note on, note off", 0, {Midi(0x90, 1), Midi(0x80, 64)}, {"press 0 7 2", "release 0 7 2"}, 0},
      {"channel bits in the status", 1, {Midi(0x93, 1), Midi(0x83, 0)}, {"press 1 7 2", "release 1 7 2"}, 1},
      {"negative note on and other status", 1, {Midi(0x90, -1), Midi(0xE0, 5)}, {}, 0},
      {"CC presses and releases without a toggle",
       1,
       {Midi(0xB0, 127), Midi(0xB0, 0)},
       {"press 0 7 2", "release 0 7 2", "press 0 7 2", "release 0 7 2"},
       0},
      {"shortcut toggles", 1, {Shortcut(), Shortcut(), Shortcut()},
       {"press 1 7 1", "release 1 7 1", "press 0 7 1", "release 0 7 1", "press 1 7 1", "release 1 7 1"},
       1},
      {"shortcut on a push button", 0, {Shortcut()}, {"press 0 7 1", "release 0 7 1"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.isSwitch);
    // The cases share one button, so a switch left on by one case would invert the values of the
    // next. The 0 keeps this reset quiet.
    FButton->SetState(0, 0);
    g_calls.clear();
    for (const QVInputEvent& event : c.events) FButton->HandleInput(event);
    EXPECT_EQ(g_calls, c.calls);
    EXPECT_EQ(FButton->GetState(), c.state);
    // Whatever the sequence, no button may stay marked as pressed, or a later stray release would
    // be reported.
    EXPECT_EQ(FButton->FLeftPressed, 0);
    EXPECT_EQ(FButton->FRightPressed, 0);
  }
  hmtest::LogCapture log;
  g_calls.clear();
  // Kind 9, a character key, is only logged by the button and reaches no callback.
  FButton->HandleInput({9, 0, -1, -1, -1, 65, 0, -1, -1, -1, 65, 1});
  EXPECT_TRUE(log.Contains("button mt_CHAR"));
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(CQVButtonTest, SetStateOnLoadedAndUnplacedButtons) {
  // Not placed by a skin: any state is kept and read back.
  FButton->SetState(1, 0);
  EXPECT_EQ(FButton->GetState(), 1);
  FButton->SetState(5, 0);
  EXPECT_EQ(FButton->GetState(), 5);
  // A loaded push button stays 0 and calls nothing, even with notify.
  Load(0);
  FButton->SetState(1, 1);
  EXPECT_EQ(FButton->GetState(), 0);
  EXPECT_EQ(FButton->FState, 0);
  EXPECT_TRUE(g_calls.empty());
  // A switch shows it and, with notify, reports with its own deck.
  FButton->SetSwitchMode(1);
  FButton->SetState(1, 0);
  EXPECT_EQ(FButton->GetState(), 1);
  EXPECT_EQ(Fill(), 0x40);
  EXPECT_TRUE(g_calls.empty());
  // The state is 1 already, yet both callbacks run: notify reports the call, not a change. The
  // deck is the 1 given to the constructor, as there is no input event to take one from.
  FButton->SetState(1, 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"press 1 7 1", "release 1 7 1"}));
  // Switch mode changes reset the state.
  FButton->SetSwitchMode(0);
  EXPECT_EQ(FButton->FState, 0);
  EXPECT_EQ(Fill(), 0x10);
}

// Follows one switch through its looks by the grey that Fill returns. Pointer, press and selection
// build on each other from step to step, so the order of the events matters.
TEST_F(CQVButtonTest, LooksFollowHoverPressAndHighlight) {
  Load(1);
  EXPECT_TRUE(FButton->IsShown());
  EXPECT_EQ(Fill(), 0x10);
  FButton->HandleInput(Mouse(3, 0));
  EXPECT_EQ(Fill(), 0x20);
  FButton->HandleInput(Mouse(0, 1));
  EXPECT_EQ(Fill(), 0x60);  // toggled on the press: down-selected
  FButton->HandleInput(Mouse(1, 1));
  EXPECT_EQ(Fill(), 0x50);  // selected with the pointer over it
  FButton->HandleInput(Mouse(4, 0));
  EXPECT_EQ(Fill(), 0x40);
  // Highlight keeps the over look through enter and leave.
  FButton->SetHighlight(1);
  EXPECT_EQ(Fill(), 0x50);
  FButton->HandleInput(Mouse(3, 0));
  FButton->HandleInput(Mouse(4, 0));
  EXPECT_EQ(Fill(), 0x50);
  FButton->SetHighlight(0);
  FButton->HandleInput(Mouse(3, 0));
  EXPECT_EQ(FButton->FHover, 1);
  // The pointer is still inside, but switching the highlight off takes the over look away as well:
  // the fill is 0x40 and not 0x50.
  FButton->SetHighlight(0);
  EXPECT_EQ(Fill(), 0x40);
  // CC input calls but does not redraw or toggle.
  FButton->HandleInput(Midi(0xB0, 127));
  EXPECT_EQ(Fill(), 0x40);
}

// x and y fall back separately. Over takes a missing value from up, and down takes it from over,
// so down is (30, 7). Selected starts again from posx and posy and not from down, which gives
// (100, 60), and the two looks after it inherit from selected.
TEST_F(CQVButtonTest, PicturePositionsFallBackAndAbsentModeAlwaysRedraws) {
  QVAttributeBag bag;
  bag.Add("width", "10");
  bag.Add("height", "10");
  bag.Add("posx", "100");
  bag.Add("posy", "50");
  bag.Add("upx", "1");
  bag.Add("overy", "7");
  bag.Add("downx", "30");
  bag.Add("sely", "60");
  bag.Add("downselx", "80");
  FButton->LoadFromXml(&bag);
  // One entry per look, in the order up, over, down, selected, over-selected, down-selected. The
  // loop runs to kButtonLookCount, so a new look needs an entry in both arrays.
  const int expectX[] = {1, 1, 30, 100, 100, 80};
  const int expectY[] = {50, 7, 7, 60, 60, 60};
  for (int look = 0; look < kButtonLookCount; ++look) {
    EXPECT_EQ(FButton->FLookX[look], expectX[look]) << look;
    EXPECT_EQ(FButton->FLookY[look], expectY[look]) << look;
  }
  EXPECT_EQ(FButton->FPictureX, 1);
  EXPECT_EQ(FButton->FPictureY, 50);
  // Same up and over rows with "graphics_mode" absent: enter still redraws.
  bag.Add("overx", "9");
  // Up is now at (1, 50) and over at (9, 50). Only x differs, so FPictureX tells whether entering
  // changed the picture.
  bag.SetString("overy", "50");
  FButton->LoadFromXml(&bag);
  FButton->HandleInput(Mouse(3, 0));
  EXPECT_EQ(FButton->FPictureX, 9);
  // With mode 0 and the same rows it does not.
  bag.Add("graphics_mode", "0");
  FButton->LoadFromXml(&bag);
  FButton->HandleInput(Mouse(3, 0));
  EXPECT_EQ(FButton->FPictureX, 1);
}

}  // namespace
