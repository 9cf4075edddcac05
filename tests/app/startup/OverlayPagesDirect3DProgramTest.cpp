// Overlay pages in the started program with the setting UseOpenGL 0: a
// page's picture shows in the output window drawn by the Direct3D engine,
// where the page places it, read back from the X server.
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/imagpng.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/StartedProgramFixture.h"
#include "app/startup/HalvorsmereApp.h"
#include "platform/NativeWindow.h"
#include "support/TempFolder.h"
#include "support/X11WindowImage.h"
#include "video/OverlayPagesOutput.h"
#include "video/QVD3D9Canvas.h"
#include "video/QVVideoPreviewFrame.h"
#include "video/VideoWindow.h"

namespace {

using namespace std::chrono_literals;

class OverlayPagesDirect3DProgramTest : public hmtest::StartedProgramFixture {};

// Whether each point (fractions of the window from its top left) is red in
// the window's picture on the X server.
std::vector<bool> RedAtPoints(unsigned long window, const std::vector<std::pair<double, double>>& points) {
  std::vector<bool> red(points.size(), false);
  const wxImage image = hmtest::ReadX11Window(window);
  for (size_t i = 0; image.IsOk() && i < points.size(); ++i) {
    const int x = static_cast<int>(points[i].first * image.GetWidth());
    const int y = static_cast<int>(points[i].second * image.GetHeight());
    red[i] = image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60;
  }
  return red;
}

TEST_F(OverlayPagesDirect3DProgramTest, APagePictureShowsWhereThePagePlacesIt) {
  hmtest::TempFolder::WriteFile(FHome / "Documents/Vorlentix7/Settings/preferences.xml",
                                "<preferences version=\"100\">\n"
                                "\t<pref name=\"UseOpenGL\" value=\"0\" type=\"1\" />\n"
                                "</preferences>\n");
  hmtest::TempFolder clips;
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage picture(16, 16);
  picture.SetRGB(wxRect(0, 0, 16, 16), 240, 0, 0);
  ASSERT_TRUE(picture.SaveFile(clips / "red.png", wxBITMAP_TYPE_PNG));
  // Upper left quarter: a document's top counts from the top.
  hmtest::TempFolder::WriteFile(
      clips / "overlays.xml",
      "<overlay><pages><page id='1' duration='600000'><items>"
      "<item id='1' type='image' left='0.25' top='0.25' width='0.3' height='0.3' opacity='1'>"
      "<item-properties filename='red.png'/></item>"
      "</items></page></pages></overlay>");
  ASSERT_NE(StartApplication(), nullptr);
  QVVideoPreviewFrame* frame = GetVideoFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(dynamic_cast<QVD3D9Canvas*>(frame->GetCanvas()), nullptr);
  ASSERT_EQ(1, StartOverlayPages((clips / "overlays.xml").c_str(), clips.Path().c_str()));
  const unsigned long window = platform::X11WindowIdOf(frame->GetCanvas()->GetHandle());
  const std::vector<std::pair<double, double>> points = {{0.25, 0.25}, {0.75, 0.75}, {0.75, 0.25}, {0.25, 0.75}};
  std::vector<bool> red;
  EXPECT_TRUE(RunUntil(
      [&] {
        red = RedAtPoints(window, points);
        return red[0];
      },
      30s))
      << "the page's picture in the upper left quarter";
  EXPECT_EQ(red, (std::vector<bool>{true, false, false, false}));
  StopOverlayPages();
}

}  // namespace
