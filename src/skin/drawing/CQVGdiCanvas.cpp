/*
 * Draws shapes, text and pictures with cairo on one premultiplied image surface per canvas. Shape
 * methods scale their coordinates and hand a path to Stroke or Fill; these, like text and picture
 * drawing, go through Run, which restores the context so that no transform, clip or operator
 * reaches the next call. Setters only store values, applied at the next draw. Create has to come
 * first, since it makes the context and resets pen and brushes. Pixels leave through FPixels,
 * where ReadStraight undoes the premultiplication.
 */
#include "skin/drawing/CQVGdiCanvas.h"

#include <wx/string.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "common/QVString.h"
#include "skin/drawing/PangoText.h"
#include "skin/drawing/PixelRoutines.h"

namespace {

constexpr double kCanvasPi = 3.14159265358979323846;

struct FontCacheKey {
  QVString family;
  float size;
  int style;
};

// Family is compared without case, so "Arial" and "ARIAL" at one size share an entry, while sizes
// 12 and 12.5 get two.
struct FontCacheOrder {
  bool operator()(const FontCacheKey& a, const FontCacheKey& b) const {
    const int byFamily = a.family.compareNoCase(b.family);
    if (byFamily != 0) return byFamily < 0;
    if (a.size != b.size) return a.size < b.size;
    return a.style < b.style;
  }
};

int g_gdiPlusUseCount = 0;
// Owns its descriptions: pointers from GetCachedFont stay good until FreeFontCache, and their
// users must not free them.
std::map<FontCacheKey, PangoFontDescription*, FontCacheOrder> g_canvasFontCache;
CQVGdiCanvas* g_scratchCanvas = nullptr;

std::string Utf8(const QVString& text) { return std::string(text.toWxString().utf8_str().data()); }

// Style words of the callers: 0 bold, 1 italic, 2 bold italic, else regular.
PangoFontDescription* GetCachedFont(const QVString& family, float size, int style) {
  const FontCacheKey key{family, size, style};
  auto found = g_canvasFontCache.find(key);
  if (found != g_canvasFontCache.end()) return found->second;
  const bool bold = style == 0 || style == 2;
  const bool italic = style == 1 || style == 2;
  PangoFontDescription* font = skintext::NewPixelFont(Utf8(family).c_str(), size, bold, italic);
  g_canvasFontCache.emplace(key, font);
  return font;
}

// Each channel is clamped after scaling, so values outside 0..1 saturate instead of spilling into
// the neighbouring byte. For example (1, 0.5, 0, 1) gives 0xffff8000, as 127.5 rounds to 128.
uint32_t ToArgb(float r, float g, float b, float a) {
  auto byte = [](float v) {
    const float scaled = v * 255.0f;
    return static_cast<uint32_t>(std::clamp(std::rint(scaled), 0.0f, 255.0f));
  };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

int RoundToInt(float v) { return static_cast<int>(std::rint(v)); }

// Un-premultiplied B, G, R, A rows of a premultiplied image surface.
void ReadStraight(cairo_surface_t* surface, uint8_t* out) {
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  if (!data) return;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    uint8_t* o = out + static_cast<size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x, o += 4) {
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      o[3] = static_cast<uint8_t>(a);
      for (int c = 0; c < 3; ++c) {
        const uint32_t v = (p >> (8 * c)) & 0xff;
        // Adding a / 2 rounds to nearest: v 64 with a 128 gives (16320 + 64) / 128 = 128. Zero
        // alpha is handled apart because it would divide by zero.
        o[c] = a == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (v * 255 + a / 2) / a));
      }
    }
  }
}

// A premultiplied image surface from straight B, G, R, A pixels.
cairo_surface_t* NewSurfaceFrom(const uint8_t* pixels, int w, int h, int stride) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // cairo reports failure through the status of an error surface, not a null pointer. The null
  // returned here leaves the image without a bitmap.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int rowBytes = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * rowBytes);
    const uint8_t* in = pixels + static_cast<size_t>(y) * stride * 4;
    for (int x = 0; x < w; ++x, in += 4) {
      const uint32_t a = in[3];
      uint32_t p = a << 24;
      // Premultiplies with rounding: 200 at alpha 128 becomes (25600 + 127) / 255 = 100.
      for (int c = 0; c < 3; ++c) p |= ((in[c] * a + 127) / 255) << (8 * c);
      row[x] = p;
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

struct CQVGdiCanvas::Engine {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  ~Engine() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }
};

void StartGdiPlus() {
  // Pango and fontconfig start on first use; only the users are counted.
  ++g_gdiPlusUseCount;
}

void StopGdiPlus() {
  delete g_scratchCanvas;
  g_scratchCanvas = nullptr;
  // An unmatched stop leaves the count at zero; a negative count would make a later start and stop
  // pair miss the zero that frees the fonts.
  if (g_gdiPlusUseCount <= 0) return;
  if (--g_gdiPlusUseCount == 0) FreeFontCache();
}

int GetGdiPlusUseCount() { return g_gdiPlusUseCount; }

int GetCanvasFontCacheSize() { return static_cast<int>(g_canvasFontCache.size()); }

void FreeFontCache() {
  for (auto& entry : g_canvasFontCache) pango_font_description_free(entry.second);
  g_canvasFontCache.clear();
}

// Defined here, where Engine is a complete type, as unique_ptr needs that to delete one.
CQVGdiCanvas::CQVGdiCanvas() = default;
CQVGdiCanvas::~CQVGdiCanvas() = default;

// May be called again: the old buffer and context are replaced and pen and brushes go back to
// their defaults. A 101 x 33 canvas at scale 1.5 is 151.5 x 49.5, which rounds to 152 x 50 pixels.
int CQVGdiCanvas::Create(int width, int height, float scale) {
  FScale = scale;
  FWidth = std::max(0, RoundToInt(float(width * scale)));
  FHeight = std::max(0, RoundToInt(float(height * scale)));
  FPixels.reset(new uint8_t[static_cast<size_t>(FWidth) * FHeight * 4 + 4]());
  FEngine = std::make_unique<Engine>();
  FEngine->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, FWidth, FHeight);
  FEngine->cr = cairo_create(FEngine->surface);
  cairo_set_antialias(FEngine->cr, CAIRO_ANTIALIAS_BEST);
  FPenColour = FShapeColour = FTextColour = 0xff000000u;
  FPenWidth = 1.0f;
  return ClearTransparent();
}

int CQVGdiCanvas::Status() const {
  if (!FEngine || !FEngine->cr) return CAIRO_STATUS_NULL_POINTER;
  return cairo_status(FEngine->cr);
}

// Takes straight colour; cairo multiplies by alpha itself. Needs an engine, so it is called from
// inside Run, past the null check.
void CQVGdiCanvas::ApplyColour(uint32_t argb) const {
  cairo_set_source_rgba(FEngine->cr, ((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0,
                        (argb & 0xff) / 255.0, (argb >> 24) / 255.0);
}

int CQVGdiCanvas::SetPenColour(float r, float g, float b, float a) {
  FPenColour = ToArgb(r, g, b, a);
  return 0;
}

int CQVGdiCanvas::SetPenWidth(float width) {
  // Scaled when set, not when drawn, so call this after Create, which fixes FScale and resets the
  // width to 1 pixel.
  FPenWidth = FScale * width;
  return 0;
}

int CQVGdiCanvas::SetBrushColour(float r, float g, float b, float a) {
  FShapeColour = ToArgb(r, g, b, a);
  return 0;
}

int CQVGdiCanvas::SetFillColour(float r, float g, float b, float a) {
  FTextColour = ToArgb(r, g, b, a);
  return 0;
}

namespace {

// Runs one drawing step on the canvas's context with its state restored
// afterwards; the status of the context is the result.
template <typename Draw>
int Run(cairo_t* cr, Draw draw) {
  if (!cr) return CAIRO_STATUS_NULL_POINTER;
  cairo_save(cr);
  draw(cr);
  cairo_restore(cr);
  return cairo_status(cr);
}

}  // namespace

// Pixel (i, j) covers [i, i + 1) x [j, j + 1). Outlines are drawn half a pixel
// further on, so a stroke at a whole coordinate lies on that pixel's centre.
template <typename Path>
int CQVGdiCanvas::Stroke(Path path) {
  return Run(FEngine ? FEngine->cr : nullptr, [&](cairo_t* cr) {
    // Has to precede path(cr) to shift its points: a horizontal line at y 3 with pen width 1 is
    // then centred on 3.5 and fills row 3 exactly.
    cairo_translate(cr, 0.5, 0.5);
    path(cr);
    ApplyColour(FPenColour);
    cairo_set_line_width(cr, FPenWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr);
  });
}

template <typename Path>
int CQVGdiCanvas::Fill(Path path) {
  return Run(FEngine ? FEngine->cr : nullptr, [&](cairo_t* cr) {
    path(cr);
    ApplyColour(FShapeColour);
    cairo_fill(cr);
  });
}

// Uses the shape brush, not the pen. Rounding down keeps the square on the pixel grid, so x 3 at
// scale 1.5 lands on column 4.
int CQVGdiCanvas::PlotPoint(float x, float y) {
  const float s = FScale;
  return Fill(
      [&](cairo_t* cr) { cairo_rectangle(cr, std::floor(s * x), std::floor(s * y), 1, 1); });
}

int CQVGdiCanvas::DrawLine(float x1, float y1, float x2, float y2) {
  const float s = FScale;
  return Stroke([&](cairo_t* cr) {
    cairo_move_to(cr, s * x1, s * y1);
    cairo_line_to(cr, s * x2, s * y2);
  });
}

int CQVGdiCanvas::DrawRectCorners(float x1, float y1, float x2, float y2) {
  const float s = FScale;
  return Stroke(
      [&](cairo_t* cr) { cairo_rectangle(cr, s * x1, s * y1, s * x2 - s * x1, s * y2 - s * y1); });
}

// The far edge is pulled in by one pixel so that a 1-pixel outline stays inside the box: x 2, w 5
// at scale 1 strokes columns 2 and 6.
int CQVGdiCanvas::DrawRect(float x, float y, float w, float h) {
  const float s = FScale;
  return Stroke([&](cairo_t* cr) { cairo_rectangle(cr, s * x, s * y, s * w - 1, s * h - 1); });
}

// Corners are inclusive, hence the extra pixel: x 2 to 6 at scale 1 fills columns 2 to 6, the same
// extent as the outline of DrawRectCorners.
int CQVGdiCanvas::FillRectCorners(float x1, float y1, float x2, float y2, int border) {
  const float s = FScale;
  const int status = Fill([&](cairo_t* cr) {
    cairo_rectangle(cr, s * x1, s * y1, (s * x2 - s * x1) + 1, (s * y2 - s * y1) + 1);
  });
  return border ? DrawRectCorners(x1, y1, x2, y2) : status;
}

int CQVGdiCanvas::FillRect(float x, float y, float w, float h, int border) {
  const float s = FScale;
  const int status = Fill([&](cairo_t* cr) { cairo_rectangle(cr, s * x, s * y, s * w, s * h); });
  return border ? DrawRect(x, y, w, h) : status;
}

int CQVGdiCanvas::FillRoundedRect(float x, float y, float w, float h, float radius, int border) {
  const float s = FScale;
  const double left = s * x, top = s * y;
  const double right = left + s * w - 1, bottom = top + s * h - 1;
  const double d = 2.0 * radius;
  // Four quarter arcs of d x d boxes, clockwise from the top-left corner.
  auto path = [&](cairo_t* cr) {
    auto arc = [cr, d](double boxX, double boxY, double startDegrees) {
      const double a = startDegrees * kCanvasPi / 180.0;
      // cairo_arc joins itself to the current point, which draws the straight sides between
      // corners. With left 0, w 10, radius 2 and scale 1, right is 9 and the top-right arc is
      // centred on x 7.
      cairo_arc(cr, boxX + d / 2, boxY + d / 2, d / 2, a, a + kCanvasPi / 2);
    };
    cairo_new_sub_path(cr);
    arc(left, top, 180);
    arc(right - d, top, 270);
    arc(right - d, bottom - d, 0);
    arc(left, bottom - d, 90);
    cairo_close_path(cr);
  };
  const int status = Fill(path);
  return border ? Stroke(path) : status;
}

int CQVGdiCanvas::DrawCircle(float cx, float cy, float r) {
  const float s = FScale;
  return Stroke([&](cairo_t* cr) {
    // The path is not part of what cairo_save keeps, so without a new sub-path a current point
    // left by an earlier step, such as the move in DrawString, would be joined to the circle by a
    // line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, s * cx, s * cy, s * r, 0, 2 * kCanvasPi);
  });
}

int CQVGdiCanvas::FillCircle(float cx, float cy, float r) {
  const float s = FScale;
  return Fill([&](cairo_t* cr) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, s * cx, s * cy, s * r, 0, 2 * kCanvasPi);
  });
}

int CQVGdiCanvas::FillPie(float x, float y, float w, float h, float start, float sweep) {
  const float s = FScale;
  const double sw = s * w, sh = s * h;
  // A zero scale cannot be inverted and would put the context into an error state.
  if (sw <= 0 || sh <= 0) return Status();
  return Fill([&](cairo_t* cr) {
    // The ellipse is a unit circle under a stretched matrix. Points are transformed as they are
    // added, so the matrix can be restored before Fill paints.
    cairo_save(cr);
    cairo_translate(cr, s * x + sw / 2, s * y + sh / 2);
    cairo_scale(cr, sw / 2, sh / 2);
    cairo_move_to(cr, 0, 0);
    const double a1 = start * kCanvasPi / 180.0, a2 = (start + sweep) * kCanvasPi / 180.0;
    // cairo_arc raises the end angle until it passes the start, so a sweep of -90 would paint the
    // other three quarters; the negative form goes backwards instead.
    if (sweep >= 0)
      cairo_arc(cr, 0, 0, 1, a1, a2);
    else
      cairo_arc_negative(cr, 0, 0, 1, a1, a2);
    cairo_close_path(cr);
    cairo_restore(cr);
  });
}

int CQVGdiCanvas::DrawCanvas(const CQVGdiCanvas& source, float sx, float sy, float dx, float dy,
                             float w, float h) {
  if (!source.FEngine || !FEngine) return CAIRO_STATUS_NULL_POINTER;
  const float s = FScale;
  // Each corner uses its own canvas's scale: sx 10 at source scale 2 is pixel 20, and with dx 30
  // at scale 1 the source is placed at 10, bringing pixel 20 to column 30.
  const int srcX = RoundToInt(sx * source.FScale), srcY = RoundToInt(sy * source.FScale);
  const int width = w > 0 ? RoundToInt(s * w) : static_cast<int>(w);
  const int height = h > 0 ? RoundToInt(s * h) : static_cast<int>(h);
  const int dstX = RoundToInt(s * dx), dstY = RoundToInt(s * dy);
  if (width <= 0 || height <= 0) return Status();
  cairo_surface_flush(source.FEngine->surface);
  return Run(FEngine->cr, [&](cairo_t* cr) {
    cairo_set_source_surface(cr, source.FEngine->surface, dstX - srcX, dstY - srcY);
    cairo_rectangle(cr, dstX, dstY, width, height);
    cairo_fill(cr);
  });
}

int CQVGdiCanvas::DrawImage(float x, float y, const CQVGdiImage& image) {
  if (!image.FSurface) return Status();
  // Only the position is scaled; the picture's width and height are already pixels.
  const int dstX = RoundToInt(FScale * x), dstY = RoundToInt(FScale * y);
  return Run(FEngine ? FEngine->cr : nullptr, [&](cairo_t* cr) {
    cairo_set_source_surface(cr, image.FSurface, dstX, dstY);
    cairo_rectangle(cr, dstX, dstY, image.FWidth, image.FHeight);
    cairo_fill(cr);
  });
}

int CQVGdiCanvas::ClearTransparent() {
  return Run(FEngine ? FEngine->cr : nullptr, [](cairo_t* cr) {
    // CLEAR zeroes all channels; painting a transparent colour with the default operator would
    // leave the pixels as they were.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
  });
}

int CQVGdiCanvas::Clear() {
  return Run(FEngine ? FEngine->cr : nullptr, [](cairo_t* cr) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_paint(cr);
  });
}

int CQVGdiCanvas::DrawString(float x, float y, const QVString& text, const QVString& family,
                             float size, int style, int align, int w, int h) {
  if (!FEngine) return CAIRO_STATUS_NULL_POINTER;
  const float s = FScale;
  x *= s;
  y *= s;
  // Scaled before the cache lookup, so the key holds pixels and one logical size at two scales
  // makes two entries.
  size *= s;
  w = RoundToInt(float(s * w));
  h = RoundToInt(float(s * h));
  if (align == -1)
    w = h = 0;
  else if (w < 1 || h < 1)
    align = -1;
  PangoFontDescription* font = GetCachedFont(family, size, style);
  return Run(FEngine->cr, [&](cairo_t* cr) {
    skintext::LayoutPtr layout = skintext::NewLayout(cr, Utf8(text).c_str(), font);
    ApplyColour(FTextColour);
    if (align == -1) {
      cairo_move_to(cr, x, y);
      pango_cairo_show_layout(cr, layout.get());
      return;
    }
    // Horizontal and vertical place in the box: 0 near, 1 centre, 2 far.
    static const int kPlaces[9][2] = {{1, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 2},
                                      {1, 2}, {0, 2}, {0, 1}, {0, 0}};
    const int* place = align <= 8 && align >= 0 ? kPlaces[align] : kPlaces[8];
    const PangoRectangle logical = skintext::LogicalExtents(layout.get());
    // Each place step is half the slack: w 100 with text 40 wide starts at 30 when centred, at 60
    // when far. Text wider than the box gives a negative offset and is cut by the clip.
    const double left = x + (w - logical.width) * place[0] / 2.0 - logical.x;
    const double top = y + (h - logical.height) * place[1] / 2.0 - logical.y;
    // Clipping also empties the path, so the move to the text origin has to come after it; Run
    // lifts the clip again.
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_move_to(cr, left, top);
    pango_cairo_show_layout(cr, layout.get());
  });
}

int CQVGdiCanvas::MeasureString(const QVString& text, const QVString& family, float size, int style,
                                float& w, float& h) {
  w = h = 0.0f;
  if (!FEngine) return CAIRO_STATUS_NULL_POINTER;
  PangoFontDescription* font = GetCachedFont(family, size, style);
  skintext::LayoutPtr layout = skintext::NewLayout(FEngine->cr, Utf8(text).c_str(), font);
  const PangoRectangle logical = skintext::LogicalExtents(layout.get());
  w = static_cast<float>(logical.width - logical.x + 1);
  h = static_cast<float>(logical.height - logical.y + 1);
  return Status();
}

// Returns null before Create. The buffer is shared with CopyPixels, so that call also overwrites
// what an earlier pointer shows.
const uint8_t* CQVGdiCanvas::ReadPixels(int swapRedBlue) {
  if (!FEngine) return FPixels.get();
  ReadStraight(FEngine->surface, FPixels.get());
  if (swapRedBlue) SwapRedBlue32(FPixels.get(), FPixels.get(), GetBufferLength());
  return FPixels.get();
}

int CQVGdiCanvas::CopyPixels(int x, int y, int w, int h, uint8_t* destination) {
  if (!destination || w <= 0 || h <= 0) return Status();
  // Clearing first is what makes uncovered parts read as zero: on a canvas 100 wide, x 90 and w 20
  // copy 10 columns and leave 10 cleared.
  std::memset(destination, 0, static_cast<size_t>(w) * h * 4);
  if (!FEngine) return CAIRO_STATUS_NULL_POINTER;
  ReadStraight(FEngine->surface, FPixels.get());
  BlitPixelRect32(FPixels.get(), x, y, FWidth, FHeight, destination, 0, 0, w, h, w, h);
  return Status();
}

CQVGdiImage::CQVGdiImage(const uint8_t* pixels, int w, int h, int stride, float scale)
    : FScale(scale), FWidth(std::max(w, 0)), FHeight(std::max(h, 0)) {
  // A stride below w would make rows overlap, so such input, like a null array, leaves an image
  // with a size but no bitmap.
  if (pixels && w > 0 && h > 0 && stride >= w) FSurface = NewSurfaceFrom(pixels, w, h, stride);
}

CQVGdiImage::CQVGdiImage(const CQVGdiImage& source, int x, int y, int w, int h)
    : FScale(source.FScale), FWidth(std::max(w, 0)), FHeight(std::max(h, 0)) {
  if (!source.FSurface || FWidth == 0 || FHeight == 0) return;
  FSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, FWidth, FHeight);
  cairo_t* cr = cairo_create(FSurface);
  // The negative offset brings source pixel (x, y) to the new origin. Parts outside the source
  // stay transparent, and the image keeps the size w x h.
  cairo_set_source_surface(cr, source.FSurface, -x, -y);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
}

CQVGdiImage::~CQVGdiImage() {
  if (FSurface) cairo_surface_destroy(FSurface);
}

int MeasureStringAtScale(const QVString& text, const QVString& family, float size, int style,
                         float scale, float& w, float& h) {
  if (g_scratchCanvas && g_scratchCanvas->GetScale() != scale) {
    delete g_scratchCanvas;
    g_scratchCanvas = nullptr;
  }
  // Kept between calls until the scale changes or StopGdiPlus deletes it. Its 100 x 100 size does
  // not bound the text, which is laid out without a width limit.
  if (!g_scratchCanvas) {
    g_scratchCanvas = new CQVGdiCanvas;
    g_scratchCanvas->Create(100, 100, scale);
  }
  return g_scratchCanvas->MeasureString(text, family, size, style, w, h);
}
