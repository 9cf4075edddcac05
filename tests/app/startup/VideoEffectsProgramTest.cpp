// The started program with a generated video (FFmpeg's colour bars with a
// tone) dropped on deck A: its pictures reach the output window and the
// skin's preview through the frame composition, and choosing an effect for
// deck A changes the pixels of both.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <wx/image.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DeckVideoDrop.h"
#include "app/StartedProgramFixture.h"
#include "app/handlers/MixerHandlers.h"
#include "app/startup/HalvorsmereApp.h"
#include "platform/NativeWindow.h"
#include "support/TempFolder.h"
#include "support/X11WindowImage.h"
#include "video/QVVideoFrameComposer.h"
#include "video/QVVideoPreviewControl_GL.h"
#include "video/QVVideoPreviewFrame.h"
#include "video/VideoProgramSelection.h"
#include "video/VideoPrograms.h"
#include "video/VideoWindow.h"

namespace {

using namespace std::chrono_literals;

// The program's composition as CentreComposer reads it; on request the
// whole output frame as well.
class ReadBackComposer : public hmtest::CentreComposer {
 public:
  void CompositionPass(int preview, int width, int height, double frameTime) override {
    CentreComposer::CompositionPass(preview, width, height, frameTime);
    if (preview || !FWantOutput.load()) return;
    GLint view[4] = {};
    glGetIntegerv(GL_VIEWPORT, view);
    if (view[2] <= 0 || view[3] <= 0) return;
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
  // Set by the test, cleared by the render thread once the image is taken.
  std::atomic<int> FWantOutput{0};
  wxImage FOutputImage;
};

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
    if (!ScreenshotFolder()) return;
    FComposer.FWantOutput.store(1);
    ASSERT_TRUE(RunUntil([&] { return !FComposer.FWantOutput.load(); }, 30s));
    SavePng(FComposer.FOutputImage, name);
  }
  static const char* ScreenshotFolder() { return std::getenv("HM_SCREENSHOT_DIR"); }
  static void SavePng(const wxImage& image, const std::string& name) {
    if (!ScreenshotFolder()) return;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    image.SaveFile(wxString::FromUTF8(std::string(ScreenshotFolder()) + "/" + name + ".png"), wxBITMAP_TYPE_PNG);
  }

  ReadBackComposer FComposer;
};

// The skin's preview as the X server shows it: the mix in its middle, deck
// A's own picture (before its effect) as a thumbnail in the lower left.
struct PreviewPixels {
  wxImage image;
  int Centre() const { return At(0.5, 0.5); }
  int ThumbnailA() const { return At(0.25, 0.75); }
  int At(double x, double y) const {
    if (!image.IsOk()) return -1;
    return hmtest::PixelAt(image, static_cast<int>(image.GetWidth() * x), static_cast<int>(image.GetHeight() * y));
  }
};

TEST_F(VideoEffectsProgramTest, AVideoOnDeckAShowsOnTheOutputAndThePreviewAndItsEffectChangesBoth) {
  const std::string video = FMusic / "bars.mp4";
  ASSERT_TRUE(hmtest::MakeBarsVideo(video));
  hmtest::InstallPreviewSkin(FHome);
  ASSERT_NE(StartApplication(), nullptr);
  QVVideoPreviewFrame* frame = GetVideoFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->GetCanvas(), nullptr);
  QVVideoPreviewControl_GL* preview = frame->GetPreviewGL();
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(GetVideoPreviewPlacement().placed, 1) << "the test skin places the preview";
  // The output window's slider all the way to deck A.
  SetVideoCrossfader(0.0f);

  // Drop the file on deck A's song name as the toolkit hands it over.
  hmtest::DropFileOnDeck(0, video);

  // The middle of the bars is green (75 % in the SMPTE pattern).
  EXPECT_TRUE(RunUntil([&] { return hmtest::IsBarsGreen(FComposer.FOutput.load()); }, 60s))
      << "output centre " << std::hex << FComposer.FOutput.load();
  Screenshot("video-output-bars");

  // The preview's own window has the skin's place and size, and shows the bars.
  const unsigned long previewWindow = platform::X11WindowIdOf(preview->GetHandle());
  PreviewPixels shown;
  // The thumbnail lies over the mix at 80 %: what shows through tints it.
  auto thumbnailGreen = [](int rgb) {
    return rgb >= 0 && hmtest::Channel(rgb, 8) > 150 && hmtest::Channel(rgb, 16) < 100 && hmtest::Channel(rgb, 0) < 100;
  };
  auto previewShows = [&](bool (*centre)(int)) {
    return RunToolkitUntil(
        [&] {
          shown.image = hmtest::ReadX11Window(previewWindow);
          return centre(shown.Centre()) && thumbnailGreen(shown.ThumbnailA());
        },
        30s);
  };
  EXPECT_TRUE(previewShows(&hmtest::IsBarsGreen))
      << "preview " << (shown.image.IsOk() ? shown.image.GetWidth() : 0) << " wide, centre " << std::hex
      << shown.Centre() << " thumbnail " << shown.ThumbnailA();
  ASSERT_TRUE(shown.image.IsOk());
  EXPECT_EQ(shown.image.GetSize(), wxSize(hmtest::kPreviewWidth, hmtest::kPreviewHeight));
  EXPECT_EQ(preview->GetPosition(), wxPoint(hmtest::kPreviewX, hmtest::kPreviewY));

  // Deck A's effect selector chooses Invert: green turns magenta in the mix,
  // while the thumbnail keeps the deck's own picture.
  FVideoFXOnChange(kVideoEffectInvert, 0, 0);
  EXPECT_TRUE(RunUntil([&] { return hmtest::IsMagenta(FComposer.FOutput.load()); }, 30s))
      << "output centre " << std::hex << FComposer.FOutput.load();
  Screenshot("video-output-invert");
  EXPECT_TRUE(previewShows(&hmtest::IsMagenta))
      << "preview centre " << std::hex << shown.Centre() << " thumbnail " << shown.ThumbnailA();
  SavePng(shown.image, "video-preview-invert");

  // The transition selector with the crossfader at deck B: deck B has no
  // picture, so the output is black once deck A's weight is gone.
  FVideoTransitionOnChange(1, 0, -1);
  SetVideoCrossfader(1.0f);
  EXPECT_TRUE(RunUntil([&] { return FComposer.FOutput.load() == 0; }, 30s))
      << "output centre " << std::hex << FComposer.FOutput.load();
}

}  // namespace
