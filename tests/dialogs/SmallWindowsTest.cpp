// The About box, the logo pictures, the picture windows and the link
// control, each through the toolkit under Xvfb.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/image.h>

#include <string>
#include <tuple>
#include <vector>

#include "dialogs/ImageWindows.h"
#include "dialogs/SmallDialogs.h"
#include "dialogs/myURLLink.h"
#include "support/AnsweringDialogGateway.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

namespace {

class SmallWindows : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    WxAppTest::SetUp();
    // As the program does at start: pictures of every type the toolkit reads.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxInitAllImageHandlers();
  }
  // The picture always gets the same name, so a second call in one test would replace the first
  // picture. Saving needs the PNG handler that SetUp makes sure of.
  std::string WritePicture(int width, int height) {
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 10, 200, 30);
    const std::string path = FFolder.Path() + "/picture.png";
    // An EXPECT, because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG));
    return path;
  }
  hmtest::TempFolder FFolder;
};

TEST_F(SmallWindows, AboutBoxNamesTheProductThroughTheGateway) {
  // The gateway exists before the box is asked for and records the message, so the test doesn't
  // wait for someone to press a button.
  hmtest::AnsweringDialogGateway gateway;
  ShowAboutBox(0, 0, -1);
  ASSERT_EQ(gateway.FCalls.size(), 1u);
  EXPECT_EQ(gateway.FCalls[0].kind, hmtest::AnsweringDialogGateway::Kind::Message);
  EXPECT_EQ(gateway.FCalls[0].message, "Vorlentix - v7.0.0");
}

TEST_F(SmallWindows, TwoLogoPicturesOfTheirSizeAndNothingElse) {
  const wxBitmap first = MakeBitmapFromResource(0);
  const wxBitmap second = MakeBitmapFromResource(1);
  // Checked with ASSERT, since an invalid bitmap can't be converted to an image further down.
  ASSERT_TRUE(first.IsOk());
  ASSERT_TRUE(second.IsOk());
  EXPECT_EQ(first.GetSize(), wxSize(400, 200));
  EXPECT_EQ(second.GetSize(), wxSize(400, 200));
  const wxImage a = first.ConvertToImage();
  const wxImage b = second.ConvertToImage();
  // The image data has three bytes a pixel, so 240000 bytes are compared; the two pictures have
  // the same size but must differ in content.
  EXPECT_NE(std::vector<unsigned char>(a.GetData(), a.GetData() + 3 * 400 * 200),
            std::vector<unsigned char>(b.GetData(), b.GetData() + 3 * 400 * 200));
  EXPECT_FALSE(MakeBitmapFromResource(2).IsOk());
  EXPECT_FALSE(MakeBitmapFromResource(-1).IsOk());

  wxFrame frame(nullptr, wxID_ANY, "panel");
  BuildImagePanelLayout2(&frame, true, true);
  EXPECT_NE(frame.FindWindow(kImagePanelPictureId), nullptr);
}

// The callback is a plain function and can't capture anything, so the clicks are collected in a
// global that the test empties first.
std::vector<std::tuple<int, int, int, int, wxWindow*>> g_clicks;
void RecordClick(int kind, int x, int y, int button, wxWindow* window) {
  g_clicks.emplace_back(kind, x, y, button, window);
}

TEST_F(SmallWindows, PictureFramesTakeThePictureSizeAndReportReleasesOnly) {
  const std::string path = WritePicture(400, 300);
  g_clicks.clear();
  // On the heap, because Destroy deletes the frame itself.
  auto* frame = new QVImageFrame(nullptr, "loading", path, &RecordClick, 7, false);
  // The client area has the size of the picture; borders and title bar come on top of it.
  EXPECT_EQ(frame->GetClientSize(), wxSize(400, 300));
  EXPECT_EQ(frame->FUserValue, 7);
  QVImageDialog dialog(nullptr, "picture", path, &RecordClick, 0);
  EXPECT_EQ(dialog.GetClientSize(), wxSize(400, 300));

  // Five events go in and only the two releases may come out, in the order sent: the right button
  // as 3, then the middle one as 2.
  for (wxEventType type : {wxEVT_RIGHT_DOWN, wxEVT_MOTION, wxEVT_MOUSEWHEEL, wxEVT_RIGHT_UP, wxEVT_MIDDLE_UP}) {
    wxMouseEvent event(type);
    event.m_x = 10;
    event.m_y = 20;
    frame->GetEventHandler()->ProcessEvent(event);
  }
  ASSERT_EQ(g_clicks.size(), 2u);
  EXPECT_EQ(g_clicks[0], std::make_tuple(2, 10, 20, 3, static_cast<wxWindow*>(frame)));
  EXPECT_EQ(std::get<3>(g_clicks[1]), 2);
  frame->Destroy();
  // Lets the delayed deletion of the frame happen inside this test.
  ProcessEvents();
}

TEST_F(SmallWindows, AMissingPictureIsLoggedAndLeavesTheWindowEmpty) {
  // Made before the dialog, whose constructor already tries to load the picture.
  hmtest::LogCapture log;
  QVImageDialog dialog(nullptr, "picture", FFolder.Path() + "/missing.png", nullptr, 0);
  EXPECT_TRUE(log.Contains("error: loading image in QVImageWindow"));
  EXPECT_FALSE(dialog.FBitmap.IsOk());
  QVInfoWindow info(nullptr, wxID_ANY, "info", wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "info");
  EXPECT_EQ(info.LoadImage(FFolder.Path() + "/missing.png"), 0);
  EXPECT_TRUE(log.Contains("error: loading image in QVInfoWindow"));
}

TEST_F(SmallWindows, TheInformationWindowHidesFromItsCloseBoxAndShowsItsPictureAgain) {
  const std::string path = WritePicture(120, 80);
  auto* info = new QVInfoWindow(nullptr, wxID_ANY, "info", wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
                                "info");
  ASSERT_EQ(info->LoadImage(path), 1);
  EXPECT_EQ(info->GetClientSize(), wxSize(120, 80));
  info->Show();
  // A plain close returns false because it is vetoed. The window is only hidden, so the same
  // object can be shown again below.
  EXPECT_FALSE(info->Close(false)) << "the close is refused";
  EXPECT_FALSE(info->IsShown());
  info->Show();
  // The picture has outlasted the hiding; it isn't loaded a second time here.
  EXPECT_TRUE(info->FBitmap.IsOk());
  EXPECT_TRUE(info->Close(true));  // the application ends: it goes
  ProcessEvents();
}

std::vector<wxString> g_opened;
bool RecordOpen(const wxString& address) {
  g_opened.push_back(address);
  return true;
}

TEST_F(SmallWindows, LinkFitsItsUnderlinedLabelTurnsBlackUnderTheMouseAndOpensOnEveryPress) {
  wxFrame frame(nullptr, wxID_ANY, "link");
  // The frame owns the link and deletes it, so the test doesn't.
  auto* link = new myURLLink(&frame, wxPoint(5, 7), wxDefaultSize, "Home page", "https://example.org/a b");
  wxClientDC dc(link);
  // The text is measured in the link's own font; another font would give another size than the one
  // the link took.
  dc.SetFont(link->GetFont());
  EXPECT_TRUE(link->GetFont().GetUnderlined());
  EXPECT_EQ(link->GetSize(), dc.GetTextExtent("Home page"));
  EXPECT_EQ(link->GetPosition(), wxPoint(5, 7));
  EXPECT_EQ(link->GetForegroundColour(), wxColour(150, 150, 150));

  // Entering comes first, so that leaving has a black label to turn back to grey.
  for (wxEventType type : {wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW}) {
    wxMouseEvent event(type);
    link->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(link->GetForegroundColour(), type == wxEVT_ENTER_WINDOW ? *wxBLACK : wxColour(150, 150, 150));
  }

  g_opened.clear();
  // The opener is replaced so that no browser starts. It is set on the class and not on this link,
  // so it is reset to null after the events.
  myURLLink::SetOpener(&RecordOpen);
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK}) {
    wxMouseEvent event(type);
    link->GetEventHandler()->ProcessEvent(event);
  }
  myURLLink::SetOpener(nullptr);
  // Three events give two openings: the press and the double click, which is how the second of two
  // quick presses arrives. The release opens nothing.
  ASSERT_EQ(g_opened.size(), 2u);
  // The blank in the address reaches the opener unchanged.
  EXPECT_EQ(g_opened[0], "https://example.org/a b");
}

}  // namespace
