// The title bar's full-screen button of the started program, there and
// back: the main window returns to the place and the size it had.
#include <gtest/gtest.h>
#include <wx/display.h>

#include <chrono>

#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/startup/HalvorsmereApp.h"
#include "skin/controls/CQVButton.h"
#include "skin/loading/QVMainWindow.h"
#include "support/AnsweringDialogGateway.h"

namespace {

using namespace std::chrono_literals;

class FullScreenProgramTest : public hmtest::StartedProgramFixture {};

TEST_F(FullScreenProgramTest, LeavingFullScreenRestoresTheFramesPlaceAndSize) {
  hmtest::AnsweringDialogGateway gateway;
  QVMainWindow* main = StartApplication();
  ASSERT_NE(main, nullptr);
  // Somewhere the user put it, away from the centre the skin chose.
  const wxPoint placed(37, 23);
  main->Move(placed);
  ASSERT_TRUE(RunToolkitUntil([&] { return main->GetPosition() == placed; }, 10s)) << main->GetPosition().x;
  const wxRect before = main->GetRect();
  ASSERT_FALSE(main->IsFullScreen());
  const wxRect display = wxDisplay(0u).GetGeometry();
  ASSERT_NE(before.GetSize(), display.GetSize()) << "the skin is smaller than the screen";

  auto* button = FindSkinControlAs<CQVButton>("maximize", -1);
  ASSERT_NE(button, nullptr);
  PressAndRelease(button);
  EXPECT_TRUE(RunToolkitUntil([&] { return main->IsFullScreen() && main->GetSize() == display.GetSize(); }, 10s))
      << main->GetSize().x << " x " << main->GetSize().y;

  PressAndRelease(button);
  EXPECT_TRUE(RunToolkitUntil([&] { return !main->IsFullScreen() && main->GetRect() == before; }, 10s))
      << main->GetRect().x << ", " << main->GetRect().y << " " << main->GetRect().width << " x "
      << main->GetRect().height;
}

}  // namespace
