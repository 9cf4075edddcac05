/*
 * Paints sliders, knobs and the track overview from the model's state and the look's picture
 * positions. DrawLinearSlider lays down background, selected fill, overlay, markers and cursor in
 * that order, so a later part covers an earlier one, while DrawKnob copies a ready-made frame or
 * draws a pointer over the background. DrawTrackOverview fills a separate picture of the slider's
 * size, the kind DrawLinearSlider takes as its background when given one.
 */
#include "skin/controls/SliderDrawing.h"

#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/pen.h>
#include <wx/brush.h>

#include <algorithm>

#include "skin/drawing/SkinCopies.h"

void SliderBackgroundSource(const SliderModel& model, const SliderLook& look, int* x, int* y) {
  const bool over = model.Highlighted();
  *x = over ? look.overX : look.upX;
  *y = over ? look.overY : look.upY;
}

void DrawKnob(wxDC& dc, wxGraphicsContext* context, wxMemoryDC& skin, const SliderModel& model,
              const SliderLook& look) {
  int sourceX, sourceY;
  SliderBackgroundSource(model, look, &sourceX, &sourceY);
  const int w = model.width, h = model.height;
  if (look.positions >= 2) {
    int x, y;
    // A false return means there is no frame to copy, and nothing is drawn.
    if (KnobFrameSource(model.Angle(), look.positions, look.aliasing, look.spacing, sourceX,
                        sourceY, w, h, skin.GetSize().GetWidth(), &x, &y))
      dc.Blit(0, 0, w, h, &skin, x, y);
    return;
  }
  dc.Blit(0, 0, w, h, &skin, sourceX, sourceY);
  // The pointer needs a graphics context; without one the knob shows its background alone.
  if (!context) return;
  const wxColour colour = model.Highlighted() ? look.pointerFocused : look.pointer;
  const wxColour ink = colour.IsOk() ? colour : *wxBLACK;
  context->SetPen(wxPen(ink, std::max(look.lineWidth, 1)));
  context->SetBrush(wxBrush(ink));
  const KnobPointer p = PlaceKnobPointer(model.Angle(), model.EffectiveRotation(), w, h,
                                         look.radius, look.cursorSize);
  if (look.useLine) {
    context->StrokeLine(p.x0, p.y0, p.x1, p.y1);
  } else {
    const double d = look.cursorSize;
    context->DrawEllipse(p.x0 - d / 2, p.y0 - d / 2, d, d);
  }
  // Pushes out what the context may still hold back, so the pointer is on the target when the
  // function returns.
  context->Flush();
}

namespace {

// Lines and rectangles of the plain surface land on whole pixels, as the
// skins' pictures expect; the knob pointer alone is anti-aliased.
class AliasedDrawing {
 public:
  // Switches anti-aliasing off for the object's lifetime and puts the old mode back on any way out
  // of the scope, so dc must outlive it. A dc without a graphics context is left as it is.
  explicit AliasedDrawing(wxDC& dc) : FContext(dc.GetGraphicsContext()) {
    if (!FContext) return;
    FMode = FContext->GetAntialiasMode();
    FContext->SetAntialiasMode(wxANTIALIAS_NONE);
  }
  ~AliasedDrawing() {
    if (FContext) FContext->SetAntialiasMode(FMode);
  }
  AliasedDrawing(const AliasedDrawing&) = delete;
  AliasedDrawing& operator=(const AliasedDrawing&) = delete;

 private:
  wxGraphicsContext* FContext;
  wxAntialiasMode FMode = wxANTIALIAS_DEFAULT;
};

void DrawOverlay(wxDC& dc, wxMemoryDC& skin, const SliderModel& model, const SliderLook& look,
                 SliderOverlayState& overlay) {
  const int w = model.width, h = model.height;
  const float g = look.granularity;
  for (int j = 0; j < 2; ++j) {
    const int x = j * w / 2;
    const int lit = overlay.channels[j].Step(overlay.thresholds, g);
    if (lit > 0) {
      // The lit part grows from the bottom: h = 100, lit = 30 and an offset of 5 cover rows 65 to
      // 94, copied from the same rows of the overlay picture.
      const int y = h - lit - look.overlayOffsetBegin;
      dc.Blit(x, y, w / 2, lit, &skin, look.overlayX + x, look.overlayY + y);
    }
    const int strip = SliderRound(g);
    if (overlay.channels[j].peak >= 0 && strip > 0) {
      const int y = static_cast<int>(h - overlay.channels[j].peak - look.overlayOffsetBegin);
      dc.Blit(x, y, w / 2, strip, &skin, look.overlayX + x, look.overlayY + y);
    }
  }
}

void DrawMarkers(wxDC& dc, const SliderModel& model, const std::vector<QVSliderMarker>& markers,
                 const wxFont* font) {
  dc.SetBrush(*wxBLACK_BRUSH);
  if (font) dc.SetFont(*font);
  dc.SetTextBackground(*wxBLACK);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  for (const QVSliderMarker& marker : markers) {
    wxCoord tw = 0, th = 0;
    // The font must be set before this, since the label's box is placed and sized from the
    // measured text. Without a label tw stays 0.
    if (!marker.label.empty()) dc.GetTextExtent(wxString::FromUTF8(marker.label), &tw, &th);
    const MarkerPlacement place = PlaceMarker(marker, model.width, tw);
    if (!place.drawn) continue;
    // The colour is packed as 0xRRGGBB: 0xFF8000 gives 255, 128, 0.
    const wxColour colour((marker.colour >> 16) & 0xFF, (marker.colour >> 8) & 0xFF,
                          marker.colour & 0xFF);
    dc.SetPen(wxPen(colour, std::max(marker.width, 1)));
    dc.DrawLine(place.x, 1, place.x, model.height - 2);
    if (marker.label.empty()) continue;
    dc.SetTextForeground(colour);
    // The pen that drew a wide marker line would thicken the outline of the label's box as well.
    if (marker.width > 1) dc.SetPen(wxPen(colour, 1));
    dc.DrawRectangle(place.boxX, 3, tw + 5, th + 2);
    dc.DrawText(wxString::FromUTF8(marker.label), place.boxX + 2, 4);
  }
}

}  // namespace

void DrawLinearSlider(wxDC& dc, wxMemoryDC& skin, wxMemoryDC* overview, const SliderModel& model,
                      const SliderLook& look, SliderOverlayState* overlay,
                      const std::vector<QVSliderMarker>& markers, const wxFont* markerFont) {
  AliasedDrawing aliased(dc);
  const int w = model.width, h = model.height;
  const bool over = model.Highlighted();
  int sourceX, sourceY;
  SliderBackgroundSource(model, look, &sourceX, &sourceY);
  const bool colourMode = look.graphicsMode == 1;

  if (colourMode) {
    const wxColour back = over ? look.backOver : look.back;
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(back.IsOk() ? wxBrush(back) : *wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, w, h);
  } else if (overview) {
    dc.Blit(0, 0, w, h, overview, 0, 0);
  } else {
    dc.Blit(0, 0, w, h, &skin, sourceX, sourceY);
  }

  SliderRect fill;
  // When the selected picture sits at the background's own position there is no separate fill to
  // show, and the copy is left out.
  if ((look.selX != sourceX || look.selY != sourceY) &&
      SelectedFillRect(model, look.forceSymmetric, look.forceNotSymmetric, &fill))
    dc.Blit(fill.x, fill.y, fill.w, fill.h, &skin, look.selX + fill.x, look.selY + fill.y);

  if (!model.horizontal && look.overlayEnabled && overlay)
    DrawOverlay(dc, skin, model, look, *overlay);

  // Markers depend on the shape, wider than high, and not on the horizontal flag.
  if (h < w && !markers.empty()) DrawMarkers(dc, model, markers, markerFont);

  const int cw = model.cursorWidth, ch = model.cursorHeight;
  if (colourMode) {
    const wxColour cursor = over ? look.cursorOver : look.cursor;
    dc.SetPen(*wxBLACK_PEN);
    // An unset colour leaves just the black outline, with the layers below showing through.
    dc.SetBrush(cursor.IsOk() ? wxBrush(cursor) : *wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(model.CursorX(), model.CursorY(), cw, ch);
  } else {
    const int cx = over ? look.cursorOverX : look.cursorUpX;
    const int cy = over ? look.cursorOverY : look.cursorUpY;
    AlphaBlit(dc, model.CursorX(), model.CursorY(), cw, ch, skin, cx, cy, look.cursorAlpha);
  }
}

void DrawTrackOverview(wxDC& overview, wxMemoryDC& skin, const SliderModel& model,
                       const SliderLook& look, const float* values, int count) {
  AliasedDrawing aliased(overview);
  const int w = model.width, h = model.height;
  overview.Blit(0, 0, w, h, &skin, look.upX, look.upY);
  const bool horizontal = model.horizontal != 0;
  const int n = horizontal ? w : h;
  // The lines get two pixels less than the slider's thickness: a horizontal one of 300 x 40 gives
  // n = 300 and t = 38.
  const int t = (horizontal ? h : w) - 2;
  const std::vector<OverviewLine> lines = ComputeOverviewLines(values, count, n, t);
  // With no lines the picture keeps just the background copied above.
  if (lines.empty()) return;
  // Each line covers m pixels, its end point excluded, as a 1-pixel-wide box.
  overview.SetPen(*wxTRANSPARENT_PEN);
  overview.SetBrush(wxBrush(look.overviewColour.IsOk() ? look.overviewColour : *wxBLACK));
  for (const OverviewLine& line : lines) {
    // along runs with the slider and from runs across it, so they trade places as x and y with the
    // orientation.
    if (horizontal)
      overview.DrawRectangle(line.along, line.from, 1, line.length);
    else
      overview.DrawRectangle(line.from, line.along, line.length, 1);
  }
}
