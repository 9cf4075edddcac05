// Overlay pages in the started program: a page document with a clip from
// the clips folder and a text over it plays on the video output window,
// read back from the X server.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <chrono>
#include <cstdlib>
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

class OverlayPagesProgramTest : public hmtest::StartedProgramFixture {
 protected:
  // The pages outlive the program otherwise and would cover the next test's
  // output in the same process.
  void TearDown() override {
    StopOverlayPages();
    StartedProgramFixture::TearDown();
  }
};

bool IsRed(const wxImage& image, int x, int y) {
  return image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60;
}
bool IsWhite(const wxImage& image, int x, int y) {
  return image.GetRed(x, y) > 200 && image.GetGreen(x, y) > 200 && image.GetBlue(x, y) > 200;
}

// White pixels of the image inside the rectangle of fractions (from the top
// left) and outside it.
struct WhiteCount {
  int inside = 0, outside = 0;
};
WhiteCount CountWhite(const wxImage& image, double left, double top, double right, double bottom) {
  WhiteCount count;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (!IsWhite(image, x, y)) continue;
      const double fx = (x + 0.5) / image.GetWidth(), fy = (y + 0.5) / image.GetHeight();
      ++(fx >= left && fx <= right && fy >= top && fy <= bottom ? count.inside : count.outside);
    }
  return count;
}

TEST_F(OverlayPagesProgramTest, APageClipAndItsTextShowOnTheOutputWindow) {
  hmtest::TempFolder clips;
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=160x90:d=3:r=10", "-f", "lavfi",
                                 "-i", "sine=d=3", "-shortest", "-c:v", "mpeg4", "-c:a", "aac",
                                 clips / "red.mp4"}));
  // The text is centred 0.25 from the top, 0.6 of the view wide and 0.2
  // high; items are see-through unless the document gives an opacity.
  hmtest::TempFolder::WriteFile(
      clips / "overlays.xml",
      "<overlay><pages><page id='1' duration='600000'><items>"
      "<item id='1' type='video' width='1' height='1' opacity='1'>"
      "<item-properties filename='red.mp4'/></item>"
      "<item id='2' type='text' alwaysontop='Overlays' left='0.5' top='0.25' width='0.6' height='0.2'"
      " opacity='1'><item-properties value='Halvorsmere' fontsize='72' font-colour='#FFFFFF'/></item>"
      "</items></page></pages></overlay>");
  ASSERT_NE(StartApplication(), nullptr);
  QVVideoPreviewFrame* frame = GetVideoFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->GetCanvas(), nullptr);
  ASSERT_EQ(1, StartOverlayPages((clips / "overlays.xml").c_str(), clips.Path().c_str()));
  const unsigned long window = platform::X11WindowIdOf(frame->GetCanvas()->GetHandle());
  wxImage shot;
  auto clipAndText = [&] {
    shot = hmtest::ReadX11Window(window);
    return shot.IsOk() && IsRed(shot, shot.GetWidth() / 2, shot.GetHeight() / 2) &&
           CountWhite(shot, 0.2, 0.15, 0.8, 0.35).inside > 50;
  };
  EXPECT_TRUE(RunUntil(clipAndText, 30s)) << "the clip covers the output and the text lies over it";
  ASSERT_TRUE(shot.IsOk());
  const WhiteCount white = CountWhite(shot, 0.2, 0.15, 0.8, 0.35);
  EXPECT_GT(white.inside, 50) << "the page's text is drawn";
  EXPECT_EQ(0, white.outside) << "only inside the text item's rectangle";
  // Around the text the clip shows: the item's corners are not painted over.
  EXPECT_TRUE(IsRed(shot, static_cast<int>(0.22 * shot.GetWidth()), static_cast<int>(0.17 * shot.GetHeight())));
  if (const char* folder = std::getenv("HM_SCREENSHOT_DIR")) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    shot.SaveFile(wxString::FromUTF8(std::string(folder) + "/overlay-page.png"), wxBITMAP_TYPE_PNG);
  }
}

}  // namespace
