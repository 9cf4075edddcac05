#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "skin/controls/CSpecialBeatPos.h"
#include "skin/controls/CSpecialWheel.h"
#include "SkinPictureFixture.h"

namespace {

std::vector<std::array<int, 4>> g_wheelCalls;  // (slot, value, user data, deck)
void WheelPress(int v, int u, int d) { g_wheelCalls.push_back({1, v, u, d}); }
void WheelRelease(int v, int u, int d) { g_wheelCalls.push_back({2, v, u, d}); }
void WheelTurn(int frames, int, int, int, int u, int d) { g_wheelCalls.push_back({3, frames, u, d}); }

QVInputEvent WheelMouse(int kind, int x, int y, int button) {
  return QVInputEvent{kind, 0, x, y, button, -1, 0, -1, -1, -1, 32, 2};
}

class CSpecialWheelTest : public hmtest::SkinPictureTest {
 protected:
  // Picture: background of the wheel blue at (0, 0); platter at (50, 0),
  // transparent but for a red bar at the top centre.
  CSpecialWheel* Make() {
    wxImage picture(100, 40);
    picture.InitAlpha();
    Fill(picture, 0, 0, 100, 40, 0, 0, 0, 0);
    Fill(picture, 0, 0, 40, 40, 0, 0, 200, 255);
    Fill(picture, 68, 2, 4, 10, 255, 0, 0, 255);
    LoadPicture(picture);
    QVAttributeBag bag;
    bag.SetInt("size", 40);  // gives width and height
    bag.SetInt("posx", 0);
    bag.SetInt("posy", 0);
    bag.SetInt("transparentwheelx", 50);
    auto* wheel = new CSpecialWheel(FWindow, 300, 2);
    wheel->SetUserData(9);
    wheel->OnPressCallback = WheelPress;
    wheel->OnReleaseCallback = WheelRelease;
    wheel->OnAltPressCallback = WheelTurn;
    wheel->LoadFromXml(&bag);
    g_wheelCalls.clear();
    return wheel;
  }
};

TEST_F(CSpecialWheelTest, PlatterTurnsWithThePlayPosition) {
  CSpecialWheel* wheel = Make();
  ASSERT_EQ(wheel->FWidth, 40);
  ASSERT_EQ(wheel->FHeight, 40);
  const struct {
    double seconds;
    int speed;
    double angle;  // modulo 360
  } cases[] = {{0.0, 33, 0.0}, {0.45, 33, 90.0}, {0.9, 33, 180.0}, {1.8, 33, 0.0},
               {2.25, 33, 90.0}, {1.0, 45, 270.0}};
  for (const auto& c : cases) {
    wheel->SetPlayPosition(c.seconds, c.speed);
    const double off = std::fmod(std::fabs(wheel->FAngle - c.angle), 360.0);
    EXPECT_LT(std::min(off, 360.0 - off), 1e-6) << c.seconds << " gives " << wheel->FAngle;
    EXPECT_GE(wheel->FAngle, 0.0);
    EXPECT_LE(wheel->FAngle, 360.0 + 1e-9);
  }

  // At 0 s the bar stands at the top; half a turn later at the bottom. The
  // platter's transparent parts show the background, not black.
  wheel->SetPlayPosition(0.0, 33);
  wxImage image = Painted(*wheel);
  EXPECT_TRUE(IsColour(image, 19, 6, 255, 0, 0));
  EXPECT_TRUE(IsColour(image, 19, 33, 0, 0, 200));
  EXPECT_TRUE(IsColour(image, 2, 2, 0, 0, 200));
  wheel->SetPlayPosition(0.9, 33);
  image = Painted(*wheel);
  EXPECT_TRUE(IsColour(image, 20, 33, 255, 0, 0));
  EXPECT_TRUE(IsColour(image, 20, 6, 0, 0, 200));
  wheel->SetPlayPosition(1.8, 33);
  EXPECT_TRUE(IsColour(Painted(*wheel), 19, 6, 255, 0, 0));
}

TEST_F(CSpecialWheelTest, HandTurnsBecomeFrames) {
  CSpecialWheel* wheel = Make();
  EXPECT_EQ(wheel->FramesForTurn(10.0), 2205);
  EXPECT_EQ(wheel->FramesForTurn(-10.0), -2205);
  // Points far out on rays 5 degrees either side of the top and of the right
  // (around the centre (20, 20)), so pixel rounding costs no frame.
  const int r = 100000;
  const int s = static_cast<int>(std::lrint(r * std::sin(5.0 * M_PI / 180.0)));
  const int c = static_cast<int>(std::lrint(r * std::cos(5.0 * M_PI / 180.0)));
  const struct {
    int x0, y0, x1, y1;
    int frames;
  } cases[] = {
      {20 - s, 20 - c, 20 + s, 20 - c, 2205},   // clockwise over the top
      {20 + s, 20 - c, 20 - s, 20 - c, -2205},  // back again
      {20 + c, 20 - s, 20 + c, 20 + s, 2205},   // clockwise across 0/360
      {20 + c, 20 + s, 20 + c, 20 - s, -2205},
  };
  for (const auto& t : cases) {
    g_wheelCalls.clear();
    wheel->HandleInput(WheelMouse(0, t.x0, t.y0, 1));
    wheel->HandleInput(WheelMouse(5, t.x1, t.y1, 1));
    wheel->HandleInput(WheelMouse(1, t.x1, t.y1, 1));
    EXPECT_EQ(g_wheelCalls, (std::vector<std::array<int, 4>>{
                                {1, 0, 9, 2}, {3, t.frames, 9, 2}, {2, 0, 9, 2}}))
        << t.x0 << "," << t.y0;
  }
  // Moves without a press report nothing.
  g_wheelCalls.clear();
  wheel->HandleInput(WheelMouse(5, 3, 3, 0));
  EXPECT_TRUE(g_wheelCalls.empty());
}

TEST_F(CSpecialWheelTest, CaptureLossEndsTheScratchOnce) {
  CSpecialWheel* wheel = Make();
  wxMouseCaptureLostEvent lost;
  wheel->HandleInput(WheelMouse(0, 30, 5, 1));
  wheel->OnCaptureLost(lost);
  wheel->HandleInput(WheelMouse(5, 35, 10, 1));  // no longer pressed
  wheel->HandleInput(WheelMouse(1, 35, 10, 1));
  wheel->OnCaptureLost(lost);
  EXPECT_EQ(g_wheelCalls, (std::vector<std::array<int, 4>>{{1, 0, 9, 2}, {2, 0, 9, 2}}));
  EXPECT_EQ(wheel->FPressed, 0);
  if (wheel->HasCapture()) wheel->ReleaseMouse();  // the loss above was simulated
}

using CountingBeatPos = hmtest::Counting<CSpecialBeatPos>;

class CSpecialBeatPosTest : public hmtest::SkinPictureTest {};

TEST_F(CSpecialBeatPosTest, LightsTheElementOfTheBeat) {
  // Row off (grey) at (0, 0), row on (yellow) at (50, 0), 4 elements of 10
  // after an offset of 2.
  wxImage picture(100, 100);
  Fill(picture, 0, 0, 100, 100, 60, 60, 60);
  Fill(picture, 50, 0, 50, 100, 255, 255, 0);
  LoadPicture(picture);
  auto load = [&](int w, int h) {
    QVAttributeBag bag = PlacedBag(w, h);
    bag.SetInt("onx", 50);
    bag.SetInt("ony", 0);
    bag.SetInt("elementwidth", 10);
    bag.SetInt("firstelementoffset", 2);
    auto* beat = new CountingBeatPos(FWindow, 400, 0);
    beat->LoadFromXml(&bag);
    return beat;
  };
  auto lit = [](const wxImage& image, bool alongX) {
    std::vector<int> on;
    const int n = alongX ? image.GetWidth() : image.GetHeight();
    for (int k = 0; k < n; ++k) {
      const int x = alongX ? k : 2;
      const int y = alongX ? 2 : k;
      if (image.GetBlue(x, y) < 30) on.push_back(k);
    }
    return on;
  };
  CountingBeatPos* row = load(44, 6);
  const struct {
    int beat;
    int from;  // first lit pixel, -1 none
  } cases[] = {{0, 2}, {3, 32}, {-1, -1}, {2, 22}, {4, -1}};
  for (const auto& c : cases) {
    row->SetBeatPosition(c.beat);
    std::vector<int> want;
    for (int k = c.from; c.from >= 0 && k < c.from + 10; ++k) want.push_back(k);
    EXPECT_EQ(lit(Painted(*row), true), want) << c.beat;
  }
  const int draws = row->FDraws;
  row->SetBeatPosition(4);
  EXPECT_EQ(row->FDraws, draws);

  // Higher than wide: the elements go downwards.
  CountingBeatPos* column = load(6, 44);
  column->SetBeatPosition(1);
  std::vector<int> want;
  for (int k = 12; k < 22; ++k) want.push_back(k);
  EXPECT_EQ(lit(Painted(*column), false), want);
}

}  // namespace
