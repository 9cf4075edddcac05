/*
 * Checks the ring button first as plain data, then as a live control. The ring's turning, fading
 * and tick geometry run on values alone, with no window. The control tests build a button on a
 * dialog, load it from attributes and feed it input events by hand. Its callbacks append text to
 * one shared list, which has to be empty before a scenario starts because the expected list is
 * compared whole.
 */
#include <gtest/gtest.h>
#include <wx/image.h>

#include <string>
#include <vector>

#include "common/QVAttributeBag.h"
#include "skin/controls/CSpecialLHButton.h"
#include "skin/windows/QVDialogWindow.h"
#include "support/WxTestApp.h"

namespace {

TEST(RingState, RotationSixtyFourStepsThenWrapsAndResetsOnStateChange) {
  TQVRingState ring;
  // 5.625 is 45/8, which a double holds exactly, so the 64 steps reach 360 without rounding error.
  for (int i = 1; i <= 64; ++i) {
    ring.Advance(1, 0);
    EXPECT_DOUBLE_EQ(ring.rotation, -5.625 * i) << i;
  }
  EXPECT_DOUBLE_EQ(ring.rotation, -360.0);  // the same picture as 0
  // The wrap comes with the step after -360, giving -5.625 instead of -365.625.
  ring.Advance(1, 0);
  EXPECT_DOUBLE_EQ(ring.rotation, -5.625);
  ring.Advance(1, 0);
  EXPECT_DOUBLE_EQ(ring.rotation, -11.25);
  // A new state starts again from 0 before the step.
  ring.Advance(0, 0);
  EXPECT_EQ(ring.lastState, 0);
  EXPECT_DOUBLE_EQ(ring.rotation, -5.625);
  ring.Advance(0, 0);
  EXPECT_DOUBLE_EQ(ring.rotation, -11.25);
  ring.Advance(1, 0);
  EXPECT_DOUBLE_EQ(ring.rotation, -5.625);
}

TEST(RingState, PressedPictureFadesOverFifteenSteps) {
  TQVRingState ring;
  ring.Advance(1, 1);
  EXPECT_EQ(ring.fade, 15);
  ring.Advance(1, 1);
  EXPECT_EQ(ring.fade, 15);
  std::vector<int> fades;
  // Fifteen steps take the fade from 15 to 0; the two extra ones show that it stays there and does
  // not go negative.
  for (int i = 0; i < 17; ++i) {
    ring.Advance(1, 0);
    fades.push_back(ring.fade);
  }
  const std::vector<int> expected = {14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0};
  EXPECT_EQ(fades, expected);
}

TEST(RingState, TickSegmentsTurnCounterClockwiseOnScreen) {
  // Radius 20 and tick length 5 around (25.5, 25): the outer end lies at 25.5 + 20 = 45.5, the
  // inner at 40.5. At 90 degrees the outer y is 25 - 20 = 5, which is up on the screen.
  const TQVRingTick right = GetRingTick(0.0, 20, 5, 50, 50);
  EXPECT_DOUBLE_EQ(right.outerX, 45.5);
  EXPECT_DOUBLE_EQ(right.outerY, 25.0);
  EXPECT_DOUBLE_EQ(right.innerX, 40.5);
  EXPECT_DOUBLE_EQ(right.innerY, 25.0);
  const TQVRingTick up = GetRingTick(90.0, 20, 5, 50, 50);
  EXPECT_NEAR(up.outerX, 25.5, 1e-9);
  EXPECT_NEAR(up.outerY, 5.0, 1e-9);
  EXPECT_NEAR(up.innerY, 10.0, 1e-9);
}

std::vector<std::string> g_lhCalls;
void OnLhPress(int v, int u, int d) { g_lhCalls.push_back("press " + std::to_string(v) + " " + std::to_string(u) + " " + std::to_string(d)); }
void OnLhRelease(int v, int u, int d) { g_lhCalls.push_back("release " + std::to_string(v) + " " + std::to_string(u) + " " + std::to_string(d)); }

class CSpecialLHButtonTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    hmtest::WxAppTest::SetUp();
    FWindow = new QVDialogWindow(nullptr, "ring", 0, 0, 200, 200);
    FButton = new CSpecialLHButton(FWindow, 40, 2);
    FButton->SetUserData(9);
    FButton->FPressCallback = OnLhPress;
    FButton->FReleaseCallback = OnLhRelease;
    g_lhCalls.clear();
  }
  void TearDown() override {
    delete FWindow;
    ProcessEvents();
  }
  QVDialogWindow* FWindow = nullptr;
  CSpecialLHButton* FButton = nullptr;
};

TEST_F(CSpecialLHButtonTest, SizeFillsOnlyWhatTheElementLeavesOut) {
  QVAttributeBag bag;
  bag.Add("size", "80");
  FButton->LoadFromXml(&bag);
  EXPECT_EQ(FButton->GetSize(), wxSize(80, 80));
  EXPECT_TRUE(FButton->IsShown());
  QVAttributeBag own;
  own.Add("width", "60");
  own.Add("size", "80");
  own.Add("trailcursorcolor", "#000000");
  own.Add("cursorcolor", "#FF0000");
  FButton->LoadFromXml(&own);
  EXPECT_EQ(FButton->GetSize(), wxSize(60, 80));
  // The trail runs from its own colour towards the cursor colour.
  EXPECT_EQ(FButton->FTrail[0], wxColour(0, 0, 0));
  // Entry 31 is 31/32 of the way: 255 * 31 / 32 = 247, one step short of the full cursor colour.
  EXPECT_EQ(FButton->FTrail[31].Red(), 247);
}

TEST_F(CSpecialLHButtonTest, CaptureLossReleasesOnce) {
  FWindow->Show();
  ProcessEvents();
  QVAttributeBag bag;
  bag.Add("width", "40");
  bag.Add("height", "40");
  FButton->LoadFromXml(&bag);
  ProcessEvents();
  FButton->HandleInput({0, 0, 5, 5, 1, -1, 0, -1, -1, -1, 32, 0});
  EXPECT_EQ(FButton->FPressed, 1);
  FButton->AdvanceRing(1);
  EXPECT_EQ(FButton->GetRing().fade, 15);
  wxMouseCaptureLostEvent lost;
  FButton->OnCaptureLost(lost);
  // The loss has already reported the release, so the button-up that follows must add nothing.
  FButton->HandleInput({1, 0, 5, 5, 1, -1, 0, -1, -1, -1, 32, 0});
  EXPECT_EQ(g_lhCalls, (std::vector<std::string>{"press 0 9 2", "release 0 9 2"}));
  EXPECT_EQ(FButton->FPressed, 0);
  // A plain press and release: one each, with the own deck.
  g_lhCalls.clear();
  FButton->HandleInput({0, 0, 5, 5, 1, -1, 0, -1, -1, -1, 32, 0});
  FButton->HandleInput({1, 0, 5, 5, 1, -1, 0, -1, -1, -1, 32, 0});
  // A second release without a press, and a press of button 3, leave the list as it was.
  FButton->HandleInput({1, 0, 5, 5, 1, -1, 0, -1, -1, -1, 32, 0});
  FButton->HandleInput({0, 0, 5, 5, 3, -1, 0, -1, -1, -1, 32, 0});
  EXPECT_EQ(g_lhCalls, (std::vector<std::string>{"press 0 9 2", "release 0 9 2"}));
  EXPECT_FALSE(FButton->HasCapture());
}

}  // namespace
