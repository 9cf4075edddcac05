/*
 * Drives a custom skin control with synthetic toolkit events and checks what comes out: the input
 * events it reports, the pixels it paints and the state it keeps. A recording subclass stores what
 * reaches HandleInput, while the fixture sends mouse events and paints the control onto a white
 * bitmap for counting. Learn mode runs through many of the tests, since it drops input, draws an
 * overlay and makes the focused control the learn target. That target lives outside the control,
 * so the fixture resets it after each test. Learn mode takes hold only once the control is
 * learnable, so that must be set first.
 */
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <vector>

#include "common/QVAttributeBag.h"
#include "skin/windows/QVCustomControl.h"
#include "support/WxTestApp.h"

namespace {

// HandleInput is where the control hands over finished input events. Overriding it shows exactly
// what passed the filters for double clicks and learn mode.
class RecordingControl : public QVCustomControl {
 public:
  // Every control here is 40 by 20 pixels at the parent's origin with id 77. The painting and
  // learn target tests count on these numbers.
  RecordingControl(wxWindow* parent, int deck)
      : QVCustomControl(parent, 0, 0, 40, 20, 77, deck, 0, wxID_ANY) {}
  void HandleInput(QVInputEvent event) override { FEvents.push_back(event); }
  std::vector<QVInputEvent> FEvents;
};

class QVCustomControlTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    hmtest::WxAppTest::SetUp();
    FFrame = new wxFrame(nullptr, wxID_ANY, "controls");
    // The frame is the parent and deletes the control with itself, so FControl needs no delete of
    // its own.
    FControl = new RecordingControl(FFrame, 2);
  }
  void TearDown() override {
    // The learn target outlives the control. Without this reset the next test could start with id
    // 77 still selected.
    SetLearnTarget(-1, -1);
    delete FFrame;
  }
  // ProcessEvent runs the handlers before it returns, so FEvents can be checked directly after a
  // call, without an event loop.
  void Send(wxEventType type, int x = 3, int y = 4) {
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.SetEventObject(FControl);
    FControl->GetEventHandler()->ProcessEvent(event);
  }
  std::vector<int> Kinds() const {
    std::vector<int> kinds;
    for (const QVInputEvent& event : FControl->FEvents) kinds.push_back(event.kind);
    return kinds;
  }
  // Pixels of the control's picture copied onto a white surface.
  wxImage Painted() {
    // The surface has 24 bits and no alpha, so a pixel nothing painted stays plain white and can
    // be counted as such.
    wxBitmap target(40, 20, 24);
    wxMemoryDC dc(target);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // The result is kept in a member because the return value is already used for the image. It is
    // 1 after painting and 0 when nothing was drawn.
    FPainted = FControl->PaintInto(dc, 40, 20);
    // The bitmap has to leave the device context before it is converted, as the toolkit does not
    // allow reading a selected one.
    dc.SelectObject(wxNullBitmap);
    return target.ConvertToImage();
  }
  // The frame's blue, also where anti-aliasing blended it into the picture.
  static int CountBluish(const wxImage& image, int x0, int y0, int x1, int y1) {
    // x1 and y1 are exclusive here and in CountPixels, so 0, 0, 40, 20 covers the whole control.
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (image.GetBlue(x, y) > 100 && image.GetRed(x, y) < 60 && image.GetGreen(x, y) < 60) ++count;
    return count;
  }
  // Unlike CountBluish this wants an exact colour, which suits flat areas but not anti-aliased
  // edges.
  static int CountPixels(const wxImage& image, int r, int g, int b, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b) ++count;
    return count;
  }

  wxFrame* FFrame = nullptr;
  RecordingControl* FControl = nullptr;
  int FPainted = 0;
};

TEST_F(QVCustomControlTest, MouseSequencesBecomeInputEvents) {
  struct Case {
    int reportDoubleClick;
    int learnMode;
    std::vector<wxEventType> types;
    std::vector<int> kinds;
  };
  // Kinds are 0 press, 1 release, 2 double click, 3 enter, 4 leave and 5 move. The toolkit sends
  // the second press of a double click as a DCLICK event, so with reporting off it must count as a
  // plain press or the second click would be lost.
  const std::vector<Case> cases = {
      {0, 0, {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP}, {0, 1, 0, 1}},
      {1, 0, {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP}, {0, 1, 2, 1}},
      {0, 0, {wxEVT_ENTER_WINDOW, wxEVT_MOTION, wxEVT_LEAVE_WINDOW}, {3, 5, 4}},
      // Learn mode: a press only takes the focus; the release and the rest are dropped.
      {1, 1,
       {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_ENTER_WINDOW, wxEVT_MOTION},
       {}},
  };
  for (const Case& c : cases) {
    // One control serves all rows, so events of the row before have to go first.
    FControl->FEvents.clear();
    FControl->SetDoubleClickMode(c.reportDoubleClick);
    FControl->FLearnMode = c.learnMode;
    for (wxEventType type : c.types) Send(type);
    EXPECT_EQ(Kinds(), c.kinds) << c.reportDoubleClick << " " << c.learnMode;
  }
  // The last row leaves learn mode on, which would swallow the clicks that follow.
  FControl->FLearnMode = 0;

  FControl->FEvents.clear();
  Send(wxEVT_RIGHT_DOWN, 7, 8);
  Send(wxEVT_MIDDLE_UP, 1, 2);
  ASSERT_EQ(FControl->FEvents.size(), 2u);
  const QVInputEvent& right = FControl->FEvents[0];
  EXPECT_EQ(right.kind, 0);
  EXPECT_EQ(right.x, 7);
  EXPECT_EQ(right.y, 8);
  EXPECT_EQ(right.button, 3);
  // A mouse event has no key, so key holds -1 and character holds 32.
  EXPECT_EQ(right.key, -1);
  EXPECT_EQ(right.character, 32);
  EXPECT_EQ(right.deck, 2);
  EXPECT_EQ(FControl->FEvents[1].button, 2);

  FControl->FEvents.clear();
  // Send has no way to set modifiers, so this event is built by hand.
  wxMouseEvent ctrlClick(wxEVT_LEFT_DOWN);
  ctrlClick.SetControlDown(true);
  ctrlClick.SetShiftDown(true);
  FControl->GetEventHandler()->ProcessEvent(ctrlClick);
  ASSERT_EQ(FControl->FEvents.size(), 1u);
  // Outside macOS the toolkit treats Ctrl and the command key as one, so a single held Ctrl sets
  // both bits.
  EXPECT_EQ(FControl->FEvents[0].modifiers, kQVModCtrl | kQVModCommand | kQVModShift);
}

TEST_F(QVCustomControlTest, ShortcutsOutsideInputAndCharacters) {
  FControl->TriggerFromShortcut(2);
  // Input from outside passes through as it is. It keeps its own deck 1, although the control
  // belongs to deck 2.
  FControl->SendInput(QVInputEvent{10, 0xB0, -1, 0, 0, -1, -1, -1, -1, 64, 32, 1});
  wxKeyEvent key(wxEVT_CHAR);
  key.m_keyCode = 'q';
  key.m_uniChar = 'q';
  FControl->GetEventHandler()->ProcessEvent(key);
  ASSERT_EQ(FControl->FEvents.size(), 3u);
  const QVInputEvent& shortcut = FControl->FEvents[0];
  EXPECT_EQ(shortcut.kind, 11);
  // The number given to TriggerFromShortcut arrives as the key. The position is -1 because no
  // pointer is involved, and the deck is the control's own.
  EXPECT_EQ(shortcut.key, 2);
  EXPECT_EQ(shortcut.modifiers, 0);
  EXPECT_EQ(shortcut.x, -1);
  EXPECT_EQ(shortcut.deck, 2);
  EXPECT_EQ(FControl->FEvents[1].data2, 64);
  EXPECT_EQ(FControl->FEvents[1].deck, 1);
  const QVInputEvent& character = FControl->FEvents[2];
  EXPECT_EQ(character.kind, 9);
  EXPECT_EQ(character.key, 'q');  // no upper-casing for characters
  EXPECT_EQ(character.character, 'q');

  FControl->FEvents.clear();
  // Learn mode also holds back shortcuts and outside input, not just the mouse.
  FControl->FLearnMode = 1;
  FControl->TriggerFromShortcut(0);
  FControl->SendInput(QVInputEvent{10, 0x80, 0, 0, 0, -1, 5, 0, 36, 0, 32, 0});
  EXPECT_TRUE(FControl->FEvents.empty());
}

TEST_F(QVCustomControlTest, ConvertKeyEventTable) {
  struct Case {
    int keyCode;
    int character;
    bool ctrl;
    int upperCase;
    int code;
    int modifiers;
  };
  // The character counts when there is one, and the key code is used for keys such as F5 that have
  // none. Upper-casing turns 97 into 65 but leaves 233 alone. Ctrl gives 0x11, two bits at once.
  const Case cases[] = {
      {0, 'a', false, 0, 97, 0},       {0, 'a', false, 1, 65, 0},
      {233, 233, false, 1, 233, 0},    {300, 937, false, 0, 937, 0},  // character above 396
      {WXK_F5, 0, true, 1, WXK_F5, 0x11}, {'Z', 'Z', false, 1, 'Z', 0},
  };
  for (const Case& c : cases) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = c.keyCode;
    event.m_uniChar = static_cast<wxChar>(c.character);
    event.SetControlDown(c.ctrl);
    // No row expects -5, so an output the call forgot to write fails the comparison.
    int code = -5;
    int modifiers = -5;
    int character = -5;
    ConvertKeyEvent(event, &code, &modifiers, c.upperCase, &character);
    EXPECT_EQ(code, c.code) << c.keyCode << "/" << c.character;
    EXPECT_EQ(modifiers, c.modifiers) << c.keyCode;
    EXPECT_EQ(character, c.character);
  }
}

TEST_F(QVCustomControlTest, NotDrawableControlPaintsNothing) {
  // With the control shown, only the drawable flag, not visibility, can be what stops the
  // painting.
  FControl->Show();
  const wxImage image = Painted();
  EXPECT_EQ(FPainted, 0);
  EXPECT_EQ(CountPixels(image, 255, 255, 255, 0, 0, 40, 20), 40 * 20);
}

TEST_F(QVCustomControlTest, LearnOverlayFrameAndMappingText) {
  FControl->FIsDrawable = 1;
  // This has to come before SetLearnMode, which leaves FLearnMode at 0 for a control that cannot
  // be learned.
  FControl->SetMidiLearnable(1);
  FControl->SetLearnMode(1);
  ASSERT_EQ(FControl->FLearnMode, 1);

  // Dotted 1-pixel frame, no mapping text on the black picture.
  wxImage image = Painted();
  EXPECT_EQ(FPainted, 1);
  EXPECT_GT(CountBluish(image, 0, 0, 40, 2), 0);
  EXPECT_EQ(CountBluish(image, 3, 3, 37, 17), 0);
  // The target starts white, so finding no white inside also proves that the picture covered it.
  EXPECT_EQ(CountPixels(image, 255, 255, 255, 2, 2, 38, 18), 0);

  FControl->SetMidiMapping(0, 1, 36, 0);  // "K36" on white
  // Wiping the control's own picture keeps the earlier frame and text out of the next counts. The
  // white found afterwards can then only belong to the mapping text.
  FControl->FMemoryDC.SetBackground(*wxBLACK_BRUSH);
  FControl->FMemoryDC.Clear();
  image = Painted();
  EXPECT_GT(CountPixels(image, 255, 255, 255, 2, 2, 38, 18), 0);

  // Focus makes the control the learn target with the solid 2-pixel frame.
  wxFocusEvent focus(wxEVT_SET_FOCUS);
  // Sending the event directly avoids relying on the window manager to give the test window real
  // focus.
  FControl->GetEventHandler()->ProcessEvent(focus);
  int id = 0;
  int deck = 0;
  GetLearnTarget(&id, &deck);
  EXPECT_EQ(id, 77);
  EXPECT_EQ(deck, 2);
  EXPECT_EQ(FControl->FLearnSelected, 1);
  FControl->FMemoryDC.SetBackground(*wxBLACK_BRUSH);
  FControl->FMemoryDC.Clear();
  image = Painted();
  // Solid and 2 pixels wide: every pixel of columns 0 and 1 below the text.
  EXPECT_EQ(CountBluish(image, 0, 14, 2, 18), 8);

  wxFocusEvent kill(wxEVT_KILL_FOCUS);
  FControl->GetEventHandler()->ProcessEvent(kill);
  GetLearnTarget(&id, &deck);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(deck, -1);
  EXPECT_EQ(FControl->FLearnSelected, 0);
}

TEST_F(QVCustomControlTest, LearnModeNeedsALearnableControl) {
  FControl->SetLearnMode(1);
  EXPECT_EQ(FControl->FLearnMode, 0);
  // The press is still reported, which shows that the refused learn mode drops no input.
  Send(wxEVT_LEFT_DOWN);
  EXPECT_EQ(FControl->FEvents.size(), 1u);

  // One key slot is enough to make the control learnable, without SetMidiLearnable.
  FControl->SetKeySlotCount(1);
  FControl->SetLearnMode(1);
  EXPECT_EQ(FControl->FLearnMode, 1);
  SetLearnTarget(77, 2);
  // No longer learnable: learn mode ends and the target is given up.
  FControl->SetKeySlotCount(0);
  FControl->SetLearnMode(1);
  EXPECT_EQ(FControl->FLearnMode, 0);
  int id = 0;
  GetLearnTarget(&id, nullptr);
  EXPECT_EQ(id, -1);
}

TEST_F(QVCustomControlTest, SlotsNamesAndSizesAreBounded) {
  // Ten slots are the upper limit. They count from 0, so with two slots the last valid index is 1.
  FControl->SetKeySlotCount(25);
  EXPECT_EQ(FControl->GetKeySlotCount(), 10);
  FControl->SetKeySlotCount(2);
  FControl->SetKeySlot(1, 'A', 4, 'a');
  FControl->SetKeySlot(2, 'B', 0, 'b');  // beyond the count: ignored
  int code = -1;
  int modifiers = -1;
  int character = 7;
  FControl->GetKeySlot(1, &code, &modifiers, &character);
  EXPECT_EQ(code, 'A');
  EXPECT_EQ(modifiers, 4);
  EXPECT_EQ(character, 'a');
  character = 7;
  FControl->GetKeySlot(2, &code, &modifiers, &character);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(modifiers, 0);
  // An index beyond the count sets code and modifiers to 0 but leaves character as the caller had
  // it.
  EXPECT_EQ(character, 7);
  FControl->SetMidiLearnable(5);
  EXPECT_EQ(FControl->GetMidiLearnable(), 1);
  FControl->SetMidiLearnable(-3);
  EXPECT_EQ(FControl->GetMidiLearnable(), 0);

  const std::string longName(80, 'n');
  FControl->SetName(longName.c_str());
  char name[100];
  FControl->GetName(name, sizeof(name));
  // The buffer has room for 100, so the cut to 63 characters comes from the name's own limit and
  // not from sizeof(name).
  EXPECT_EQ(std::string(name), std::string(63, 'n'));

  // A control without a size gets no bitmap and paints nothing.
  auto* empty = new RecordingControl(FFrame, -1);
  QVAttributeBag bag;
  bag.SetInt("posx", 5);
  empty->LoadFromXml(&bag);
  // The bag gives no width or height, and loading replaces the 40 by 20 of the constructor with
  // -1. The control still counts as loaded and takes its position.
  EXPECT_EQ(empty->FWidth, -1);
  EXPECT_EQ(empty->FHeight, -1);
  EXPECT_EQ(empty->IsLoaded(), 1);
  EXPECT_FALSE(empty->FBitmap.IsOk());
  EXPECT_EQ(empty->GetPosition().x, 5);
  // Drawable is switched on so that the missing bitmap is the only thing left to prevent painting.
  empty->FIsDrawable = 1;
  wxBitmap target(10, 10, 24);
  wxMemoryDC dc(target);
  EXPECT_EQ(empty->PaintInto(dc, 10, 10), 0);
}

}  // namespace
