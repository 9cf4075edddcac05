/*
 * Measures and draws control text through Pango on the surface's cairo context, falling back to
 * the surface's own text calls when the pair is incomplete. CreateGdiPlusText captures the
 * selected font and the context, so the font must be selected first and the pair remade when
 * either changes. Later calls build a fresh layout from the pair, and ReleaseGdiPlusText gives
 * everything back. MeasureTextByRanges has no surface to fall back on and reports zero instead.
 */
#include "skin/drawing/SkinTextDrawing.h"

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/graphics.h>

#include <algorithm>

#include "skin/drawing/PangoText.h"
#include "skin/drawing/SkinFonts.h"

struct SkinTextGraphics {
  cairo_t* cr = nullptr;  // one reference of our own
};

struct SkinTextFont {
  PangoFontDescription* description = nullptr;
  // Kept apart because a Pango font description carries no underline; it is passed along with each
  // layout instead.
  bool underline = false;
};

namespace {

// Dereferences font, so callers deal with a null pair before coming here.
skintext::LayoutPtr LayoutFor(cairo_t* cr, const SkinTextFont* font, const wxString& text) {
  return skintext::NewLayout(cr, text.utf8_str().data(), font->description, font->underline);
}

}  // namespace

void CreateGdiPlusText(wxDC& surface, SkinTextGraphics*& graphics, SkinTextFont*& font) {
  ReleaseGdiPlusText(graphics, font);
  const wxFont selected = surface.GetFont();
  font = new SkinTextFont;
  if (selected.IsOk()) {
    // Sized in pixels as 96 dots per inch would give them, whatever the
    // display says.
    font->description = skintext::NewPixelFont(
        selected.GetFaceName().utf8_str().data(), PointsToPixels(selected.GetPointSize()),
        selected.GetWeight() >= wxFONTWEIGHT_BOLD, selected.GetStyle() != wxFONTSTYLE_NORMAL);
    font->underline = selected.GetUnderlined();
  } else {
    font->description = skintext::NewPixelFont("sans-serif", PointsToPixels(8), false, false);
  }
  wxGraphicsContext* context = surface.GetGraphicsContext();
  auto* cr = context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
  if (cr && cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
    graphics = new SkinTextGraphics;
    // The extra reference keeps the context valid until ReleaseGdiPlusText, even if the toolkit
    // drops its own.
    graphics->cr = cairo_reference(cr);
  }
}

void ReleaseGdiPlusText(SkinTextGraphics*& graphics, SkinTextFont*& font) {
  if (graphics) {
    cairo_destroy(graphics->cr);
    delete graphics;
    graphics = nullptr;
  }
  if (font) {
    pango_font_description_free(font->description);
    delete font;
    font = nullptr;
  }
}

void MeasureSkinText(wxDC& surface, SkinTextGraphics* graphics, SkinTextFont* font,
                     const wxString& text, int& width, int& height) {
  width = height = 0;
  if (text.empty()) return;
  if (!graphics || !font) {
    wxCoord w = 0, h = 0;
    surface.GetTextExtent(text, &w, &h);
    width = w;
    height = h;
    return;
  }
  const PangoRectangle logical =
      skintext::LogicalExtents(LayoutFor(graphics->cr, font, text).get());
  width = logical.width + 1;
  height = logical.height;
}

void DrawSkinText(wxDC& surface, SkinTextGraphics* graphics, SkinTextFont* font, int x, int y,
                  const wxString& text, const wxColour& colour, int boxWidth, int boxHeight) {
  if (text.empty()) return;
  if (!graphics || !font) {
    surface.SetTextForeground(wxColour(colour.Red(), colour.Green(), colour.Blue()));
    if (boxWidth == -1) {
      surface.DrawText(text, x, y);
    } else {
      wxDCClipper clip(surface, x, y, boxWidth, boxHeight);
      surface.DrawText(text, x, y);
    }
    return;
  }
  cairo_t* cr = graphics->cr;
  skintext::LayoutPtr layout = LayoutFor(cr, font, text);
  // The context is shared with later calls, so colour and clip are undone at the end; a clip left
  // behind would cut the next text too.
  cairo_save(cr);
  cairo_set_source_rgba(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                        1.0);
  if (boxWidth == -1) {
    cairo_move_to(cr, x, y);
  } else {
    cairo_rectangle(cr, x + 0.5, y + 0.5, std::max(boxWidth, 0), std::max(boxHeight, 0));
    cairo_clip(cr);
    // Negative sizes are raised to 0, since a negative Pango width would turn wrapping off.
    pango_layout_set_width(layout.get(), std::max(boxWidth, 0) * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    // cairo_clip clears the path and its current point, so the start position is set after it.
    cairo_move_to(cr, x + 0.5, y + 0.5);
  }
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
}

void MeasureTextByRanges(SkinTextGraphics* graphics, const wxString& text, SkinTextFont* font,
                         float& width, float& height) {
  width = height = 0.0f;
  if (!graphics || !font || text.empty()) return;
  skintext::LayoutPtr layout = LayoutFor(graphics->cr, font, text);
  pango_layout_set_width(layout.get(), 2048 * PANGO_SCALE);
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  const PangoRectangle logical = skintext::LogicalExtents(layout.get());
  // A logical width of 300 from x 0 gives 301; larger bounds are capped, so a height of 600 from y
  // 0 gives 513.
  width = static_cast<float>(std::min(logical.width, 2048) - logical.x + 1);
  height = static_cast<float>(std::min(logical.height, 512) - logical.y + 1);
}
