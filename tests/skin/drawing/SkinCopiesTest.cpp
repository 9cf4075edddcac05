// Masked and constant-alpha copies between drawing surfaces.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "skin/drawing/SkinCopies.h"
#include "support/WxTestApp.h"

using hmtest::WxAppTest;

namespace {

wxColour PixelOf(wxBitmap& bitmap, wxMemoryDC& dc, int x, int y) {
  dc.SelectObject(wxNullBitmap);
  const wxImage image = bitmap.ConvertToImage();
  dc.SelectObject(bitmap);
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// A skin picture: a 10 x 10 red square whose right half is black, and beside
// it its mask, black on the left half and white on the right.
struct SkinPicture {
  SkinPicture() : bitmap(20, 10, 24), dc(bitmap) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxRED_BRUSH);
    dc.DrawRectangle(0, 0, 5, 10);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(5, 0, 5, 10);
    dc.DrawRectangle(10, 0, 5, 10);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(15, 0, 5, 10);
  }
  wxBitmap bitmap;
  wxMemoryDC dc;
};

struct BlueSurface {
  BlueSurface() : bitmap(20, 20, 24), dc(bitmap) {
    dc.SetBackground(*wxBLUE_BRUSH);
    dc.Clear();
  }
  wxColour At(int x, int y) { return PixelOf(bitmap, dc, x, y); }
  wxBitmap bitmap;
  wxMemoryDC dc;
};

}  // namespace

TEST_F(WxAppTest, MaskedCopyLeavesTheDestinationWhereTheMaskIsWhite) {
  SkinPicture picture;
  BlueSurface target;
  BlitWithMask(target.dc, 4, 4, 10, 10, picture.dc, 0, 0, 10, 0);
  EXPECT_EQ(target.At(5, 5), *wxRED);
  EXPECT_EQ(target.At(12, 12), *wxBLUE);  // masked out
  EXPECT_EQ(target.At(2, 2), *wxBLUE);    // outside the copy
}

TEST_F(WxAppTest, AlphaCopyBlendsOnlyWhileBlendingIsLoaded) {
  SkinPicture picture;
  {
    BlueSurface target;
    AlphaBlit(target.dc, 0, 0, 5, 5, picture.dc, 0, 0, 128);  // not loaded: a plain copy
    EXPECT_EQ(target.At(2, 2), *wxRED);
  }
  LoadOptionalGdiFunctions();
  LoadOptionalGdiFunctions();
  FreeOptionalGdiFunctions();  // one user left
  ASSERT_TRUE(HasAlphaBlend());
  {
    BlueSurface target;
    AlphaBlit(target.dc, 0, 0, 5, 5, picture.dc, 0, 0, 128);
    const wxColour mixed = target.At(2, 2);
    EXPECT_NEAR(mixed.Red(), 128, 2);
    EXPECT_NEAR(mixed.Blue(), 127, 2);
    EXPECT_EQ(target.At(6, 6), *wxBLUE);
    AlphaBlit(target.dc, 0, 0, 5, 5, picture.dc, 0, 0, 255);  // opaque: a copy
    EXPECT_EQ(target.At(2, 2), *wxRED);
  }
  FreeOptionalGdiFunctions();
  EXPECT_FALSE(HasAlphaBlend());
  EXPECT_FALSE(HasLayeredWindows());
}
