// The started program with the setting UseOpenGL 0: the output window draws
// through the Direct3D engine, a video dropped on deck A shows in it, deck
// A's effect selector runs the effect's Direct3D program, and a paused
// picture outlives the device resets that resizing the preview makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "DeckVideoDrop.h"
#include "app/StartedProgramFixture.h"
#include "app/handlers/MixerHandlers.h"
#include "app/startup/HalvorsmereApp.h"
#include "platform/NativeWindow.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/X11WindowImage.h"
#include "video/QVD3D9Canvas.h"
#include "video/QVTexture.h"
#include "video/QVVideoPreviewControl_GL.h"
#include "video/QVVideoPreviewFrame.h"
#include "video/QVVideoRenderLoop.h"
#include "video/VideoProgramSelection.h"
#include "video/VideoPrograms.h"
#include "video/VideoWindow.h"

namespace {

using namespace std::chrono_literals;

class VideoDirect3DProgramTest : public hmtest::StartedProgramFixture {
 protected:
  void SetUp() override {
    StartedProgramFixture::SetUp();
    SetVideoFrameDrawer(&FComposer);
  }
  void TearDown() override {
    StartedProgramFixture::TearDown();
    SetVideoFrameDrawer(nullptr);
    ResetVideoProgramSelection();
  }
  hmtest::CentreComposer FComposer;
};

TEST_F(VideoDirect3DProgramTest, TheOutputRunsOnTheDirect3DEngineWithUseOpenGLOff) {
  const std::string video = FMusic / "bars.mp4";
  ASSERT_TRUE(hmtest::MakeBarsVideo(video));
  hmtest::TempFolder::WriteFile(FHome / "Documents/Vorlentix7/Settings/preferences.xml",
                                "<preferences version=\"100\">\n"
                                "\t<pref name=\"UseOpenGL\" value=\"0\" type=\"1\" />\n"
                                "</preferences>\n");
  ASSERT_NE(StartApplication(), nullptr);
  QVVideoPreviewFrame* frame = GetVideoFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(dynamic_cast<QVD3D9Canvas*>(frame->GetCanvas()), nullptr);
  // Until a picture comes the output is plain black, composed once.
  ASSERT_TRUE(RunUntil([&] { return FComposer.FFrames.load() > 0 && frame->GetRenderLoop()->GetRenderedFrames() > 2; },
                       30s))
      << "no frame drawn";
  SetVideoCrossfader(0.0f);

  hmtest::DropFileOnDeck(0, video);

  EXPECT_TRUE(RunUntil([&] { return hmtest::IsBarsGreen(FComposer.FOutput.load()); }, 60s))
      << "output centre " << std::hex << FComposer.FOutput.load();

  FVideoFXOnChange(kVideoEffectInvert, 0, 0);
  EXPECT_TRUE(RunUntil([&] { return hmtest::IsMagenta(FComposer.FOutput.load()); }, 30s))
      << "output centre " << std::hex << FComposer.FOutput.load();
}

// Every resize of the preview resets the device, which takes the storage
// of every texture; a paused deck's picture never changes, yet it is
// uploaded again and stays on the output and the preview.
TEST_F(VideoDirect3DProgramTest, APausedPictureStaysThroughDeviceResets) {
  const std::string video = FMusic / "bars.mp4";
  ASSERT_TRUE(hmtest::MakeBarsVideo(video));
  hmtest::InstallPreviewSkin(FHome, "\t<pref name=\"UseOpenGL\" value=\"0\" type=\"1\" />\n");
  ASSERT_NE(StartApplication(), nullptr);
  QVVideoPreviewFrame* frame = GetVideoFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(dynamic_cast<QVD3D9Canvas*>(frame->GetCanvas()), nullptr);
  QVVideoPreviewControl_GL* preview = frame->GetPreviewGL();
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(GetVideoPreviewPlacement().placed, 1) << "the test skin places the preview";
  SetVideoCrossfader(0.0f);
  hmtest::DropFileOnDeck(0, video);  // loaded, not playing
  ASSERT_TRUE(RunUntil([&] { return hmtest::IsBarsGreen(FComposer.FOutput.load()); }, 60s))
      << "output centre " << std::hex << FComposer.FOutput.load();

  hmtest::LogCapture log;
  auto resets = [&] {
    const std::vector<std::string> lines = log.Messages();
    return std::count(lines.begin(), lines.end(), "ok: D3D device was reset [on demand]");
  };
  for (int i = 1; i <= 3; ++i) {
    const auto before = resets();
    preview->SetSize(hmtest::kPreviewWidth - 20 * i, hmtest::kPreviewHeight - 10 * i);
    ASSERT_TRUE(RunToolkitUntil([&] { return resets() > before; }, 30s)) << "resize " << i;
  }
  // Frames drawn after the last reset show the picture.
  const int drawn = FComposer.FFrames.load();
  ASSERT_TRUE(RunUntil([&] { return FComposer.FFrames.load() > drawn + 10; }, 30s));
  EXPECT_TRUE(hmtest::IsBarsGreen(FComposer.FOutput.load())) << "output centre " << std::hex << FComposer.FOutput.load();
  const unsigned long previewWindow = platform::X11WindowIdOf(preview->GetHandle());
  wxImage shown;
  auto centre = [&] {
    return shown.IsOk() ? hmtest::PixelAt(shown, shown.GetWidth() / 2, shown.GetHeight() / 2) : -1;
  };
  EXPECT_TRUE(RunToolkitUntil(
      [&] {
        shown = hmtest::ReadX11Window(previewWindow);
        return hmtest::IsBarsGreen(centre());
      },
      30s))
      << "preview centre " << std::hex << centre();
}

}  // namespace
