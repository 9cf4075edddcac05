#pragma once
// A shown main window over a small generated skin picture, for the controls
// that copy rectangles out of it, and a pixel probe of a control's bitmap.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <string>

#include "skin/windows/QVBaseWindow.h"
#include "skin/windows/QVCustomControl.h"
#include "skin/loading/QVMainWindow.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

namespace hmtest {

struct PictureBlock {
  int x, y, width, height;
  wxColour colour;
};

class PictureControlTest : public WxAppTest {
 protected:
  void SetUp() override {
    WxAppTest::SetUp();
    FMain = new QVMainWindow("test", 0, 0, 400, 300, nullptr, 0);
    FMain->Show();  // a drag captures the mouse, which needs a shown window
    ProcessEvents();
  }
  void TearDown() override {
    // Deleted at once: a shown frame's Destroy waits for an idle time that
    // the next test in the same process would not give it.
    delete FMain;
    ProcessEvents();
  }
  // A 200 x 100 black picture with the blocks painted in, as the skin picture.
  void LoadPicture(std::initializer_list<PictureBlock> blocks) {
    wxImage picture(200, 100);
    for (const PictureBlock& b : blocks)
      picture.SetRGB(wxRect(b.x, b.y, b.width, b.height), b.colour.Red(), b.colour.Green(),
                     b.colour.Blue());
    const wxString path = wxString::FromUTF8((FFolder.Path() + "/skin.bmp").c_str());
    ASSERT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_BMP));
    ASSERT_EQ(LoadSkinBitmap(path), 1);
  }
  static wxColour At(QVCustomControl* control, int x, int y) {
    control->FMemoryDC.SelectObject(wxNullBitmap);
    const wxImage image = control->FBitmap.ConvertToImage();
    control->FMemoryDC.SelectObject(control->FBitmap);
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
  }

  TempFolder FFolder;
  QVMainWindow* FMain = nullptr;
};

inline QVInputEvent MouseEvent(int kind, int button, int x, int y, int deck = 2) {
  return {kind, 0, x, y, button, -1, 0, -1, -1, -1, 32, deck};
}

}  // namespace hmtest
