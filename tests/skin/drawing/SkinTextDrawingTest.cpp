// Text measured and drawn on a control's own bitmap.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/image.h>

#include <string>

#include "skin/drawing/SkinFonts.h"
#include "skin/drawing/SkinTextDrawing.h"
#include "support/WxTestApp.h"

using hmtest::WxAppTest;

namespace {

// A control's surface: a white bitmap with a skin font selected.
struct Surface {
  explicit Surface(const char* family = "arial", int sizeIndex = 4)
      : bitmap(120, 40, 24), dc(bitmap) {
    // CreateSkinFont is handed a writable, terminated copy of the family name instead of the
    // literal.
    std::string word(family);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // CreateGdiPlusText receives just the surface, so the font has to be selected into it first.
    dc.SetFont(CreateSkinFont(word.data(), sizeIndex, 0, 0, 0));
    CreateGdiPlusText(dc, graphics, font);
  }
  ~Surface() {
    // The text objects were made on this surface while the bitmap was selected, so they are
    // released before the bitmap is taken out.
    ReleaseGdiPlusText(graphics, font);
    dc.SelectObject(wxNullBitmap);
  }
  // The columns and rows holding non-white pixels, as a rectangle.
  wxRect Ink() {
    // A bitmap should not be read while a memory DC holds it. It is selected again afterwards so
    // that the test can go on drawing.
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    dc.SelectObject(bitmap);
    int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x)
        if (image.GetRed(x, y) < 200 || image.GetGreen(x, y) < 200 || image.GetBlue(x, y) < 200) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    return right < 0 ? wxRect() : wxRect(wxPoint(left, top), wxPoint(right, bottom));
  }

  // Declared before dc, which is built on it and, in reverse order, destroyed before it.
  wxBitmap bitmap;
  wxMemoryDC dc;
  SkinTextGraphics* graphics = nullptr;
  SkinTextFont* font = nullptr;
};

}  // namespace

TEST_F(WxAppTest, SkinTextMeasuresInPixelsOfTheSelectedFont) {
  Surface surface;
  ASSERT_NE(surface.graphics, nullptr) << "the surface offered no cairo context";
  // Starting at -1 shows that empty text writes zeros rather than leaving the arguments alone.
  int w = -1, h = -1;
  MeasureSkinText(surface.dc, surface.graphics, surface.font, "", w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);

  int shortW = 0, shortH = 0, longW = 0, longH = 0;
  MeasureSkinText(surface.dc, surface.graphics, surface.font, "Deck", shortW, shortH);
  MeasureSkinText(surface.dc, surface.graphics, surface.font, "Deck one", longW, longH);
  EXPECT_GT(shortW, 10);
  EXPECT_GT(longW, shortW);
  EXPECT_EQ(longH, shortH);
  // 12 points are 16 pixels, whatever the display's resolution: one line is
  // a little higher than that.
  EXPECT_GE(shortH, 16);
  EXPECT_LE(shortH, 22);

  // Twice the point size gives about 32 pixels against 16; asking for half as much again leaves
  // room for rounding.
  Surface larger("arial", 10);  // 24 points
  int bigW = 0, bigH = 0;
  MeasureSkinText(larger.dc, larger.graphics, larger.font, "Deck", bigW, bigH);
  EXPECT_GT(bigH, shortH * 3 / 2);
}

TEST_F(WxAppTest, SkinTextIsDrawnAtThePointOrInsideItsBox) {
  {
    Surface surface;
    // A width and height of -1 mean no box.
    DrawSkinText(surface.dc, surface.graphics, surface.font, 5, 8, "Play", *wxBLACK, -1, -1);
    const wxRect ink = surface.Ink();
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.GetLeft(), 5);
    EXPECT_LE(ink.GetLeft(), 8);
    EXPECT_GE(ink.GetTop(), 8);
    EXPECT_LE(ink.GetBottom(), 8 + 20);
  }
  {
    Surface surface;
    // Wraps inside the box and never leaves it.
    DrawSkinText(surface.dc, surface.graphics, surface.font, 10, 2, "one two three four five six",
                 wxColour(200, 0, 0), 50, 30);
    const wxRect ink = surface.Ink();
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.GetLeft(), 10);
    // The box ends at 10 + 50 = 60 and 2 + 30 = 32.
    EXPECT_LE(ink.GetRight(), 60);
    EXPECT_LE(ink.GetBottom(), 32);
    EXPECT_GT(ink.GetBottom() - ink.GetTop(), 20);  // more than one line
  }
}

TEST_F(WxAppTest, SkinTextWithoutGraphicsUsesTheSurfacesOwnText) {
  Surface surface;
  SkinTextGraphics* none = nullptr;
  int w = 0, h = 0;
  // With null graphics the measure and the drawing still work from the font selected in the
  // surface.
  MeasureSkinText(surface.dc, none, surface.font, "Cue", w, h);
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  DrawSkinText(surface.dc, none, surface.font, 2, 2, "Cue", *wxBLACK, -1, -1);
  EXPECT_FALSE(surface.Ink().IsEmpty());

  float rangeW = 0, rangeH = 0;
  MeasureTextByRanges(surface.graphics, "Cue", surface.font, rangeW, rangeH);
  EXPECT_GT(rangeW, 0.0f);
  EXPECT_GT(rangeH, 0.0f);
  // Unlike MeasureSkinText this has no fallback: without graphics the width is set to zero,
  // replacing the positive value of the call before.
  MeasureTextByRanges(none, "Cue", surface.font, rangeW, rangeH);
  EXPECT_EQ(rangeW, 0.0f);
}
