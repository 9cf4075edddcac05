// The off-screen canvas: scale, straight-alpha read-out, text placement, the
// font cache and the engine's use count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/QVString.h"
#include "skin/drawing/CQVGdiCanvas.h"

namespace {

// Channels in the byte order of an unswapped read-out, widened to int so that gtest prints numbers
// rather than characters.
struct Pixel {
  int b, g, r, a;
};

// Rows are taken as packed, width * 4 bytes each, so width has to be the buffer's own width in
// pixels, after scaling. With width 150, pixel (14, 3) starts at byte (3 * 150 + 14) * 4 = 1856.
// There is no bounds check.
Pixel At(const uint8_t* pixels, int width, int x, int y) {
  const uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// The smallest rectangle holding every pixel with some alpha; left > right
// when there is none.
struct Ink {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

Ink InkOf(CQVGdiCanvas& canvas) {
  const uint8_t* pixels = canvas.ReadPixels(0);
  Ink ink;
  for (int y = 0; y < canvas.GetHeight(); ++y)
    for (int x = 0; x < canvas.GetWidth(); ++x)
      if (At(pixels, canvas.GetWidth(), x, y).a > 0) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

// Copies the bytes so that one drawing can still be compared after the same canvas has been
// cleared and drawn on again.
std::vector<uint8_t> Snapshot(CQVGdiCanvas& canvas) {
  const uint8_t* pixels = canvas.ReadPixels(0);
  return std::vector<uint8_t>(pixels, pixels + canvas.GetBufferLength());
}

const QVString kFamily("Liberation Sans");

// Every test owns one use of the engine.
class CanvasTest : public ::testing::Test {
 protected:
  // The engine runs before a test body creates its canvas, and since canvases are locals of the
  // body they are gone before TearDown gives this use back.
  void SetUp() override { StartGdiPlus(); }
  void TearDown() override { StopGdiPlus(); }
};

}  // namespace

TEST_F(CanvasTest, ScaleAppliesToSizeAndCoordinates) {
  CQVGdiCanvas canvas;
  ASSERT_EQ(canvas.Create(100, 50, 1.5f), 0);
  EXPECT_EQ(canvas.GetWidth(), 150);
  EXPECT_EQ(canvas.GetHeight(), 75);
  EXPECT_EQ(canvas.GetBufferLength(), 150 * 75 * 4);

  canvas.SetPenColour(1, 1, 1, 1);
  ASSERT_EQ(canvas.DrawLine(0, 2, 10, 2), 0);  // pixels 0 to 15 on row 3
  const uint8_t* pixels = canvas.ReadPixels(0);
  const Pixel inside = At(pixels, 150, 14, 3);
  EXPECT_EQ(inside.a, 255);
  // The end at x = 10 scales to 15: column 14 is fully covered, column 15 in part and column 16
  // not at all.
  const Pixel end = At(pixels, 150, 15, 3);
  EXPECT_GT(end.a, 0);
  EXPECT_LT(end.a, 255);
  // Read-out is not premultiplied: a half-covered white pixel is still white.
  EXPECT_EQ(end.r, 255);
  EXPECT_EQ(end.g, 255);
  EXPECT_EQ(At(pixels, 150, 16, 3).a, 0);
  EXPECT_EQ(At(pixels, 150, 10, 2).a, 0);
  EXPECT_EQ(At(pixels, 150, 10, 4).a, 0);
}

TEST_F(CanvasTest, PixelsReadOutStraightAndSwapped) {
  CQVGdiCanvas canvas;
  canvas.Create(4, 4, 1.0f);
  // Alpha 0.5 reads as 128 (127.5 rounded). Green 0.5 must also read about 128; left premultiplied
  // it would be about 64.
  canvas.SetBrushColour(1.0f, 0.5f, 0.0f, 0.5f);
  canvas.FillRect(1, 1, 2, 2, 0);
  struct Case {
    int swap;
    int byte0, byte2;
  } cases[] = {{0, 0, 255}, {1, 255, 0}};
  for (const auto& c : cases) {
    const uint8_t* pixels = canvas.ReadPixels(c.swap);
    const Pixel p = At(pixels, 4, 1, 1);
    EXPECT_EQ(p.b, c.byte0);
    EXPECT_NEAR(p.g, 128, 1);
    EXPECT_EQ(p.r, c.byte2);
    EXPECT_EQ(p.a, 128);
    EXPECT_EQ(At(pixels, 4, 0, 0).a, 0);
    EXPECT_EQ(At(pixels, 4, 3, 3).a, 0);
  }
  canvas.Clear();
  const Pixel cleared = At(canvas.ReadPixels(0), 4, 2, 2);
  EXPECT_EQ(cleared.a, 255);
  EXPECT_EQ(cleared.r + cleared.g + cleared.b, 0);
}

TEST_F(CanvasTest, CopyPixelsClipsToTheCanvas) {
  CQVGdiCanvas canvas;
  canvas.Create(6, 4, 1.0f);
  canvas.Clear();  // opaque black everywhere on the canvas
  struct Case {
    int x, y, w, h;
    // Inclusive bounds of the part that overlaps the 6 x 4 canvas. For a copy from (-2, -1),
    // canvas pixel (0, 0) lands at (2, 1); from (4, 2) just columns 4 and 5 and rows 2 and 3
    // exist, giving 0 to 1 both ways. A right and bottom of -1 make the range empty.
    int insideLeft, insideTop, insideRight, insideBottom;  // in the copy
  } cases[] = {
      {1, 1, 2, 2, 0, 0, 1, 1},
      {-2, -1, 4, 3, 2, 1, 3, 2},
      {4, 2, 5, 5, 0, 0, 1, 1},
      {6, 0, 2, 2, 0, 0, -1, -1},  // wholly outside
  };
  for (const auto& c : cases) {
    // The filler has a non-zero alpha, so the zero expected outside the canvas shows that
    // CopyPixels writes those pixels instead of skipping them.
    std::vector<uint8_t> copy(static_cast<size_t>(c.w) * c.h * 4, 0xee);
    EXPECT_EQ(canvas.CopyPixels(c.x, c.y, c.w, c.h, copy.data()), 0);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const bool inside =
            x >= c.insideLeft && x <= c.insideRight && y >= c.insideTop && y <= c.insideBottom;
        EXPECT_EQ(At(copy.data(), c.w, x, y).a, inside ? 255 : 0)
            << c.x << "," << c.y << " at " << x << "," << y;
      }
  }
}

TEST_F(CanvasTest, ImagesAndCanvasesAreCompositedAtScaledPositions) {
  std::vector<uint8_t> red(4 * 4 * 4);
  for (size_t i = 0; i < red.size(); i += 4) red[i + 2] = red[i + 3] = 255;
  const CQVGdiImage image(red.data(), 4, 4, 4, 1.0f);
  ASSERT_TRUE(image.HasBitmap());
  const CQVGdiImage part(image, 1, 1, 2, 2);
  EXPECT_EQ(part.GetWidth(), 2);

  CQVGdiCanvas canvas;
  canvas.Create(10, 10, 2.0f);
  // The position is scaled but the picture is not enlarged: x = 1 becomes pixel 2, and four pixels
  // end at 5.
  canvas.DrawImage(1, 1, image);  // pixels 2 to 5
  canvas.DrawImage(4, 0, part);   // pixels 8 and 9 of rows 0 and 1
  Ink ink = InkOf(canvas);
  EXPECT_EQ(At(canvas.ReadPixels(0), 20, 5, 5).r, 255);
  EXPECT_EQ(At(canvas.ReadPixels(0), 20, 6, 6).a, 0);
  EXPECT_EQ(At(canvas.ReadPixels(0), 20, 9, 1).r, 255);
  EXPECT_EQ(At(canvas.ReadPixels(0), 20, 10, 1).a, 0);
  EXPECT_EQ(ink.left, 2);
  EXPECT_EQ(ink.top, 0);

  CQVGdiCanvas target;
  target.Create(10, 10, 1.0f);
  // The source corner (1, 1) is in the source canvas's own units, hence pixel 2 at its scale of 2;
  // the 2 x 2 block lands at (5, 5) of the target.
  target.DrawCanvas(canvas, 1, 1, 5, 5, 2, 2);  // source pixels 2 and 3
  ink = InkOf(target);
  EXPECT_EQ(ink.left, 5);
  EXPECT_EQ(ink.top, 5);
  EXPECT_EQ(ink.right, 6);
  EXPECT_EQ(ink.bottom, 6);
  EXPECT_EQ(At(target.ReadPixels(0), 10, 6, 6).r, 255);
}

TEST_F(CanvasTest, TextIsPlacedInItsBoxOrAtThePoint) {
  const QVString text("Wg");
  CQVGdiCanvas canvas;
  canvas.Create(120, 60, 1.0f);
  canvas.SetFillColour(1, 1, 1, 1);

  // A box of no width, or code -1, draws at the point; codes above 8 are top
  // left.
  struct Same {
    int alignA, wA, hA;
    int alignB, wB, hB;
  } same[] = {{3, 0, 40, -1, 80, 40}, {9, 100, 50, 8, 100, 50}};
  for (const auto& s : same) {
    canvas.ClearTransparent();
    canvas.DrawString(10, 5, text, kFamily, 16, 3, s.alignA, s.wA, s.hA);
    const std::vector<uint8_t> first = Snapshot(canvas);
    canvas.ClearTransparent();
    canvas.DrawString(10, 5, text, kFamily, 16, 3, s.alignB, s.wB, s.hB);
    EXPECT_EQ(first, Snapshot(canvas)) << s.alignA << " vs " << s.alignB;
    // Without this, two blank canvases would pass as equal.
    EXPECT_GT(InkOf(canvas).right, 0);
  }

  // In a 100 x 50 box at (10, 5): horizontal 0 near, 1 centre, 2 far; the
  // same for vertical.
  struct Place {
    int align, horizontal, vertical;
  } places[] = {{0, 1, 1}, {1, 1, 0}, {2, 2, 0}, {3, 2, 1}, {4, 2, 2},
                {5, 1, 2}, {6, 0, 2}, {7, 0, 1}, {8, 0, 0}};
  for (const auto& p : places) {
    canvas.ClearTransparent();
    canvas.DrawString(10, 5, text, kFamily, 16, 3, p.align, 100, 50);
    const Ink ink = InkOf(canvas);
    // Stops on an empty drawing, whose start values would make the bounds below meaningless.
    ASSERT_LE(ink.left, ink.right) << p.align;
    EXPECT_GE(ink.left, 10) << p.align;
    // The last column of the box is 10 + 100 - 1 = 109 and its last row 5 + 50 - 1 = 54.
    EXPECT_LE(ink.right, 109) << p.align;
    EXPECT_GE(ink.top, 5) << p.align;
    EXPECT_LE(ink.bottom, 54) << p.align;
    const int centreX = (ink.left + ink.right) / 2, centreY = (ink.top + ink.bottom) / 2;
    // Near, centre and far are expected at 25, 60 and 94 across and at 15, 30 and 44 down. The 15
    // and 10 are rough half sizes of the text, which is why the tolerances are wide.
    const int expectedX[] = {10 + 15, 60, 109 - 15}, expectedY[] = {5 + 10, 30, 54 - 10};
    EXPECT_NEAR(centreX, expectedX[p.horizontal], 10) << p.align;
    EXPECT_NEAR(centreY, expectedY[p.vertical], 8) << p.align;
  }

  // Text is clipped to its box.
  canvas.ClearTransparent();
  canvas.DrawString(0, 0, QVString("A long line that cannot fit"), kFamily, 16, 3, 8, 40, 30);
  EXPECT_LE(InkOf(canvas).right, 39);
}

TEST_F(CanvasTest, FontCacheIsSharedWithoutCaseAndFreedByTheLastStop) {
  FreeFontCache();
  StartGdiPlus();  // a second user
  EXPECT_EQ(GetGdiPlusUseCount(), 2);
  CQVGdiCanvas canvas;
  canvas.Create(50, 20, 1.0f);
  const QVString text("x");
  canvas.DrawString(0, 0, text, QVString("Liberation Sans"), 12, 3, -1, 0, 0);
  canvas.DrawString(0, 0, text, QVString("LIBERATION SANS"), 12, 3, -1, 0, 0);
  // The second family name differs in case alone, so it finds the first entry.
  EXPECT_EQ(GetCanvasFontCacheSize(), 1);
  canvas.DrawString(0, 0, text, QVString("liberation sans"), 12, 0, -1, 0, 0);  // bold
  canvas.DrawString(0, 0, text, QVString("Liberation Sans"), 13, 3, -1, 0, 0);
  // A different style or a different size is a separate entry: 1 + 2 = 3.
  EXPECT_EQ(GetCanvasFontCacheSize(), 3);

  float w = 0, h = 0;
  ASSERT_EQ(MeasureStringAtScale(QVString("Hello"), kFamily, 12, 3, 2.0f, w, h), 0);
  EXPECT_GT(w, 20.0f);
  EXPECT_GT(h, 10.0f);
  StopGdiPlus();
  EXPECT_EQ(GetGdiPlusUseCount(), 1);
  // One use is left, so the entries stay. The measurement at scale 2 has added none.
  EXPECT_EQ(GetCanvasFontCacheSize(), 3);  // still in use
  float again = 0, height = 0;
  MeasureStringAtScale(QVString("Hello"), kFamily, 12, 3, 1.0f, again, height);
  EXPECT_EQ(again, w);  // measures are unscaled
  StopGdiPlus();
  EXPECT_EQ(GetGdiPlusUseCount(), 0);
  EXPECT_EQ(GetCanvasFontCacheSize(), 0);
  StartGdiPlus();  // the fixture's own use again
}

TEST_F(CanvasTest, MeasuredTextGrowsWithTextAndSize) {
  CQVGdiCanvas canvas;
  // If this scale of 3 leaked into the measures, a 12-pixel font would exceed the limit of 24
  // checked at the end.
  canvas.Create(10, 10, 3.0f);
  float shortW = 0, shortH = 0, longW = 0, longH = 0, bigW = 0, bigH = 0;
  canvas.MeasureString(QVString("Hi"), kFamily, 12, 3, shortW, shortH);
  canvas.MeasureString(QVString("Hi there"), kFamily, 12, 3, longW, longH);
  canvas.MeasureString(QVString("Hi"), kFamily, 24, 3, bigW, bigH);
  EXPECT_GT(shortW, 1.0f);
  EXPECT_GT(longW, shortW);
  // The height is that of a line of the font, not of the letters, so the longer text gives the
  // very same value.
  EXPECT_EQ(longH, shortH);
  EXPECT_GT(bigH, shortH * 1.5f);
  EXPECT_LT(shortH, 12 * 2.0f);  // pixels, not scaled by the canvas
}
