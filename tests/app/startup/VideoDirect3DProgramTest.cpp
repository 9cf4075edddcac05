// The started program with the setting UseOpenGL 0: the output window draws
// through the Direct3D engine, a video dropped on deck A shows in it, and
// deck A's effect selector runs the effect's Direct3D program.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "DeckVideoDrop.h"
#include "app/StartedProgramFixture.h"
#include "app/handlers/MixerHandlers.h"
#include "app/startup/HalvorsmereApp.h"
#include "support/TempFolder.h"
#include "video/QVD3D9Canvas.h"
#include "video/QVTexture.h"
#include "video/QVVideoFrameComposer.h"
#include "video/QVVideoPreviewFrame.h"
#include "video/VideoProgramSelection.h"
#include "video/VideoPrograms.h"
#include "video/VideoWindow.h"

namespace {

using namespace std::chrono_literals;

// The program's composition, reading the centre of each output frame.
class CentreComposer : public QVVideoFrameComposer {
 public:
  void CompositionPass(int preview, int width, int height, double frameTime) override {
    QVVideoFrameComposer::CompositionPass(preview, width, height, frameTime);
    if (preview) return;
    GLint view[4] = {};
    glGetIntegerv(GL_VIEWPORT, view);
    unsigned char pixel[4] = {};
    glReadPixels(view[0] + view[2] / 2, view[1] + view[3] / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    FOutput.store(pixel[0] << 16 | pixel[1] << 8 | pixel[2]);
    FFrames.fetch_add(1);
  }
  std::atomic<int> FOutput{0};
  std::atomic<int> FFrames{0};
};

int Channel(int rgb, int shift) { return (rgb >> shift) & 0xFF; }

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
  CentreComposer FComposer;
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
  ASSERT_TRUE(RunUntil([&] { return FComposer.FFrames.load() > 2; }, 30s)) << "no frame drawn";
  SetVideoCrossfader(0.0f);

  hmtest::DropFileOnDeck(0, video);

  auto green = [](int rgb) { return Channel(rgb, 8) > 150 && Channel(rgb, 16) < 60 && Channel(rgb, 0) < 60; };
  EXPECT_TRUE(RunUntil([&] { return green(FComposer.FOutput.load()); }, 60s))
      << "output centre " << std::hex << FComposer.FOutput.load();

  FVideoFXOnChange(kVideoEffectInvert, 0, 0);
  auto magenta = [](int rgb) { return Channel(rgb, 16) > 200 && Channel(rgb, 8) < 100 && Channel(rgb, 0) > 200; };
  EXPECT_TRUE(RunUntil([&] { return magenta(FComposer.FOutput.load()); }, 30s))
      << "output centre " << std::hex << FComposer.FOutput.load();
}

}  // namespace
