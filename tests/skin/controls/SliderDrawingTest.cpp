// Pixel probes of slider and knob drawing into a memory surface.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <memory>

#include "skin/controls/SliderDrawing.h"
#include "support/WxTestApp.h"

namespace {

// Draws sliders, knobs and the track overview into memory bitmaps and compares single pixels with
// expected colours. One Surface stands in for the skin picture and is painted with plain colour
// blocks, a second receives the drawing, and a SliderModel and SliderLook supply the state and
// source coordinates. A probed colour therefore tells which block was copied to that spot. State
// carries over between draws inside a test, so the order of model changes, draws and probes
// matters.
class SliderDrawingTest : public hmtest::WxAppTest {};

// The bitmap is declared before the dc because members are built in declaration order and the dc
// selects the bitmap on construction.
struct Surface {
  Surface(int w, int h) : bitmap(w, h, 24), dc(bitmap) {
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
  }
  wxColour At(int x, int y) {
    // The bitmap is taken out of the dc while it is converted, then selected again so that later
    // draws still reach it.
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    dc.SelectObject(bitmap);
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
  }
  void Fill(int x, int y, int w, int h, const wxColour& colour) {
    // Without a pen the block has no outline, so its edge pixels carry the fill colour too.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(x, y, w, h);
  }
  wxBitmap bitmap;
  wxMemoryDC dc;
};

// No range is set, so the default one applies. The cursor can travel 100 - 20 = 80 pixels, and
// half of that puts its left edge at 40.
SliderModel Horizontal() {
  SliderModel m;
  m.width = 100;
  m.height = 20;
  m.cursorWidth = 20;
  m.cursorHeight = 20;
  m.SetValue(50, 0);  // cursor at 40..59
  return m;
}

}  // namespace

TEST_F(SliderDrawingTest, ColourModeFillsTheBackgroundAndTheCursor) {
  Surface skin(10, 10);
  Surface control(100, 20);
  SliderModel m = Horizontal();
  SliderLook look;
  look.graphicsMode = 1;
  look.back = *wxBLUE;
  look.backOver = *wxGREEN;
  look.cursor = *wxRED;
  look.cursorOver = *wxCYAN;
  DrawLinearSlider(control.dc, skin.dc, nullptr, m, look, nullptr, {}, nullptr);
  EXPECT_EQ(control.At(10, 10), *wxBLUE);
  EXPECT_EQ(control.At(50, 10), *wxRED);
  EXPECT_EQ(control.At(0, 0).GetAsString(wxC2S_HTML_SYNTAX), "#000000");  // outline
  // Entering switches the model to its hover state, so the same look now yields the two Over
  // colours.
  m.Mouse(kSliderMouseEnter, 0, 0, 0);
  DrawLinearSlider(control.dc, skin.dc, nullptr, m, look, nullptr, {}, nullptr);
  EXPECT_EQ(control.At(10, 10), *wxGREEN);
  EXPECT_EQ(control.At(50, 10), *wxCYAN);
}

TEST_F(SliderDrawingTest, PictureModeCopiesBackgroundSelectionAndCursor) {
  // Skin picture rows: background (blue) at y 0, sel (green) at y 20,
  // cursor (red) at y 40.
  Surface skin(100, 60);
  skin.Fill(0, 0, 100, 20, *wxBLUE);
  skin.Fill(0, 20, 100, 20, *wxGREEN);
  skin.Fill(0, 40, 20, 20, *wxRED);
  Surface control(100, 20);
  SliderModel m = Horizontal();
  SliderLook look;
  // Up and over share one source, so the hover state cannot affect the result.
  look.upX = look.overX = 0;
  look.upY = look.overY = 0;
  look.selX = 0;
  look.selY = 20;
  look.cursorUpX = look.cursorOverX = 0;
  look.cursorUpY = look.cursorOverY = 40;
  QVSliderMarker hidden;
  hidden.type = kSliderMarkerActiveLoopEnd;
  hidden.position = 0.9f;
  hidden.colour = 0xFFFF00;
  QVSliderMarker shown;
  shown.position = 0.8f;
  // Read as red, green, blue this is yellow; with the bytes in the opposite order the probe at 78
  // would find cyan.
  shown.colour = 0xFFFF00;
  shown.width = 1;
  DrawLinearSlider(control.dc, skin.dc, nullptr, m, look, nullptr, {hidden, shown}, nullptr);
  EXPECT_EQ(control.At(20, 10), *wxGREEN);  // selected from the left edge
  EXPECT_EQ(control.At(50, 10), *wxRED);
  EXPECT_EQ(control.At(70, 10), *wxBLUE);
  EXPECT_EQ(control.At(78, 10), *wxYELLOW);  // rnd(0.8 * 98)
  EXPECT_EQ(control.At(88, 10), *wxBLUE);    // the loop end is not drawn
}

TEST_F(SliderDrawingTest, VerticalOverlayLightsFromTheBottom) {
  Surface skin(40, 100);
  skin.Fill(0, 0, 20, 100, *wxBLACK);   // background
  skin.Fill(20, 0, 20, 100, *wxGREEN);  // lit overlay
  Surface control(20, 100);
  SliderModel m;
  m.horizontal = 0;
  m.width = 20;
  m.height = 100;
  m.cursorWidth = 20;
  m.cursorHeight = 0;
  m.SetValue(0, 0);
  SliderLook look;
  // Selection and background share a source, so the selected part cannot be mistaken for the lit
  // overlay.
  look.upX = look.overX = look.selX = 0;
  look.upY = look.overY = look.selY = 0;
  look.overlayEnabled = 1;
  look.overlayX = 20;
  look.overlayY = 0;
  SliderOverlayState overlay;
  overlay.thresholds = BuildLevelThresholds(100);
  overlay.channels[0].level = 30.0f;  // full
  overlay.channels[1].level = -100.0f;
  DrawLinearSlider(control.dc, skin.dc, nullptr, m, look, &overlay, {}, nullptr);
  EXPECT_EQ(control.At(5, 95), *wxGREEN);
  EXPECT_EQ(control.At(5, 5), *wxGREEN);
  EXPECT_EQ(control.At(15, 50), *wxBLACK);
  EXPECT_EQ(control.At(15, 99), *wxBLACK);  // silent right channel
  // The highest index among 100 thresholds is 99, so even a full level leaves row 0 unlit.
  EXPECT_EQ(control.At(5, 0), *wxBLACK);
}

TEST_F(SliderDrawingTest, KnobDrawsItsPointerAndStripFrames) {
  Surface skin(100, 40);
  skin.Fill(0, 0, 100, 40, *wxBLUE);
  skin.Fill(40, 0, 20, 20, *wxRED);  // frame 2 of a strip of 20-pixel frames
  Surface control(40, 40);
  SliderModel m;
  m.isKnob = 1;
  m.rotation = 270;
  m.width = m.height = 40;
  m.SetValue(0, 0);
  SliderLook look;
  look.upX = look.overX = 0;
  look.upY = look.overY = 0;
  look.radius = 12;
  look.cursorSize = 6;
  look.pointer = *wxGREEN;
  look.pointerFocused = *wxRED;
  std::unique_ptr<wxGraphicsContext> context(wxGraphicsContext::Create(control.dc));
  ASSERT_TRUE(context);
  DrawKnob(control.dc, context.get(), skin.dc, m, look);
  // The graphics context is destroyed first so that its drawing is finished before At detaches the
  // bitmap.
  context.reset();
  // Minimum at 135 degrees: the dot sits down and to the left.
  EXPECT_EQ(control.At(20 - 8, 20 + 8), *wxGREEN);
  EXPECT_EQ(control.At(20 + 8, 20 + 8), *wxBLUE);

  SliderModel strip;
  strip.isKnob = 1;
  strip.width = strip.height = 20;
  look.positions = 10;
  look.aliasing = 1;
  look.spacing = 0;
  Surface small(20, 20);
  strip.SetMax(270);
  // Ten positions make 36 degrees a step: 108 / 36 = 3, and frame 2 starts at x 2 * 20 = 40, the
  // red block.
  strip.SetValue(108, 0);  // angle 108: k 3, frame 2
  DrawKnob(small.dc, nullptr, skin.dc, strip, look);
  EXPECT_EQ(small.At(10, 10), *wxRED);
  // A frame wider than the picture draws the first frame and returns.
  strip.width = 200;
  DrawKnob(small.dc, nullptr, skin.dc, strip, look);
  EXPECT_EQ(small.At(10, 10), *wxBLUE);
}

TEST_F(SliderDrawingTest, OverviewDrawsColumnsOverTheBackground) {
  Surface skin(11, 10);
  skin.Fill(0, 0, 11, 10, *wxBLUE);
  Surface overview(11, 10);
  SliderModel m;
  m.width = 11;
  m.height = 10;
  SliderLook look;
  look.upX = look.upY = 0;
  look.overviewColour = *wxRED;
  const float values[10] = {1.0f, 55.0f, 0.0f};
  DrawTrackOverview(overview.dc, skin.dc, m, look, values, 10);
  EXPECT_EQ(overview.At(1, 5), *wxRED);   // full column
  // The single pixel lies at row 1 + (8 - 1) / 2 = 4, so rows 2 and 5 keep the background.
  EXPECT_EQ(overview.At(2, 2), *wxBLUE);  // beat mark only: one pixel
  EXPECT_EQ(overview.At(2, 4).GetAsString(wxC2S_HTML_SYNTAX), "#FF0000");
  EXPECT_EQ(overview.At(2, 5).GetAsString(wxC2S_HTML_SYNTAX), "#0000FF");
  EXPECT_EQ(overview.At(1, 1).GetAsString(wxC2S_HTML_SYNTAX), "#FF0000");
  DrawTrackOverview(overview.dc, skin.dc, m, look, nullptr, 0);
  // With no values the background is still copied, which erases the earlier columns.
  EXPECT_EQ(overview.At(1, 5), *wxBLUE);
}
