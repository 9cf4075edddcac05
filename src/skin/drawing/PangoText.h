#pragma once
// Internal to the skin's text engine (included by .cpp files only): Pango
// layouts over cairo with fonts sized in pixels, so measures and drawings do
// not depend on the display's resolution.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

namespace skintext {

struct LayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// A font of family (fontconfig substitutes a missing family, ending at the
// sans-serif face) at pixelSize pixels. The caller frees it with
// pango_font_description_free.
PangoFontDescription* NewPixelFont(const char* family, double pixelSize, bool bold, bool italic);
// A layout of utf8 text on cr in font: grey-scale anti-aliasing with hinted
// metrics, no wrapping, underlined when asked.
LayoutPtr NewLayout(cairo_t* cr, const char* utf8, const PangoFontDescription* font,
                    bool underline = false);
// The layout's logical extents in whole pixels.
PangoRectangle LogicalExtents(PangoLayout* layout);

}  // namespace skintext
