// The started program with the setting UseOpenGL 0: the output window draws
// through the Direct3D engine, a video dropped on deck A shows in it, and
// deck A's effect selector runs the effect's Direct3D program.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "DeckVideoDrop.h"
#include "app/StartedProgramFixture.h"
#include "app/handlers/MixerHandlers.h"
#include "app/startup/HalvorsmereApp.h"
#include "support/TempFolder.h"
#include "video/QVD3D9Canvas.h"
#include "video/QVTexture.h"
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

}  // namespace
