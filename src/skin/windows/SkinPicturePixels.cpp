/*
 * Turns the decoded skin picture into pixel buffers and moves finished cairo drawings to a wx
 * device context. The two readers share ForEachInside for clipping and start from zeroed buffers,
 * so what lies outside the picture needs no code of its own. SkinComposition ties this together:
 * Load reads the background and creates a surface of equal size, Begin resets the surface to that
 * background, and CopyTo sends the result out. Load has to run before Begin.
 */
#include "skin/windows/SkinPicturePixels.h"

#include <cairo.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <cstring>
#include <vector>

#include "skin/drawing/PixelRoutines.h"
#include "skin/windows/QVBaseWindow.h"

namespace {

// Calls take(source offset in the picture, destination pixel index) for every
// pixel of the rectangle that lies inside the picture.
template <class Take>
void ForEachInside(const wxImage& image, int x, int y, int width, int height, Take take) {
  const int imageWidth = image.GetWidth();
  const int imageHeight = image.GetHeight();
  for (int row = 0; row < height; ++row) {
    const int sy = y + row;
    if (sy < 0 || sy >= imageHeight) continue;
    for (int column = 0; column < width; ++column) {
      const int sx = x + column;
      if (sx < 0 || sx >= imageWidth) continue;
      // A rectangle at x = -2 with width 4 skips columns 0 and 1; column 2 then reads picture
      // column 0. Widening to size_t first keeps the products from overflowing int.
      take(static_cast<size_t>(sy) * imageWidth + sx, static_cast<size_t>(row) * width + column);
    }
  }
}

}  // namespace

void ReadSkinPictureOpaque(int x, int y, int width, int height, uint8_t* pixels) {
  if (!pixels || width < 1 || height < 1) return;
  const size_t count = static_cast<size_t>(width) * height;
  std::vector<uint8_t> rgb(count * 3, 0);
  const wxImage* image = GetSkinImage();
  if (image && image->IsOk()) {
    const uint8_t* data = image->GetData();
    ForEachInside(*image, x, y, width, height, [&](size_t from, size_t to) {
      for (int c = 0; c < 3; ++c) rgb[to * 3 + c] = data[from * 3 + c];
    });
  }
  UnpackRGBToPixels(rgb.data(), pixels, static_cast<int>(count * 4), 4);
}

void ReadSkinPictureWithAlpha(int x, int y, int width, int height, uint8_t* pixels) {
  if (!pixels || width < 1 || height < 1) return;
  const size_t count = static_cast<size_t>(width) * height;
  std::vector<uint8_t> rgb(count * 3, 0);
  // Alpha starts at 0, so pixels that ForEachInside skips stay transparent.
  std::vector<uint8_t> alpha(count, 0);
  const wxImage* image = GetSkinImage();
  if (image && image->IsOk()) {
    const uint8_t* data = image->GetData();
    const uint8_t* imageAlpha = image->HasAlpha() ? image->GetAlpha() : nullptr;
    const bool masked = !imageAlpha && image->HasMask();
    const uint8_t mask[3] = {image->GetMaskRed(), image->GetMaskGreen(), image->GetMaskBlue()};
    ForEachInside(*image, x, y, width, height, [&](size_t from, size_t to) {
      const uint8_t* source = data + from * 3;
      for (int c = 0; c < 3; ++c) rgb[to * 3 + c] = source[c];
      if (imageAlpha)
        alpha[to] = imageAlpha[from];
      else
        alpha[to] = masked && source[0] == mask[0] && source[1] == mask[1] && source[2] == mask[2]
                        ? 0
                        : 255;
    });
  }
  UnpackRGBWithAlpha(rgb.data(), alpha.data(), pixels, static_cast<int>(count * 4), 4);
}

int CopySurfaceToDC(wxDC& dc, cairo_surface_t* surface) {
  if (!surface) return 0;
  wxGraphicsContext* context = dc.GetGraphicsContext();
  // The native context is a cairo_t only where wx draws through cairo, as on GTK.
  auto* cr = context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
  if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return 0;
  cairo_surface_flush(surface);
  cairo_save(cr);
  // Dropping the dc's own scale and origin puts surface pixel (0, 0) on the target's corner pixel;
  // the restore below gives them back for later drawing.
  cairo_identity_matrix(cr);
  // Source replaces the target pixels, alpha included, instead of blending over them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  return 1;
}

wxMemoryDC* GetLoadedSkinDC() {
  wxMemoryDC* dc = GetSkinBackBufferDC();
  const wxBitmap* bitmap = GetSkinBitmap();
  return dc && bitmap && bitmap->IsOk() && dc->IsOk() ? dc : nullptr;
}

SkinPixelSurface::~SkinPixelSurface() { Free(); }

void SkinPixelSurface::Free() {
  if (FContext) cairo_destroy(FContext);
  if (FSurface) cairo_surface_destroy(FSurface);
  FContext = nullptr;
  FSurface = nullptr;
}

void SkinPixelSurface::Create(int width, int height) {
  // The old surface points into FMemory, so it has to go before assign can move or overwrite that
  // memory.
  Free();
  FMemory.assign(static_cast<size_t>(width) * height * 4, 0);
  FSurface = cairo_image_surface_create_for_data(FMemory.data(), CAIRO_FORMAT_ARGB32, width, height,
                                                 width * 4);
  FContext = cairo_create(FSurface);
}

void SkinPixelSurface::Clear() {
  if (!FContext) return;
  cairo_save(FContext);
  cairo_set_operator(FContext, CAIRO_OPERATOR_CLEAR);
  cairo_paint(FContext);
  cairo_restore(FContext);
  cairo_surface_flush(FSurface);
}

void SkinComposition::Load(int x, int y, int width, int height) {
  FWidth = width;
  FHeight = height;
  FBackground.resize(static_cast<size_t>(width) * height * 4);
  ReadSkinPictureOpaque(x, y, width, height, FBackground.data());
  FSurface.Create(width, height);
}

cairo_t* SkinComposition::Begin() {
  // Drawing that cairo still holds back has to land before the memory is written directly, and
  // mark_dirty afterwards tells cairo to drop what it cached of the old pixels.
  cairo_surface_flush(FSurface.Surface());
  std::memcpy(FSurface.Data(), FBackground.data(), FBackground.size());
  cairo_surface_mark_dirty(FSurface.Surface());
  return FSurface.Context();
}

void SkinComposition::CopyTo(wxDC& dc) { CopySurfaceToDC(dc, FSurface.Surface()); }
