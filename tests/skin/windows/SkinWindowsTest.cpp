/*
 * Exercises the main skin window, the back buffer that holds the skin picture, and the group
 * control that shows one page at a time. The window tests build a main window, which registers
 * itself and its controls in shared tables, and then check geometry, wheel routing and closing
 * through those tables. The back buffer test compares raw surface bytes with a bitmap drawn by the
 * toolkit. Closed windows are deleted later by the toolkit, so such a test must give up its
 * pointer before the teardown runs.
 */
#include <cairo.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/QVAttributeBag.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/windows/QVCustomPanel.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/loading/SkinControlFactory.h"
#include "skin/windows/SkinControlTable.h"
#include "support/AnsweringDialogGateway.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

namespace {

// The close callback is a plain function without a context argument, so its calls are counted in a
// global that MakeMain resets.
int g_closeCalls = 0;
void CountClose(int, int, int) { ++g_closeCalls; }

class SkinWindowsTest : public hmtest::WxAppTest {
 protected:
  void TearDown() override {
    // FMain is null after a test that closed the window, and deleting null does nothing.
    delete FMain;
    ProcessEvents();
  }
  // Meant to be called once per test: a second call would overwrite the pointer to the first
  // window, and the teardown would not delete that one.
  QVMainWindow* MakeMain(int confirmClose) {
    g_closeCalls = 0;
    FMain = new QVMainWindow("main", 0, 0, 600, 400, CountClose, confirmClose);
    return FMain;
  }
  QVMainWindow* FMain = nullptr;
};

TEST_F(SkinWindowsTest, ApplySkinWindowStoresGeometryAndKeepsPositionWithoutPosx) {
  MakeMain(0);
  EXPECT_EQ(GetSkinWindow(0), FMain);
  // A known position away from the origin makes it visible if applying the record moves the
  // window.
  FMain->Move(40, 50);
  TQVSkinWindowRecord record;
  record.width = 300;
  record.height = 200;
  record.upx = -4;
  record.upy = 12;
  FMain->ApplySkinWindow(record);
  // The negative picture offset -4 is held at 0, while 12 is taken as given. posx was not set in
  // the record, so FPosX is -1 and the window stays where it was.
  EXPECT_EQ(FMain->FPictureX, 0);
  EXPECT_EQ(FMain->FPictureY, 12);
  EXPECT_EQ(FMain->FPosX, -1);
  EXPECT_EQ(FMain->GetPosition(), wxPoint(40, 50));
  EXPECT_EQ(FMain->GetClientSize(), wxSize(300, 200));

  record.posx = 70;
  record.posy = 80;
  record.useColors = 1;
  record.dialog = 1;
  FMain->ApplySkinWindow(record);
  EXPECT_EQ(FMain->GetPosition(), wxPoint(70, 80));  // no parent: screen origin
  EXPECT_EQ(FMain->FUseColors, 1);
  EXPECT_EQ(FMain->FIsDialog, 1);

  // The size is disturbed first, so that the restored 300 by 200 must come from the applied
  // record.
  FMain->SetClientSize(100, 100);
  FMain->RestoreClientSize();
  EXPECT_EQ(FMain->GetClientSize(), wxSize(300, 200));
  g_displayChanged = 0;
  FMain->OnDisplayChanged();
  EXPECT_EQ(g_displayChanged, 1);
}

TEST_F(SkinWindowsTest, WheelGoesToTheListUnderThePointerElseThePlaylist) {
  MakeMain(0);
  // A child counts as visible on screen only when its frame is shown as well.
  FMain->Show();
  QVCustomControl* browser = g_controls[kBrowserId];
  QVCustomControl* second = g_controls[kSecondPlaylistId];
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(second, nullptr);
  browser->SetSize(0, 0, 100, 50);
  browser->Show();
  // The second list lies clear of the browser's 100 by 50 area, so no tested point can hit both.
  second->SetSize(300, 200, 50, 40);
  // Pending events are handled before the screen rectangles are read, because the points below are
  // built from them.
  ProcessEvents();
  const wxRect b = browser->GetScreenRect();
  const wxRect s = second->GetScreenRect();

  struct Case {
    wxPoint point;
    bool secondShown;
    int receiver;
  };
  // A rectangle's x + width is already one pixel past its last column and still counts as a hit;
  // one further falls through to the playlist. The last point lies outside both lists although
  // both are shown.
  const std::vector<Case> cases = {
      {{b.x + 5, b.y + 5}, false, kBrowserId},
      {{b.x + b.width, b.y + b.height}, false, kBrowserId},  // edges count as inside
      {{b.x + b.width + 1, b.y}, false, kPlaylistId},
      {{s.x + 10, s.y + 10}, false, kPlaylistId},  // hidden list takes no wheel
      {{s.x + 10, s.y + 10}, true, kSecondPlaylistId},
      {{s.x - 100, s.y + 100}, true, kPlaylistId},
  };
  for (const Case& c : cases) {
    second->Show(c.secondShown);
    ProcessEvents();
    EXPECT_EQ(FMain->FindWheelReceiver(c.point.x, c.point.y), c.receiver)
        << c.point.x << "," << c.point.y;
  }

  // With all targets at 0 even a point inside the browser finds no receiver. RouteMouseWheel must
  // then simply return, which is all the final call checks.
  FMain->SetWheelTargets(0, 0, 0);
  EXPECT_EQ(FMain->FindWheelReceiver(b.x + 5, b.y + 5), 0);
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  FMain->RouteMouseWheel(wheel, b.x, b.y);  // no receiver: dropped
}

TEST_F(SkinWindowsTest, CloseAnsweredCancelKeepsRunningUnvetoableCloseDoesNotAsk) {
  hmtest::AnsweringDialogGateway gateway;
  gateway.FConfirmAnswer = 0;
  MakeMain(1);
  // Close(false) may be vetoed, so the confirm box is asked and its answer 0 stops everything: the
  // callback does not run and the window stays registered.
  EXPECT_FALSE(FMain->Close(false));
  ASSERT_EQ(gateway.FCalls.size(), 1u);
  EXPECT_EQ(gateway.FCalls[0].caption, "Vorlentix");
  EXPECT_EQ(g_closeCalls, 0);
  EXPECT_EQ(GetSkinMainWindow(), FMain);

  // A forced close cannot be refused, so asking would be pointless. The gateway still has one call
  // from before, while the close callback has now run.
  EXPECT_TRUE(FMain->Close(true));
  EXPECT_EQ(gateway.FCalls.size(), 1u);
  EXPECT_EQ(g_closeCalls, 1);
  // From here the toolkit owns the deletion. Keeping the pointer would make the teardown delete
  // the window a second time.
  FMain = nullptr;
  wxTheApp->ProcessIdle();  // the toolkit deletes closed frames at idle time
  EXPECT_EQ(GetSkinMainWindow(), nullptr);
  EXPECT_EQ(GetSkinWindowCount(), 0);
}

TEST_F(SkinWindowsTest, CloseAnsweredOkRunsTheCloseCallback) {
  hmtest::AnsweringDialogGateway gateway;
  gateway.FConfirmAnswer = 1;
  MakeMain(1);
  // The answer 1 lets a close that could be vetoed go through, and the callback runs once.
  EXPECT_TRUE(FMain->Close(false));
  EXPECT_EQ(g_closeCalls, 1);
  FMain = nullptr;
  wxTheApp->ProcessIdle();
}

TEST_F(SkinWindowsTest, LoadSkinBitmapReadsPicturesAndRefusesOthers) {
  MakeMain(0);
  // A refused file leaves no skin bitmap, but the back buffer's device context still exists, and
  // it is the same one the controls draw from.
  EXPECT_EQ(LoadSkinBitmap("/nonexistent/skin.png"), 0);
  EXPECT_EQ(GetSkinBitmap(), nullptr);
  ASSERT_NE(GetSkinBackBufferDC(), nullptr);
  EXPECT_EQ(QVCustomControl::GetSkinDC(), GetSkinBackBufferDC());
}

// The rows of the cairo image surface dc draws on, without the stride's
// padding; empty when dc has none.
std::string SurfaceBytes(wxDC& dc) {
  wxGraphicsContext* context = dc.GetGraphicsContext();
  auto* cr = context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
  if (!cr) return {};
  cairo_surface_t* surface = cairo_get_target(cr);
  // Cairo may hold drawing back, so it is flushed before the pixel memory is read directly.
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const auto* data = reinterpret_cast<const char*>(cairo_image_surface_get_data(surface));
  // The format number leads the string, so two surfaces with equal bytes but different pixel
  // layouts do not compare as equal.
  std::string bytes = std::to_string(cairo_image_surface_get_format(surface)) + ":";
  // Each pixel takes four bytes. Rows are found by stride but copied by width, because the padding
  // between them holds no picture data and may differ. The cast keeps the offset from being
  // computed as an int.
  for (int y = 0; y < height && data; ++y) bytes.append(data + static_cast<size_t>(y) * stride, width * 4);
  return bytes;
}

TEST_F(SkinWindowsTest, BackBufferHoldsThePictureAsTheToolkitWouldDrawIt) {
  MakeMain(0);
  // The PNG handler is needed for both saving and loading, and is added only once. The toolkit
  // takes ownership of it.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  hmtest::TempFolder folder;
  // Odd sizes (the surface's rows are padded), every alpha value against
  // every colour value, and a picture without transparency.
  for (const bool withAlpha : {false, true}) {
    wxImage image(257, 13);
    if (withAlpha) image.InitAlpha();
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x) {
        // The casts wrap at 256, so column 256 has red 0 again. At x = 10, y = 3 the colour is 10,
        // 73, 245.
        image.SetRGB(x, y, static_cast<unsigned char>(x), static_cast<unsigned char>(x * 7 + y),
                     static_cast<unsigned char>(255 - x));
        // The factor 31 shifts alpha against the colours from row to row: at x = 10 it is 10 in
        // row 0 and 41 in row 1.
        if (withAlpha) image.SetAlpha(x, y, static_cast<unsigned char>((x + y * 31) & 255));
      }
    const std::string path = folder / (withAlpha ? "alpha.png" : "plain.png");
    ASSERT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG));
    ASSERT_EQ(LoadSkinBitmap(path), 1);
    ASSERT_NE(GetSkinImage(), nullptr);
    EXPECT_EQ(GetSkinImage()->HasAlpha(), withAlpha);

    // The reference is made from the loaded image, not from the one drawn above, so both sides
    // start from the same pixels and only the way onto the surface differs.
    wxBitmap reference(*GetSkinImage(), -1);
    wxMemoryDC referenceDC(reference);
    const std::string expected = SurfaceBytes(referenceDC);
    ASSERT_FALSE(expected.empty());
    const std::string actual = SurfaceBytes(*GetSkinBackBufferDC());
    // The loop stops at the first differing byte, so that a failure can name its place and both
    // values instead of printing two whole pictures.
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    EXPECT_EQ(at, expected.size()) << "alpha " << withAlpha << " sizes " << actual.size() << "/" << expected.size()
                                   << " at " << at << ": " << int(uint8_t(actual[at])) << " expected "
                                   << int(uint8_t(expected[at]));
  }
}

// Each test starts with a group that has no pages yet; they come from the panels attribute or from
// AddPanel.
class SkinGroupTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    hmtest::WxAppTest::SetUp();
    FFrame = new wxFrame(nullptr, wxID_ANY, "groups");
    FGroup = new QVCustomGroup(FFrame, 5, 6, 100, 80, 3);
  }
  void TearDown() override {
    // The group goes before the frame it was created on, the reverse of the order in SetUp.
    delete FGroup;
    delete FFrame;
  }
  wxFrame* FFrame = nullptr;
  QVCustomGroup* FGroup = nullptr;
};

TEST_F(SkinGroupTest, PanelsAttributeIsCappedAndFirstPageShown) {
  QVAttributeBag bag;
  bag.SetInt("posx", 30);
  bag.SetInt("posy", 40);
  bag.SetInt("width", 120);
  bag.SetInt("height", 90);
  // Twelve pages are asked for and ten are made. When the group is full, AddPanel answers 0 and
  // index 10 has no page.
  bag.SetInt("panels", 12);
  // The digit in the name is the page number, so these two set the picture offset of page 0 only.
  bag.SetInt("up0x", 5);
  bag.SetInt("up0y", 7);
  FGroup->LoadFromXml(&bag);
  EXPECT_EQ(FGroup->FCount, 10);
  EXPECT_EQ(FGroup->GetCurrentIndex(), 0);
  EXPECT_EQ(FGroup->FIsShown, 1);
  EXPECT_EQ(FGroup->GetPanel(0)->FPictureX, 5);
  EXPECT_EQ(FGroup->GetPanel(0)->FPictureY, 7);
  EXPECT_EQ(FGroup->GetPanel(3)->FPictureX, 30);  // no up3x: the group's position
  EXPECT_EQ(FGroup->GetPanel(3)->FPictureY, 40);
  EXPECT_EQ(FGroup->GetPanel(3)->GetPosition(), wxPoint(30, 40));
  EXPECT_EQ(FGroup->AddPanel(), 0);
  EXPECT_EQ(FGroup->GetPanel(10), nullptr);
  // Index -1 means the page now shown, which is page 0 after loading.
  EXPECT_EQ(FGroup->GetPanel(-1), FGroup->GetPanel(0));

  bag.SetInt("panels", 0);  // keeps the pages
  FGroup->LoadFromXml(&bag);
  EXPECT_EQ(FGroup->FCount, 10);
}

TEST_F(SkinGroupTest, PagingWrapsBothWays) {
  for (int i = 0; i < 3; ++i) FGroup->AddPanel();
  EXPECT_EQ(FGroup->GetCurrentIndex(), 0);  // adding pages keeps the first shown
  struct Case {
    int current;  // -1: none shown
    int forward;
    int shown;
  };
  // With three pages, forward from 2 wraps to 0 and back from 0 wraps to 2. With none shown the
  // index is -1: forward gives 0, and back gives -2, which wraps to 1.
  const Case cases[] = {{2, 1, 0}, {0, 0, 2}, {-1, 0, 1}, {-1, 1, 0}, {1, 1, 2}};
  for (const Case& c : cases) {
    if (c.current < 0) FGroup->HideCurrent();
    else FGroup->ShowPanel(c.current);
    FGroup->ShowNextPanel(c.forward);
    EXPECT_EQ(FGroup->GetCurrentIndex(), c.shown) << c.current << " " << c.forward;
    // Checking all pages also catches an old page that was left visible under the new one.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(FGroup->GetPanel(i)->IsShown(), i == c.shown);
  }
  // The last row ended on page 2, and a number without a page must leave that one shown.
  FGroup->ShowPanel(7);  // no such page
  EXPECT_EQ(FGroup->GetCurrentIndex(), 2);
  FGroup->HideCurrent();
  EXPECT_EQ(FGroup->FIsShown, 0);
  // With the group hidden there is no current page, so -1 finds nothing here, unlike after
  // loading.
  EXPECT_EQ(FGroup->GetPanel(-1), nullptr);
}

}  // namespace
