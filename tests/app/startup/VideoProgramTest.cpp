// The video output in the started program: on by default, the window drawn
// and placed; its close box switches video off, which the next start keeps;
// the enable-video button then shows the window again.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/weakref.h>

#include <chrono>
#include <string>

#include "app/StartedProgramFixture.h"
#include "app/core/AppFolders.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/startup/HalvorsmereApp.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/windows/QVCustomControl.h"
#include "support/TempFolder.h"
#include "video/QVVideoPreviewFrame.h"
#include "video/QVVideoRenderLoop.h"
#include "video/VideoWindow.h"

namespace {

using namespace std::chrono_literals;

class VideoProgramTest : public hmtest::StartedProgramFixture {};

int RenderedFrames() {
  QVVideoPreviewFrame* frame = GetVideoFrame();
  return frame && frame->GetRenderLoop() ? frame->GetRenderLoop()->GetRenderedFrames() : 0;
}

TEST_F(VideoProgramTest, CloseBoxSwitchesVideoOffAcrossARestartAndTheButtonShowsItAgain) {
  ASSERT_NE(StartApplication(), nullptr);
  QVVideoPreviewFrame* frame = GetVideoFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(g_videoWindow, frame);
  EXPECT_TRUE(frame->IsShown()) << "video is on by default";
  ASSERT_NE(frame->GetCanvas(), nullptr);
  // The GUI tick places the window after five passes of the render loop,
  // then disarms the countdown.
  EXPECT_TRUE(RunUntil([] { return RenderedFrames() > 5 && g_videoPlacementCountdown.load() == -1; }, 30s));

  EXPECT_FALSE(frame->Close(false));
  ProcessEvents();
  EXPECT_FALSE(frame->IsShown());
  EXPECT_EQ(IsVideoEnabled(), 0);

  wxWeakRef<QVMainWindow> first(g_mainWindow);
  g_mainWindow->Close(true);
  ASSERT_TRUE(RunUntil(
      [&] {
        wxTheApp->ProcessIdle();
        return !first;
      },
      30s));
  EndApplication();
  EXPECT_EQ(GetVideoFrame(), nullptr) << "shutdown closed the window and joined its thread";
  const std::string settings =
      hmtest::TempFolder::ReadFile((GetSettingsFolder() + "preferences.xml").utf8_string());
  EXPECT_NE(settings.find("name=\"VideoEnabled\" value=\"0\""), std::string::npos) << settings;

  ASSERT_NE(StartApplication(), nullptr);
  frame = GetVideoFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->IsShown()) << "video stays off";
  const int idleFrames = RenderedFrames();
  QVCustomControl* enable = FindSkinControl("enable_video", -1);
  ASSERT_NE(enable, nullptr);
  PressAndRelease(enable);
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(IsVideoEnabled(), 1);
  EXPECT_TRUE(RunUntil([&] { return RenderedFrames() > idleFrames + 5; }, 30s)) << "the render loop draws again";
}

}  // namespace
