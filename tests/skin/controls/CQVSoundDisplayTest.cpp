#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "skin/controls/CQVSoundDisplay.h"
#include "SkinPictureFixture.h"

namespace {

// Every callback of the display, as (slot, word 1 .. word 6).
std::vector<std::array<int, 7>> g_displayCalls;
void DisplayPress(int v, int u, int d) { g_displayCalls.push_back({1, v, u, d, 0, 0, 0}); }
void DisplayRelease(int v, int u, int d) { g_displayCalls.push_back({2, v, u, d, 0, 0, 0}); }
void Zoom(int v, int u, int d) { g_displayCalls.push_back({3, v, u, d, 0, 0, 0}); }
void Move(int a, int b, int c, int d, int e, int f) { g_displayCalls.push_back({4, a, b, c, d, e, f}); }
void Midi(int a, int b, int c, int d, int e, int f) { g_displayCalls.push_back({5, a, b, c, d, e, f}); }

QVInputEvent DisplayMouse(int kind, int x, int y, int button, int deck = 3) {
  return QVInputEvent{kind, 0, x, y, button, -1, 0, -1, -1, -1, 32, deck};
}

class CQVSoundDisplayTest : public hmtest::SkinPictureTest {
 protected:
  CQVSoundDisplay* Make(QVAttributeBag& bag, int deck = 1) {
    auto* display = new CQVSoundDisplay(FWindow, 12, deck);
    display->SetUserData(7);
    display->OnPressCallback = DisplayPress;
    display->OnReleaseCallback = DisplayRelease;
    display->OnZoomCallback = Zoom;
    display->OnMouseMoveCallback = Move;
    display->OnMidiControlCallback = Midi;
    display->LoadFromXml(&bag);
    g_displayCalls.clear();
    return display;
  }
};

TEST_F(CQVSoundDisplayTest, ZoomBoxesAndScratchFromInputEvents) {
  QVAttributeBag bag = PlacedBag(100, 40);
  CQVSoundDisplay* display = Make(bag);
  using Call = std::array<int, 7>;
  struct Step {
    QVInputEvent event;
    std::vector<Call> calls;
    int pressState;
  };
  // Boxes: minus (72, 27)-(81, 36), plus (85, 27)-(94, 36), edges included.
  const std::vector<Step> steps = {
      {DisplayMouse(0, 72, 27, 1), {{3, 1, 7, 3}}, 1},
      {DisplayMouse(1, 72, 27, 1), {}, 0},  // a box release calls nothing
      {DisplayMouse(0, 94, 36, 1), {{3, 2, 7, 3}}, 2},
      {DisplayMouse(1, 0, 0, 1), {}, 0},
      {DisplayMouse(0, 82, 30, 1), {{1, 0, 7, 3}}, 0},  // between the boxes: a scratch
      {DisplayMouse(1, 82, 30, 1), {{2, 0, 7, 3}}, 0},
      {DisplayMouse(0, 95, 30, 1), {{1, 0, 7, 3}}, 0},
      {DisplayMouse(1, 95, 30, 1), {{2, 0, 7, 3}}, 0},
      {DisplayMouse(0, 10, 10, 3), {{3, 5, 7, 3}}, 5},
      {DisplayMouse(1, 10, 10, 3), {{3, 6, 7, 3}}, 0},
      {DisplayMouse(0, 10, 10, 3), {{3, 5, 7, 3}}, 5},
      {DisplayMouse(4, 10, 10, 0), {{3, 6, 7, 3}}, 0},  // leaving ends a right press
      {DisplayMouse(4, 10, 10, 0), {}, 0},
      {DisplayMouse(5, 12, 13, 1), {{4, 0, 12, 13, 1, 7, 1}}, 0},  // the control's deck
      {QVInputEvent{10, 0xB0, 4, -1, -100, -1, 99, 0, 7, 64, 32, 2}, {{5, 64, 4, 99, -100, 7, 1}}, 0},
      {QVInputEvent{10, 0xB0, 4, -1, 0, -1, 98, 0, 7, 70, 32, 2}, {{5, 70, 4, 98, 64, 7, 1}}, 0},
      {QVInputEvent{10, 0x90, 4, -1, 0, -1, 98, 0, 7, 70, 32, 2}, {}, 0},  // not a control change
  };
  int index = 0;
  for (const Step& step : steps) {
    g_displayCalls.clear();
    display->HandleInput(step.event);
    EXPECT_EQ(g_displayCalls, step.calls) << "step " << index;
    EXPECT_EQ(display->FPressState, step.pressState) << "step " << index;
    ++index;
  }

  // Capture lost: after a box press it only clears the state; otherwise it
  // ends the scratch.
  wxMouseCaptureLostEvent lost;
  display->HandleInput(DisplayMouse(0, 72, 27, 1));
  g_displayCalls.clear();
  display->OnCaptureLost(lost);
  EXPECT_TRUE(g_displayCalls.empty());
  display->OnCaptureLost(lost);
  EXPECT_EQ(g_displayCalls, (std::vector<Call>{{2, 0, 7, 1}}));
  if (display->HasCapture()) display->ReleaseMouse();  // the loss above was simulated

  // Without zoom boxes every left press scratches; right presses do nothing.
  QVAttributeBag hidden = PlacedBag(100, 40);
  hidden.SetBool("dontshowzoombuttons", 1);
  CQVSoundDisplay* plain = Make(hidden);
  plain->HandleInput(DisplayMouse(0, 75, 30, 1));
  plain->HandleInput(DisplayMouse(1, 75, 30, 1));
  plain->HandleInput(DisplayMouse(0, 75, 30, 3));
  plain->HandleInput(DisplayMouse(1, 75, 30, 3));
  EXPECT_EQ(g_displayCalls, (std::vector<Call>{{1, 0, 7, 3}, {2, 0, 7, 3}}));
  // A vertical display reports its flag with a press.
  QVAttributeBag tall = PlacedBag(40, 100);
  tall.SetBool("dontshowzoombuttons", 1);
  CQVSoundDisplay* vertical = Make(tall);
  vertical->HandleInput(DisplayMouse(0, 5, 5, 1));
  vertical->HandleInput(DisplayMouse(1, 5, 5, 1));
  EXPECT_EQ(g_displayCalls, (std::vector<Call>{{1, 1, 7, 3}, {2, 0, 7, 3}}));
  EXPECT_EQ(vertical->GetView().cursorColumn, 33);  // no cursorpos: a third of the length
}

TEST_F(CQVSoundDisplayTest, PaintsOverTheSkinPictureWithBeatBar) {
  wxImage picture(200, 100);
  Fill(picture, 0, 0, 200, 100, 0, 0, 0);
  Fill(picture, 0, 0, 100, 40, 0, 0, 120);  // the display's background
  LoadPicture(picture);
  QVAttributeBag bag = PlacedBag(100, 40);
  bag.SetString("datacolor", "#FFFFFF");
  bag.SetString("cursorcolor", "#00FF00");
  bag.SetString("fontcolor", "#FF0000");
  bag.SetBool("beatdiffvisible", 1);
  bag.SetInt("beatdiffx", 10);
  bag.SetInt("beatdiffy", 2);
  bag.SetBool("dontshowcursor", 1);
  bag.SetBool("dontshowzoombuttons", 1);
  bag.SetInt("cursorpos", 1);
  CQVSoundDisplay* display = Make(bag);
  std::vector<float> stripes(3000, 0.5f);

  // Green fill of the bar's inner rows 3..5, from its centre at x = 30.
  const struct {
    float difference;
    int from, to;  // green columns, to exclusive
  } cases[] = {{0.25f, 30, 40}, {0.7f, 30, 50}, {-0.25f, 20, 30}, {0.0f, 0, 0}};
  for (const auto& c : cases) {
    display->SetBeatInfo(c.difference, 0.5f, 441000, 1000, 22050, 2);
    display->SetDeckState(stripes.data(), 1, 1500, 3000, 1.0, 0, 0, 0, 0, 0);
    const wxImage image = Painted(*display);
    std::vector<int> green;
    for (int x = 0; x < 100; ++x)
      if (IsColour(image, x, 4, 0, 255, 0)) green.push_back(x);
    std::vector<int> want;
    for (int x = c.from; x < c.to; ++x) want.push_back(x);
    EXPECT_EQ(green, want) << c.difference;
    // The white outline, 40 x 5 at (10, 2), and the picture around it.
    EXPECT_TRUE(IsColour(image, 10, 4, 255, 255, 255));
    EXPECT_TRUE(IsColour(image, 49, 2, 255, 255, 255));
    EXPECT_TRUE(IsColour(image, 60, 4, 0, 0, 120));
    // The waveform's middle rows in the data colour.
    EXPECT_TRUE(IsColour(image, 70, 20, 255, 255, 255, 40));
  }
  EXPECT_EQ(display->GetView().stripes, nullptr);  // not kept past the call
  // A redraw between deck states (focus, learn mode) shows the last picture.
  stripes.assign(stripes.size(), 0.0f);
  display->RedrawNow();
  EXPECT_TRUE(IsColour(Painted(*display), 70, 20, 255, 255, 255, 40));

  // The beat counter: the highlighted number (beat 2, "3" at x = 34) in the
  // cursor colour moves to height - 12 without a text line.
  auto greenRows = [&](const wxImage& image) {
    std::pair<int, int> rows{-1, -1};
    for (int y = 6; y < 40; ++y)
      for (int x = 30; x < 46; ++x)
        if (image.GetGreen(x, y) > 150 && image.GetRed(x, y) < 100) {
          if (rows.first < 0) rows.first = y;
          rows.second = y;
        }
    return rows;
  };
  display->SetText("Title");
  display->SetDeckState(nullptr, 0, 0, 0, 1.0, 0, 0, 0, 0, 0);
  const auto withText = greenRows(Painted(*display));
  EXPECT_GE(withText.first, 40 - 28);
  EXPECT_LT(withText.second, 40 - 12 + 2);
  display->SetText("");
  display->SetDeckState(nullptr, 0, 0, 0, 1.0, 0, 0, 0, 0, 0);
  const auto without = greenRows(Painted(*display));
  EXPECT_GE(without.first, 40 - 12);
  EXPECT_EQ(without.first - withText.first, 16);
}

}  // namespace
