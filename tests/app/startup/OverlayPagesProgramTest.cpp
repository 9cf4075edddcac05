// Overlay pages in the started program: a page document with a clip from
// the clips folder plays on the video output window, read back from the X
// server.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/StartedProgramFixture.h"
#include "app/startup/HalvorsmereApp.h"
#include "platform/NativeWindow.h"
#include "support/FfmpegTool.h"
#include "support/TempFolder.h"
#include "support/X11WindowImage.h"
#include "video/OverlayPagesOutput.h"
#include "video/QVGLCanvas.h"
#include "video/QVVideoPreviewFrame.h"
#include "video/VideoWindow.h"

namespace {

using namespace std::chrono_literals;

class OverlayPagesProgramTest : public hmtest::StartedProgramFixture {};

// Whether the window's centre pixel, as the X server has it, is red.
bool CentreIsRed(unsigned long window) {
  const wxImage image = hmtest::ReadX11Window(window);
  if (!image.IsOk()) return false;
  const int rgb = hmtest::PixelAt(image, image.GetWidth() / 2, image.GetHeight() / 2);
  return rgb >= 0 && (rgb >> 16) > 200 && ((rgb >> 8) & 0xFF) < 60 && (rgb & 0xFF) < 60;
}

TEST_F(OverlayPagesProgramTest, APageClipShowsOnTheOutputWindow) {
  hmtest::TempFolder clips;
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=160x90:d=3:r=10", "-f", "lavfi",
                                 "-i", "sine=d=3", "-shortest", "-c:v", "mpeg4", "-c:a", "aac",
                                 clips / "red.mp4"}));
  hmtest::TempFolder::WriteFile(
      clips / "overlays.xml",
      "<overlay><pages><page id='1' duration='600000'><items>"
      "<item id='1' type='video' width='1' height='1' opacity='1'>"
      "<item-properties filename='red.mp4'/></item>"
      "</items></page></pages></overlay>");
  ASSERT_NE(StartApplication(), nullptr);
  QVVideoPreviewFrame* frame = GetVideoFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->GetCanvas(), nullptr);
  ASSERT_EQ(1, StartOverlayPages((clips / "overlays.xml").c_str(), clips.Path().c_str()));
  const unsigned long window = platform::X11WindowIdOf(frame->GetCanvas()->GetHandle());
  EXPECT_TRUE(RunUntil([&] { return CentreIsRed(window); }, 30s)) << "the clip covers the output";
}

}  // namespace
