// The started program with a generated video (FFmpeg's colour bars with a
// tone) dropped on deck A: its pictures reach the output window through the
// frame composition, and choosing an effect for deck A changes the output's
// pixels.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <wx/dataobj.h>
#include <wx/image.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DeckVideoDrop.h"
#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/handlers/MixerHandlers.h"
#include "app/startup/HalvorsmereApp.h"
#include "library/CQVDropTarget.h"
#include "skin/windows/QVCustomControl.h"
#include "support/FfmpegTool.h"
#include "video/QVVideoFrameComposer.h"
#include "video/QVVideoPreviewFrame.h"
#include "video/VideoProgramSelection.h"
#include "video/VideoPrograms.h"
#include "video/VideoWindow.h"

namespace {

using namespace std::chrono_literals;

// The program's composition, reading the centre of each frame it drew on
// the output window; on request the whole frame as well.
class ReadBackComposer : public QVVideoFrameComposer {
 public:
  void CompositionPass(int preview, int width, int height, double frameTime) override {
    QVVideoFrameComposer::CompositionPass(preview, width, height, frameTime);
    if (preview) return;
    GLint view[4] = {};
    glGetIntegerv(GL_VIEWPORT, view);
    unsigned char pixel[4] = {};
    glReadPixels(view[0] + view[2] / 2, view[1] + view[3] / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    FOutput.store(pixel[0] << 16 | pixel[1] << 8 | pixel[2]);
    if (FWantOutput.load() && view[2] > 0 && view[3] > 0) {
      wxImage& image = FOutputImage;
      image.Create(view[2], view[3]);
      std::vector<unsigned char> rows(static_cast<size_t>(view[2]) * view[3] * 3);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(view[0], view[1], view[2], view[3], GL_RGB, GL_UNSIGNED_BYTE, rows.data());
      const size_t stride = static_cast<size_t>(view[2]) * 3;
      for (int y = 0; y < view[3]; ++y)
        std::memcpy(image.GetData() + y * stride, rows.data() + (view[3] - 1 - y) * stride, stride);
      FWantOutput.store(0);
    }
  }
  std::atomic<int> FOutput{0};
  // Set by the test, cleared by the render thread once the image is taken.
  std::atomic<int> FWantOutput{0};
  wxImage FOutputImage;
};

int Channel(int rgb, int shift) { return (rgb >> shift) & 0xFF; }

class VideoEffectsProgramTest : public hmtest::StartedProgramFixture {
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

  // The output's frame as a PNG file, when HM_SCREENSHOT_DIR names a folder.
  void Screenshot(const std::string& name) {
    const char* folder = std::getenv("HM_SCREENSHOT_DIR");
    if (!folder) return;
    FComposer.FWantOutput.store(1);
    ASSERT_TRUE(RunUntil([&] { return !FComposer.FWantOutput.load(); }, 30s));
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    FComposer.FOutputImage.SaveFile(wxString::FromUTF8(std::string(folder) + "/" + name + ".png"),
                                    wxBITMAP_TYPE_PNG);
  }

  ReadBackComposer FComposer;
};

TEST_F(VideoEffectsProgramTest, AVideoOnDeckAShowsAndItsEffectChangesTheOutput) {
  const std::string video = FMusic / "bars.mp4";
  ASSERT_TRUE(hmtest::MakeBarsVideo(video));
  ASSERT_NE(StartApplication(), nullptr);
  QVVideoPreviewFrame* frame = GetVideoFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->GetCanvas(), nullptr);
  // The output window's slider all the way to deck A.
  SetVideoCrossfader(0.0f);

  // Drop the file on deck A's song name as the toolkit hands it over.
  hmtest::DropFileOnDeck(0, video);

  // The middle of the bars is green (75 % in the SMPTE pattern).
  auto green = [](int rgb) { return Channel(rgb, 8) > 150 && Channel(rgb, 16) < 60 && Channel(rgb, 0) < 60; };
  EXPECT_TRUE(RunUntil([&] { return green(FComposer.FOutput.load()); }, 60s))
      << "output centre " << std::hex << FComposer.FOutput.load();
  Screenshot("video-output-bars");

  // Deck A's effect selector chooses Invert: green turns magenta.
  FVideoFXOnChange(kVideoEffectInvert, 0, 0);
  auto magenta = [](int rgb) { return Channel(rgb, 16) > 200 && Channel(rgb, 8) < 100 && Channel(rgb, 0) > 200; };
  EXPECT_TRUE(RunUntil([&] { return magenta(FComposer.FOutput.load()); }, 30s))
      << "output centre " << std::hex << FComposer.FOutput.load();
  Screenshot("video-output-invert");

  // The transition selector with the crossfader at deck B: deck B has no
  // picture, so the output is black once deck A's weight is gone.
  FVideoTransitionOnChange(1, 0, -1);
  SetVideoCrossfader(1.0f);
  EXPECT_TRUE(RunUntil([&] { return FComposer.FOutput.load() == 0; }, 30s))
      << "output centre " << std::hex << FComposer.FOutput.load();
}

}  // namespace
