// Image and x/y pad: the pad's mapping from pointer to 0..1000, its drag
// cycle and pictures; the image's frames and mouse callbacks.
#include <gtest/gtest.h>
#include <wx/event.h>

#include <string>
#include <vector>

#include "PictureControlFixture.h"
#include "common/QVAttributeBag.h"
#include "skin/controls/CQVImage.h"
#include "skin/controls/CQVPad.h"

namespace {

using hmtest::MouseEvent;

// The pointer is held half a cursor from each edge, and the cursor is centred on it. With width
// 200 and cursor 20, x = 130 gives left 120 out of a travel of 180, or 0.6667, reported as 667:
// rounded, not cut. x = 900 is first held at 190, giving left 180 and 1000. When the cursor is
// wider than the pad the upper limit wins, so a width of 10 gives left -10.
TEST(PadMappingTest, CursorPlaceAndReportedValues) {
  struct Case {
    const char* name;
    int x, y, width, height, cursorWidth, cursorHeight;
    int left, top, reportX, reportY;
  };
  const Case cases[] = {
      {"left edge", 5, 5, 200, 200, 20, 20, 0, 0, 0, 0},
      {"right edge", 195, 195, 200, 200, 20, 20, 180, 180, 1000, 1000},
      {"centre", 100, 100, 200, 200, 20, 20, 90, 90, 500, 500},
      {"beyond both ends", 900, -40, 200, 100, 20, 10, 180, 0, 1000, 0},
      {"reload corner", -1, -1, 200, 100, 20, 10, 0, 0, 0, 0},
      {"two thirds", 130, 5, 200, 100, 20, 10, 120, 0, 667, 0},
      // An odd cursor reaches one pixel past its travel: held at 1000.
      {"odd cursor right", 199, 50, 200, 100, 21, 10, 180, 45, 1000, 500},
      {"odd cursor left", 0, 50, 200, 100, 21, 10, 0, 45, 0, 500},
      // No travel: the pad reports 0 rather than dividing by it.
      {"cursor as wide as the pad", 15, 50, 20, 100, 20, 10, 0, 45, 0, 500},
      {"cursor wider than the pad", 15, 50, 10, 100, 20, 10, -10, 45, 0, 500},
      {"cursor as high as the pad", 50, 7, 100, 10, 10, 10, 45, 0, 500, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PadCursorPlace place =
        PlacePadCursor(c.x, c.y, c.width, c.height, c.cursorWidth, c.cursorHeight);
    EXPECT_EQ(place.left, c.left);
    EXPECT_EQ(place.top, c.top);
    EXPECT_EQ(PadReportValue(place.xFraction), c.reportX);
    EXPECT_EQ(PadReportValue(place.yFraction), c.reportY);
  }
}

// One recorded pad callback. In these tests the phase is 1 for the press, -1 for a drag and 0 for
// the end; x and y are the reported 0 to 1000 values and not pixels.
struct PadCall {
  char which;  // 'd' down, 'u' up, 'm' drag
  int phase, x, y, button, userData, deck;
  bool operator==(const PadCall&) const = default;
};
std::vector<PadCall> g_pad;
void PadDown(int p, int x, int y, int b, int u, int d) { g_pad.push_back({'d', p, x, y, b, u, d}); }
void PadUp(int p, int x, int y, int b, int u, int d) { g_pad.push_back({'u', p, x, y, b, u, d}); }
void PadDrag(int p, int x, int y, int b, int u, int d) { g_pad.push_back({'m', p, x, y, b, u, d}); }

// Three colours that differ clearly, so one pixel tells whether the up picture, the over picture
// or the cursor was drawn there.
const wxColour kUp(255, 255, 0);
const wxColour kOver(0, 255, 255);
const wxColour kCursor(255, 0, 255);

// Gives a pad of 40 by 20 with a 10 by 10 cursor, so the travel is 30 across and 10 down. The
// numbers expected in the tests follow from that.
class CQVPadTest : public hmtest::PictureControlTest {
 protected:
  void SetUp() override {
    PictureControlTest::SetUp();
    g_pad.clear();
    // Each entry is x, y, width, height and colour. Load points the pad's attributes at these
    // places, so the two have to be changed together.
    LoadPicture({{0, 20, 40, 20, kUp}, {0, 40, 40, 20, kOver}, {50, 20, 10, 10, kCursor}});
    FPad = new CQVPad(FMain, 13, 1);
    FPad->SetUserData(77);
    FPad->FDownCallback = PadDown;
    FPad->FUpCallback = PadUp;
    FPad->FDragCallback = PadDrag;
  }
  void Load() {
    QVAttributeBag bag;
    bag.SetInt("width", 40);
    bag.SetInt("height", 20);
    bag.SetInt("posx", 100);
    bag.SetInt("posy", 100);
    bag.SetInt("upx", 0);
    bag.SetInt("upy", 20);
    bag.SetInt("overx", 0);
    bag.SetInt("overy", 40);
    bag.SetInt("cursorwidth", 10);
    bag.SetInt("cursorheight", 10);
    bag.SetInt("cursorupx", 50);
    bag.SetInt("cursorupy", 20);  // the over picture falls back to it
    FPad->LoadFromXml(&bag);
  }
  // Imitates the toolkit taking the mouse away. It also works on an idle pad, which holds no
  // capture to release.
  void LoseCapture() {
    if (FPad->HasCapture()) FPad->ReleaseMouse();  // as the toolkit does before it tells
    wxMouseCaptureLostEvent lost(FPad->GetId());
    lost.SetEventObject(FPad);
    FPad->GetEventHandler()->ProcessEvent(lost);
  }
  CQVPad* FPad = nullptr;
};

// Runs a full drag between inputs that must not count: events before loading, moves and releases
// without a press, and the right button.
TEST_F(CQVPadTest, DragReportsPressMovesAndRelease) {
  FPad->HandleInput(MouseEvent(0, 1, 20, 10));  // not loaded: not drawable
  EXPECT_TRUE(g_pad.empty());
  Load();
  EXPECT_TRUE(FPad->IsShown());
  EXPECT_EQ(At(FPad, 20, 10), kUp);

  FPad->HandleInput(MouseEvent(5, 0, 30, 10));  // a move without a press
  FPad->HandleInput(MouseEvent(1, 1, 30, 10));  // a release without a press
  FPad->HandleInput(MouseEvent(0, 3, 30, 10));  // the right button
  EXPECT_TRUE(g_pad.empty());

  // (20 - 5) / 30 and (10 - 5) / 10 are both one half, reported as 500 and 500. The cursor covers
  // x 15 to 24 and y 5 to 14.
  FPad->HandleInput(MouseEvent(0, 1, 20, 10));
  EXPECT_TRUE(FPad->HasCapture());
  // Over picture with the cursor centred at the press.
  EXPECT_EQ(At(FPad, 2, 2), kOver);
  EXPECT_EQ(At(FPad, 20, 10), kCursor);
  // The drag goes on outside the pad because the mouse is captured. x is held at 35 and y at 5,
  // which reports 1000 and 0 and puts the cursor in the top right corner.
  FPad->HandleInput(MouseEvent(5, 0, 100, -5));
  EXPECT_EQ(At(FPad, 35, 4), kCursor);
  EXPECT_EQ(At(FPad, 20, 10), kOver);
  FPad->HandleInput(MouseEvent(1, 1, 0, 20));
  EXPECT_FALSE(FPad->HasCapture());
  // The release at (0, 20) would put the cursor over x 0 to 9 and y 10 to 19. This pixel lies
  // inside that area, so the up colour proves that the cursor is gone.
  EXPECT_EQ(At(FPad, 2, 17), kUp);  // idle: the up picture without a cursor
  EXPECT_EQ(g_pad, (std::vector<PadCall>{{'d', 1, 500, 500, 1, 77, 1},
                                         {'m', -1, 1000, 0, 0, 77, 1},
                                         {'u', 0, 0, 1000, 1, 77, 1}}));
  g_pad.clear();
  FPad->HandleInput(MouseEvent(5, 0, 30, 10));
  EXPECT_TRUE(g_pad.empty());

  // Hover alone shows the over picture, still without a cursor.
  FPad->HandleInput(MouseEvent(3, 0, 0, 0));
  EXPECT_EQ(At(FPad, 2, 2), kOver);
  EXPECT_EQ(At(FPad, 20, 10), kOver);
  FPad->HandleInput(MouseEvent(4, 0, 0, 0));
  EXPECT_EQ(At(FPad, 2, 2), kUp);
  EXPECT_TRUE(g_pad.empty());
}

// A lost capture has no pointer position to report, so the drag ends with a release at 0, 0 and
// button 0, and the cursor goes back to the corner.
TEST_F(CQVPadTest, LostCaptureEndsTheDragAtTheCorner) {
  Load();
  LoseCapture();  // while idle: nothing to end
  EXPECT_TRUE(g_pad.empty());
  FPad->HandleInput(MouseEvent(0, 1, 30, 15));
  EXPECT_TRUE(FPad->HasCapture());  // a loss while idle does not stop the next capture
  LoseCapture();
  EXPECT_EQ(FPad->FDragging, 0);
  EXPECT_EQ(FPad->FCaptureLost, 0);
  EXPECT_EQ(FPad->FCursorLeft, 0);
  EXPECT_EQ(FPad->FCursorTop, 0);
  // The drag is over, so neither this move nor the late release may add a call; the list below
  // ends with the release from the loss.
  FPad->HandleInput(MouseEvent(5, 0, 10, 10));
  FPad->HandleInput(MouseEvent(1, 1, 10, 10));
  // 833 is (30 - 5) / 30, rounded; 1000 is (15 - 5) / 10.
  EXPECT_EQ(g_pad, (std::vector<PadCall>{{'d', 1, 833, 1000, 1, 77, 1},
                                         {'u', 0, 0, 0, 0, 77, 1}}));
}

// Calls of the image's six callbacks in order. Only the press records value and user data; the
// others note the deck, which is enough to check order and source.
std::vector<std::string> g_image;
void Press(int v, int u, int d) { g_image.push_back("press " + std::to_string(v) + " " + std::to_string(u) + " " + std::to_string(d)); }
void Release(int, int, int d) { g_image.push_back("release " + std::to_string(d)); }
void RightPress(int, int, int d) { g_image.push_back("rpress " + std::to_string(d)); }
void RightRelease(int, int, int d) { g_image.push_back("rrelease " + std::to_string(d)); }
void Enter(int, int, int d) { g_image.push_back("enter " + std::to_string(d)); }
void Leave(int, int, int d) { g_image.push_back("leave " + std::to_string(d)); }

// Holds an image of deck 1 over a strip of three 10 by 10 frames side by side. Frame n starts at x
// = 10n, so red, green and blue stand for frames 0, 1 and 2.
class CQVImageTest : public hmtest::PictureControlTest {
 protected:
  void SetUp() override {
    PictureControlTest::SetUp();
    g_image.clear();
    LoadPicture({{0, 0, 10, 10, *wxRED}, {10, 0, 10, 10, *wxGREEN}, {20, 0, 10, 10, *wxBLUE}});
    FImage = new CQVImage(FMain, 4, 1);
    FImage->SetUserData(77);
    FImage->FPressCallback = Press;
    FImage->FReleaseCallback = Release;
    FImage->FRightPressCallback = RightPress;
    FImage->FRightReleaseCallback = RightRelease;
    FImage->FEnterCallback = Enter;
    FImage->FLeaveCallback = Leave;
  }
  // Passing -1 leaves "frames" out of the bag, to test an image whose skin entry does not give a
  // count.
  void Load(int frames) {
    QVAttributeBag bag;
    bag.SetInt("width", 10);
    bag.SetInt("height", 10);
    bag.SetInt("posx", 0);
    bag.SetInt("posy", 0);
    if (frames != -1) bag.SetInt("frames", frames);
    FImage->LoadFromXml(&bag);
  }
  CQVImage* FImage = nullptr;
};

// The frame must stay from 0 up to one less than the count. SetFrame ignores anything else, and a
// load that shrinks the strip below the current frame returns to 0.
TEST_F(CQVImageTest, FramesStayWithinTheStrip) {
  Load(3);
  EXPECT_EQ(At(FImage, 5, 5), *wxRED);
  FImage->SetFrame(2);
  EXPECT_EQ(At(FImage, 5, 5), *wxBLUE);
  // With three frames, 3 is the first index past the end; the refused calls leave frame 2 in place
  // and do not clamp to an end.
  for (int frame : {3, -1, 40}) FImage->SetFrame(frame);
  EXPECT_EQ(FImage->GetFrame(), 2);
  FImage->SetFrame(1);
  EXPECT_EQ(At(FImage, 5, 5), *wxGREEN);
  Load(3);  // a reload keeps the frame
  EXPECT_EQ(FImage->GetFrame(), 1);
  EXPECT_EQ(At(FImage, 5, 5), *wxGREEN);
  Load(1);  // no longer in the strip: back to 0
  EXPECT_EQ(FImage->GetFrame(), 0);
  EXPECT_EQ(At(FImage, 5, 5), *wxRED);
  Load(-1);  // no "frames": frame 0 only, and SetFrame takes nothing
  FImage->SetFrame(0);
  FImage->SetFrame(1);
  EXPECT_EQ(FImage->GetFrame(), 0);
  EXPECT_EQ(At(FImage, 5, 5), *wxRED);
}

// Leaving while buttons are held ends those presses first, left before right, and then reports the
// leave. The real releases that follow find nothing pressed and add no call, so a press is never
// released twice.
TEST_F(CQVImageTest, LeaveDuringAPressReleasesFirst) {
  Load(3);
  // The last argument is the deck, 3 and later 0. It reaches the callbacks in place of the image's
  // own deck 1. The middle press and the second of the two final releases must leave no trace.
  const QVInputEvent events[] = {
      MouseEvent(3, 0, 1, 1, 3), MouseEvent(0, 1, 1, 1, 3), MouseEvent(0, 3, 1, 1, 3),
      MouseEvent(4, 0, 1, 1, 3), MouseEvent(1, 1, 1, 1, 3), MouseEvent(1, 3, 1, 1, 3),
      MouseEvent(0, 2, 1, 1, 3), MouseEvent(0, 1, 1, 1, 0), MouseEvent(1, 1, 1, 1, 0),
      MouseEvent(1, 1, 1, 1, 0)};
  for (const QVInputEvent& e : events) FImage->HandleInput(e);
  EXPECT_EQ(g_image, (std::vector<std::string>{"enter 3", "press -1 77 3", "rpress 3",
                                               "release 3", "rrelease 3", "leave 3",
                                               "press -1 77 0", "release 0"}));
  EXPECT_EQ(At(FImage, 5, 5), *wxRED);  // input does not redraw
}

}  // namespace
