#pragma once
// Fixture for controls drawn from a skin picture: a hidden-but-realised skin
// dialog holds the shared back buffer, a generated picture is loaded into
// it, and a control's bitmap is read back as an image.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "common/QVAttributeBag.h"
#include "skin/windows/QVBaseWindow.h"
#include "skin/windows/QVCustomControl.h"
#include "skin/windows/QVDialogWindow.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

namespace hmtest {

// A control that counts its redraws.
template <class Control>
class Counting : public Control {
 public:
  using Control::Control;
  void Draw() override {
    ++FDraws;
    Control::Draw();
  }
  int FDraws = 0;
};

class SkinPictureTest : public WxAppTest {
 protected:
  void SetUp() override {
    WxAppTest::SetUp();
    FWindow = new QVDialogWindow(nullptr, "skin", 0, 0, 400, 300);
    FWindow->Show();  // capture needs realised windows
  }
  void TearDown() override {
    delete FWindow;
    FWindow = nullptr;
  }
  // Loads image as the skin picture.
  void LoadPicture(const wxImage& image) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const std::string path = FFolder / "skin.png";
    ASSERT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG));
    ASSERT_EQ(LoadSkinBitmap(path), 1);
  }
  // The control's picture as the screen would get it.
  static wxImage Painted(QVCustomControl& control) {
    const int w = control.FWidth;
    const int h = control.FHeight;
    wxBitmap target(w, h, 24);
    wxMemoryDC dc(target);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    control.PaintInto(dc, w, h);
    dc.SelectObject(wxNullBitmap);
    return target.ConvertToImage();
  }
  // The attributes every control here starts from: its size at (0, 0).
  static QVAttributeBag PlacedBag(int width, int height) {
    QVAttributeBag bag;
    bag.SetInt("width", width);
    bag.SetInt("height", height);
    bag.SetInt("posx", 0);
    bag.SetInt("posy", 0);
    return bag;
  }
  static bool IsColour(const wxImage& image, int x, int y, int r, int g, int b, int tolerance = 8) {
    return std::abs(image.GetRed(x, y) - r) <= tolerance &&
           std::abs(image.GetGreen(x, y) - g) <= tolerance &&
           std::abs(image.GetBlue(x, y) - b) <= tolerance;
  }
  static void Fill(wxImage& image, int x0, int y0, int w, int h, int r, int g, int b, int a = 255) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        image.SetRGB(x, y, static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                     static_cast<unsigned char>(b));
        if (image.HasAlpha()) image.SetAlpha(x, y, static_cast<unsigned char>(a));
      }
  }

  QVDialogWindow* FWindow = nullptr;
  TempFolder FFolder;
};

}  // namespace hmtest
