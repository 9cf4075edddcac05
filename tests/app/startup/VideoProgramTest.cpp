// The video output in the started program: on by default, the window drawn
// and placed; its close box switches video off, which the next start keeps;
// the enable-video button then shows the window again. Started with video
// off, the output is made when it is switched on: its picture shows, or a
// display without OpenGL is reported then.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/weakref.h>

#include <chrono>
#include <string>

#include "app/StartedProgramFixture.h"
#include "app/core/AppFolders.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/startup/HalvorsmereApp.h"
#include "platform/NativeWindow.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/windows/QVCustomControl.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/X11WindowImage.h"
#include "video/OverlayPagesOutput.h"
#include "video/QVGLCanvas.h"
#include "video/QVVideoPreviewFrame.h"
#include "video/QVVideoRenderLoop.h"
#include "video/VideoWindow.h"

namespace {

using namespace std::chrono_literals;

// Both tests end the program through this one path, so a restart within a test begins only after
// the previous main window is gone.
class VideoProgramTest : public hmtest::StartedProgramFixture {
 protected:
  // Closes the main window as the user does and ends the program.
  static bool CloseProgram() {
    // The weak reference turns null when the window is destroyed, which a copy of the raw pointer
    // could not show.
    wxWeakRef<QVMainWindow> main(g_mainWindow);
    g_mainWindow->Close(true);
    // wxWidgets puts off deleting a closed top-level window to idle time, so every pass runs idle
    // processing before looking at the reference.
    const bool closed = RunUntil(
        [&] {
          wxTheApp->ProcessIdle();
          return !main;
        },
        30s);
    // Runs after a timeout too, so the program is ended before the caller sees the failed result.
    EndApplication();
    return closed;
  }
};

// Counts as 0 while there is no output window or no render loop, so a test can poll it at any
// stage of the program.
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

  // Close(false) lets the window refuse to be destroyed, and the false result shows that it did.
  // The window is only hidden, which is why frame can still be used in the checks below.
  EXPECT_FALSE(frame->Close(false));
  ProcessEvents();
  EXPECT_FALSE(frame->IsShown());
  EXPECT_EQ(IsVideoEnabled(), 0);

  // The window behind frame is gone after this, so the pointer is fetched again after the second
  // start.
  ASSERT_TRUE(CloseProgram());
  EXPECT_EQ(GetVideoFrame(), nullptr) << "shutdown closed the window and joined its thread";
  // Read from the disk after the program has ended, so the check covers what the next start will
  // load and not a value still in memory.
  const std::string settings =
      hmtest::TempFolder::ReadFile((GetSettingsFolder() + "preferences.xml").utf8_string());
  EXPECT_NE(settings.find("name=\"VideoEnabled\" value=\"0\""), std::string::npos) << settings;

  ASSERT_NE(StartApplication(), nullptr);
  frame = GetVideoFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->IsShown()) << "video stays off";
  // The count need not be 0 while the window is hidden, so it serves as the baseline: from 3, the
  // wait below ends at 9 or more.
  const int idleFrames = RenderedFrames();
  QVCustomControl* enable = FindSkinControl("enable_video", -1);
  ASSERT_NE(enable, nullptr);
  PressAndRelease(enable);
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(IsVideoEnabled(), 1);
  EXPECT_TRUE(RunUntil([&] { return RenderedFrames() > idleFrames + 5; }, 30s)) << "the render loop draws again";
}

TEST_F(VideoProgramTest, StartedWithVideoOffTheOutputIsMadeWhenSwitchedOn) {
  // Saving a PNG needs its handler, and the picture is written before the program starts. wxImage
  // takes ownership of the handler, and the lookup avoids adding a second one.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  hmtest::TempFolder pages;
  wxImage picture(16, 16);
  picture.SetRGB(wxRect(0, 0, 16, 16), 240, 0, 0);
  ASSERT_TRUE(picture.SaveFile(pages / "red.png", wxBITMAP_TYPE_PNG));
  // A red picture over the middle of the output.
  hmtest::TempFolder::WriteFile(
      pages / "overlays.xml",
      "<overlay><pages><page id='1' duration='600000'><items>"
      "<item id='1' type='image' left='0.5' top='0.5' width='0.5' height='0.5' opacity='1'>"
      "<item-properties filename='red.png'/></item>"
      "</items></page></pages></overlay>");
  for (const bool withOpenGL : {true, false}) {
    SCOPED_TRACE(withOpenGL ? "OpenGL" : "display without OpenGL");
    // Written anew in each round, because the button press of the first round switches video on
    // and that setting would carry over to the second start.
    hmtest::TempFolder::WriteFile(FHome / "Documents/Vorlentix7/Settings/preferences.xml",
                                  "<preferences version=\"100\">\n"
                                  "\t<pref name=\"VideoEnabled\" value=\"0\" type=\"1\" />\n"
                                  "</preferences>\n");
    // Replaced before the start, so the answer is already in place when the button asks for the
    // output.
    if (!withOpenGL) QVVideoPreviewFrame::SetDisplayCheck([] { return false; });
    // Made anew in each round and before the start, so messages of the first round cannot satisfy
    // or break the checks of the second.
    hmtest::LogCapture log;
    ASSERT_NE(StartApplication(), nullptr);
    QVVideoPreviewFrame* frame = GetVideoFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->IsShown());
    EXPECT_EQ(frame->GetCanvas(), nullptr) << "no OpenGL asked for while video is off";
    EXPECT_EQ(frame->GetRenderLoop(), nullptr);
    // With nothing logged about OpenGL up to here, the error expected in the second round must
    // come from switching video on.
    EXPECT_FALSE(log.Contains("OpenGL"));

    QVCustomControl* enable = FindSkinControl("enable_video", -1);
    ASSERT_NE(enable, nullptr);
    PressAndRelease(enable);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(IsVideoEnabled(), 1);
    ASSERT_NE(frame->GetRenderLoop(), nullptr);
    if (withOpenGL) {
      ASSERT_NE(frame->GetCanvas(), nullptr);
      ASSERT_EQ(1, StartOverlayPages((pages / "overlays.xml").c_str(), pages.Path().c_str()));
      const unsigned long window = platform::X11WindowIdOf(frame->GetCanvas()->GetHandle());
      EXPECT_TRUE(RunToolkitUntil(
          [&] {
            // A fresh copy is read on each pass. An unreadable window, or one less than 100 pixels
            // wide, counts as not ready yet and the wait goes on.
            const wxImage shot = hmtest::ReadX11Window(window);
            if (!shot.IsOk() || shot.GetWidth() < 100) return false;
            const int x = shot.GetWidth() / 2, y = shot.GetHeight() / 2;
            // The picture was filled with 240, 0, 0, so the limits leave room for small colour
            // changes on the way to the screen, yet a black or white centre fails.
            return shot.GetRed(x, y) > 200 && shot.GetGreen(x, y) < 60 && shot.GetBlue(x, y) < 60;
          },
          30s))
          << "the output shows its picture";
      StopOverlayPages();
      EXPECT_FALSE(log.Contains("OpenGL visual"));
    } else {
      EXPECT_EQ(frame->GetCanvas(), nullptr);
      EXPECT_TRUE(log.Contains("error: video output: the display offers no OpenGL visual"));
    }
    // Ending the program here lets the next round start it again with its own settings file.
    ASSERT_TRUE(CloseProgram());
    QVVideoPreviewFrame::SetDisplayCheck(nullptr);
  }
}

}  // namespace
