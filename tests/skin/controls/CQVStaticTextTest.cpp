#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <string>
#include <vector>

#include "common/QVAttributeBag.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/controls/LabelScroller.h"
#include "skin/windows/QVDialogWindow.h"
#include "support/WxTestApp.h"

namespace {

constexpr int kWidth = 100;

// Offsets after each step until the scroll stands still, and the steps that
// were pauses.
struct Trace {
  std::vector<int> offsets;
  int pausedSteps = 0;
};

Trace RunToRest(LabelScroller& scroller, int maxSteps = 1000) {
  Trace trace;
  for (int i = 0; i < maxSteps && scroller.FActive; ++i) {
    const bool pausing = scroller.FPauseCounter != -1;
    EXPECT_EQ(scroller.Step(kWidth), 1);
    if (pausing) ++trace.pausedSteps;
    trace.offsets.push_back(scroller.FOffset);
  }
  return trace;
}

// What a text 10 pixels wider than the label does: 30 steps of pause, 11
// left, 30 of pause, 11 right, pause, and once more.
std::vector<int> ExpectedTenPixelsWider() {
  std::vector<int> offsets;
  for (int sweep = 0; sweep < 2; ++sweep) {
    offsets.insert(offsets.end(), 30, 0);
    for (int o = -1; o >= -11; --o) offsets.push_back(o);
    offsets.insert(offsets.end(), 30, -11);
    for (int o = -10; o <= 0; ++o) offsets.push_back(o);
  }
  return offsets;
}

TEST(LabelScroller, WideTextSweepsTwiceWithPausesThenStandsStill) {
  LabelScroller scroller;
  scroller.SetConfiguredAlignment(kAlignRight);
  scroller.SetEnabled(1);
  scroller.NewText(kWidth + 10, 14, kWidth);
  EXPECT_EQ(scroller.FActive, 1);
  EXPECT_EQ(scroller.FAlignment, kAlignLeft);  // drawn left-aligned while it scrolls
  const Trace trace = RunToRest(scroller);
  EXPECT_EQ(trace.offsets, ExpectedTenPixelsWider());
  EXPECT_EQ(trace.pausedSteps, 30 * 4);  // none after the second return
  EXPECT_EQ(scroller.FActive, 0);
  EXPECT_EQ(scroller.FSweeps, 2);
  EXPECT_EQ(scroller.FPauseCounter, -1);
  // Standing still: a step changes nothing.
  EXPECT_EQ(scroller.Step(kWidth), 0);
  EXPECT_EQ(scroller.FOffset, 0);
  // Drawn at the offset, centred vertically while scrolling is enabled.
  int x = 0, y = 0;
  ASSERT_EQ(scroller.TextPosition(kWidth, 20, kWidth + 10, 14, &x, &y), 1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 3);
  // A short text: the configured right alignment is back.
  scroller.NewText(40, 14, kWidth);
  EXPECT_EQ(scroller.FActive, 0);
  EXPECT_EQ(scroller.FAlignment, kAlignRight);
  scroller.TextPosition(kWidth, 20, 40, 14, &x, &y);
  EXPECT_EQ(x, 60);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(scroller.Step(kWidth), 0);
}

TEST(LabelScroller, AlignmentTableAndDisabledScrolling) {
  struct Case {
    int alignment;
    int enabled;
    int x, y;
    int drawn;
  };
  // Text 30 x 10 on 100 x 20, offset 0.
  const Case cases[] = {
      {kAlignLeft, 0, 0, 0, 1},  {kAlignLeft, 1, 0, 5, 1},   {kAlignCentre, 0, 35, 5, 1},
      {kAlignRight, 0, 70, 0, 1}, {kAlignRight, 1, 70, 0, 1}, {7, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.alignment << " " << c.enabled);
    LabelScroller scroller;
    scroller.SetConfiguredAlignment(c.alignment);
    scroller.SetEnabled(c.enabled);
    scroller.NewText(30, 10, kWidth);
    int x = 0, y = 0;
    ASSERT_EQ(scroller.TextPosition(kWidth, 20, 30, 10, &x, &y), c.drawn);
    if (!c.drawn) continue;
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  // Not enabled: a wide text stays put.
  LabelScroller still;
  still.NewText(500, 10, kWidth);
  EXPECT_EQ(still.FActive, 0);
  EXPECT_EQ(still.FDirection, 0);
  EXPECT_EQ(still.Step(kWidth), 0);
}

TEST(LabelScroller, DisableStopsAtTheStartAndRestartNeedsTextOrPress) {
  LabelScroller scroller;
  scroller.SetEnabled(1);
  scroller.NewText(kWidth + 10, 14, kWidth);
  for (int i = 0; i < 35; ++i) scroller.Step(kWidth);
  EXPECT_EQ(scroller.FOffset, -5);
  scroller.SetEnabled(0);
  EXPECT_EQ(scroller.FOffset, 0);
  EXPECT_EQ(scroller.FActive, 0);
  EXPECT_EQ(scroller.FDirection, 0);
  EXPECT_EQ(scroller.FPauseCounter, 0);
  // Enabling again does not move the text by itself.
  scroller.SetEnabled(1);
  EXPECT_EQ(scroller.Step(kWidth), 0);
  EXPECT_EQ(scroller.FOffset, 0);
  // A press starts it at once, without the first pause.
  scroller.Restart(kWidth + 10, kWidth);
  EXPECT_EQ(scroller.FActive, 1);
  scroller.Step(kWidth);
  EXPECT_EQ(scroller.FOffset, -1);
  // A press while it moves changes nothing.
  scroller.Restart(kWidth + 10, kWidth);
  EXPECT_EQ(scroller.FOffset, -1);
  // A press on a text that fits does not start it.
  LabelScroller fits;
  fits.SetEnabled(1);
  fits.Restart(50, kWidth);
  EXPECT_EQ(fits.FActive, 0);
}

std::vector<std::string> g_textCalls;
void OnTextPress(int v, int u, int d) { g_textCalls.push_back("press " + std::to_string(v) + " " + std::to_string(u) + " " + std::to_string(d)); }
void OnTextRelease(int v, int u, int d) { g_textCalls.push_back("release " + std::to_string(v) + " " + std::to_string(u) + " " + std::to_string(d)); }
void OnRightPress(int v, int, int) { g_textCalls.push_back("rpress " + std::to_string(v)); }

class CQVStaticTextTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    hmtest::WxAppTest::SetUp();
    FWindow = new QVDialogWindow(nullptr, "labels", 0, 0, 200, 100);
    FLabel = new CQVStaticText(FWindow, 30, 2);
    FLabel->SetUserData(4);
    g_textCalls.clear();
  }
  void TearDown() override {
    delete FWindow;
    ProcessEvents();
  }
  void Load(const char* align, int border) {
    QVAttributeBag bag;
    bag.Add("width", "60");
    bag.Add("height", "20");
    bag.Add("backcolor", "#203040");
    bag.Add("fontcolor", "#FFFFFF");
    bag.Add("fontalign", align);
    bag.Add("fontsize", "4");
    if (border) bag.Add("bordervisible", "TRUE");
    FLabel->LoadFromXml(&bag);
  }
  wxImage Picture() {
    wxBitmap target(60, 20, 24);
    wxMemoryDC dc(target);
    FLabel->PaintInto(dc, 60, 20);
    dc.SelectObject(wxNullBitmap);
    return target.ConvertToImage();
  }
  static bool Red(const wxImage& image, int x, int y) {
    return image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60;
  }

  QVDialogWindow* FWindow = nullptr;
  CQVStaticText* FLabel = nullptr;
};

TEST_F(CQVStaticTextTest, TextScrollsInTheLoadedFontAndKeepsItsAlignment) {
  FLabel->SetScrollEnabled(1);
  const std::string wide(40, 'W');
  FLabel->SetText(wide.c_str());
  EXPECT_EQ(FLabel->GetScroller().FActive, 0);  // nothing to measure with before a load
  Load("right", 0);
  EXPECT_TRUE(FLabel->IsShown());
  EXPECT_EQ(FLabel->GetText(), wide);
  // The load measured the text again: wider than 60, so it scrolls from the left.
  EXPECT_GT(FLabel->GetScroller().FTextWidth, 60);
  EXPECT_EQ(FLabel->GetScroller().FActive, 1);
  EXPECT_EQ(FLabel->GetScroller().FAlignment, kAlignLeft);
  for (int i = 0; i < 32; ++i) FLabel->ScrollStep();
  EXPECT_EQ(FLabel->GetScroller().FOffset, -2);
  FLabel->SetText("1");
  EXPECT_EQ(FLabel->GetScroller().FActive, 0);
  EXPECT_EQ(FLabel->GetScroller().FAlignment, kAlignRight);
  EXPECT_EQ(FLabel->GetScroller().FOffset, 0);
  // Right-aligned white text: its pixels sit in the right part only.
  const wxImage image = Picture();
  int leftmostWhite = 60;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x)
      if (image.GetRed(x, y) > 200 && image.GetGreen(x, y) > 200 && x < leftmostWhite) leftmostWhite = x;
  EXPECT_GT(leftmostWhite, 40);
  EXPECT_LT(leftmostWhite, 60);
  EXPECT_EQ(image.GetRed(1, 1), 0x20);
  EXPECT_EQ(image.GetBlue(1, 1), 0x40);
}

TEST_F(CQVStaticTextTest, BorderPressAndRelease) {
  Load("center", 1);
  wxImage image = Picture();
  EXPECT_TRUE(Red(image, 0, 0));
  EXPECT_TRUE(Red(image, 30, 19));
  EXPECT_TRUE(Red(image, 59, 10));
  EXPECT_FALSE(Red(image, 30, 10));

  FLabel->FPressCallback = OnTextPress;
  FLabel->FReleaseCallback = OnTextRelease;
  FLabel->FRightPressCallback = OnRightPress;
  // A release without a press is reported; value -1 and the event's deck.
  FLabel->HandleInput({1, 0, 1, 1, 1, -1, 0, -1, -1, -1, 32, 3});
  FLabel->HandleInput({0, 0, 1, 1, 1, -1, 0, -1, -1, -1, 32, 1});
  FLabel->HandleInput({0, 0, 1, 1, 3, -1, 0, -1, -1, -1, 32, 1});
  FLabel->HandleInput({0, 0, 1, 1, 2, -1, 0, -1, -1, -1, 32, 1});
  FLabel->HandleInput({3, 0, 1, 1, 0, -1, 0, -1, -1, -1, 32, 1});
  EXPECT_EQ(g_textCalls, (std::vector<std::string>{"release -1 4 3", "press -1 4 1", "rpress -1"}));

  // A press on an enabled label standing still starts the scroll at once.
  FLabel->SetScrollEnabled(1);
  const std::string wide(40, 'W');
  FLabel->SetText(wide.c_str());
  FLabel->SetScrollEnabled(0);
  FLabel->SetScrollEnabled(1);
  EXPECT_EQ(FLabel->GetScroller().FActive, 0);
  FLabel->HandleInput({0, 0, 1, 1, 1, -1, 0, -1, -1, -1, 32, 1});
  EXPECT_EQ(FLabel->GetScroller().FActive, 1);
  FLabel->ScrollStep();
  EXPECT_EQ(FLabel->GetScroller().FOffset, -1);
}

}  // namespace
