/*
 * Builds Pango fonts and layouts whose sizes are in pixels. A description from NewPixelFont goes
 * into NewLayout, and LogicalExtents measures the result; the layout is released by its LayoutPtr,
 * while the font stays with the caller.
 */
#include "skin/drawing/PangoText.h"

namespace skintext {

PangoFontDescription* NewPixelFont(const char* family, double pixelSize, bool bold, bool italic) {
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, family && *family ? family : "sans-serif");
  // An absolute size bypasses the resolution. Pango counts in 1/1024 units, so 12 pixels are
  // passed as 12288.
  pango_font_description_set_absolute_size(font, pixelSize * PANGO_SCALE);
  pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(font, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return font;
}

LayoutPtr NewLayout(cairo_t* cr, const char* utf8, const PangoFontDescription* font,
                    bool underline) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  LayoutPtr layout(pango_cairo_create_layout(cr));
  PangoContext* context = pango_layout_get_context(layout.get());
  pango_cairo_context_set_font_options(context, options);
  pango_cairo_context_set_resolution(context, 96.0);
  // The context was changed after the layout was made, so the layout must be told to drop what it
  // derived from the old options.
  pango_layout_context_changed(layout.get());
  cairo_font_options_destroy(options);
  pango_layout_set_font_description(layout.get(), font);
  pango_layout_set_text(layout.get(), utf8 ? utf8 : "", -1);
  if (underline) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout.get(), attributes);
    // The layout holds its own reference by now.
    pango_attr_list_unref(attributes);
  }
  return layout;
}

PangoRectangle LogicalExtents(PangoLayout* layout) {
  PangoRectangle logical{};
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  return logical;
}

}  // namespace skintext
