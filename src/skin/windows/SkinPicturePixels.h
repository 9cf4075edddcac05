#pragma once
// Pixel memory of the cairo-drawn controls (waveform display, jog wheel):
// rectangles of the decoded skin picture read into 4-byte B, G, R, A pixels,
// and the one copy of a finished composition into a control's bitmap.
// GUI thread only; nothing here allocates per call except the readers, which
// run when a skin loads.
#include <cstddef>
#include <cstdint>
#include <vector>

class wxDC;
class wxMemoryDC;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// The width x height rectangle of the skin picture at (x, y) as B, G, R, 255
// pixels (stride width x 4). Pixels outside the picture, or all of them
// without one, are opaque black.
void ReadSkinPictureOpaque(int x, int y, int width, int height, uint8_t* pixels);
// The same rectangle with the picture's own transparency, premultiplied for
// cairo. A picture without an alpha channel is opaque except where its mask
// colour lies; pixels outside the picture are transparent.
void ReadSkinPictureWithAlpha(int x, int y, int width, int height, uint8_t* pixels);
// Copies surface (its whole size, operator source) to (0, 0) of dc through
// dc's cairo context. 1 when copied, 0 when dc offers no cairo context.
int CopySurfaceToDC(wxDC& dc, cairo_surface_t* surface);
// The skin picture's surface while a picture is loaded, else null.
wxMemoryDC* GetLoadedSkinDC();

// An ARGB32 image surface over pixel memory of its own (stride width x 4),
// with a context on it.
class SkinPixelSurface {
 public:
  SkinPixelSurface() = default;
  ~SkinPixelSurface();
  SkinPixelSurface(const SkinPixelSurface&) = delete;
  SkinPixelSurface& operator=(const SkinPixelSurface&) = delete;

  // Transparent pixels of the size; the old surface goes.
  void Create(int width, int height);
  // Paints every pixel transparent.
  void Clear();
  uint8_t* Data() { return FMemory.data(); }
  size_t Size() const { return FMemory.size(); }
  cairo_surface_t* Surface() const { return FSurface; }
  cairo_t* Context() const { return FContext; }

 private:
  void Free();
  std::vector<uint8_t> FMemory;
  cairo_surface_t* FSurface = nullptr;
  cairo_t* FContext = nullptr;
};

// What a cairo-drawn control paints on each tick: its background, read from
// the skin picture when the skin loads, under the composition surface.
class SkinComposition {
 public:
  // Reads the width x height background at (x, y) of the skin picture.
  void Load(int x, int y, int width, int height);
  // The background copied into the surface, ready to paint over; its context.
  cairo_t* Begin();
  // The finished picture copied once into dc (see CopySurfaceToDC).
  void CopyTo(wxDC& dc);
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  cairo_t* Context() const { return FSurface.Context(); }

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<uint8_t> FBackground;  // B, G, R, 255
  SkinPixelSurface FSurface;
};
