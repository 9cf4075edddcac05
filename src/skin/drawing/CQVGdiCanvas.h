#pragma once
// Off-screen drawing surface with a scale factor: callers draw in logical
// units, the canvas multiplies coordinates and sizes by its scale. Pixels
// read out are 32-bit B, G, R, A in memory and not premultiplied. Text uses
// fonts sized in pixels from a process-wide cache. Every drawing operation
// returns 0 on success, else the drawing engine's status; a failure leaves the
// canvas usable. GUI thread only; a canvas must not be shared between threads.
#include <cstdint>
#include <memory>

class QVString;
class CQVGdiImage;
// The drawing engine's surface type, as its own header declares it.
typedef struct _cairo_surface cairo_surface_t;

// Process-wide start and stop of the drawing engine, use-counted. The last
// stop frees the font cache; every stop deletes the scratch canvas of
// MeasureStringAtScale. Canvases must be deleted before the last stop.
void StartGdiPlus();
void StopGdiPlus();
int GetGdiPlusUseCount();
// Fonts in the cache: one per family (without regard to case), pixel size
// and style.
int GetCanvasFontCacheSize();
void FreeFontCache();

class CQVGdiCanvas {
 public:
  CQVGdiCanvas();
  ~CQVGdiCanvas();
  CQVGdiCanvas(const CQVGdiCanvas&) = delete;
  CQVGdiCanvas& operator=(const CQVGdiCanvas&) = delete;

  // Size in pixels = the logical size times scale, rounded; cleared to
  // transparent black, black pen of width 1, black brushes.
  int Create(int width, int height, float scale);

  float GetScale() const { return FScale; }
  int GetWidth() const { return FWidth; }
  int GetHeight() const { return FHeight; }

  // Colours are red, green, blue, alpha in 0..1.
  int SetPenColour(float r, float g, float b, float a);
  int SetPenWidth(float width);
  int SetBrushColour(float r, float g, float b, float a);  // shapes
  int SetFillColour(float r, float g, float b, float a);   // text

  // Outlines use the pen and are centred on pixel centres, so a 1-pixel line
  // at a whole coordinate covers exactly one row or column; fills use the
  // shape brush and cover whole pixels.
  int PlotPoint(float x, float y);
  int DrawLine(float x1, float y1, float x2, float y2);
  int DrawRectCorners(float x1, float y1, float x2, float y2);
  int DrawRect(float x, float y, float w, float h);
  int FillRectCorners(float x1, float y1, float x2, float y2, int border);
  int FillRect(float x, float y, float w, float h, int border);
  // The radius is in pixels (not scaled).
  int FillRoundedRect(float x, float y, float w, float h, float radius, int border);
  int DrawCircle(float cx, float cy, float r);
  int FillCircle(float cx, float cy, float r);
  // Angles in degrees, clockwise on the screen, not scaled.
  int FillPie(float x, float y, float w, float h, float start, float sweep);
  // Composites the source rectangle (source units) over this canvas, pixel
  // for pixel without stretching.
  int DrawCanvas(const CQVGdiCanvas& source, float sx, float sy, float dx, float dy, float w,
                 float h);
  // Composites the whole image at (x, y); an image without pixels draws
  // nothing.
  int DrawImage(float x, float y, const CQVGdiImage& image);
  int ClearTransparent();
  int Clear();  // opaque black

  // style: 0 bold, 1 italic, 2 bold italic, anything else regular. align -1
  // draws at the point (x, y); 0 to 8 place the text in the box (x, y, w, h)
  // without wrapping, clipped to it: 0 middle, then clockwise from the top
  // (1 top centre, 2 top right, 3 right middle, 4 bottom right, 5 bottom
  // centre, 6 bottom left, 7 left middle, 8 top left); above 8 top left. A box
  // narrower or lower than one pixel draws at the point.
  int DrawString(float x, float y, const QVString& text, const QVString& family, float size,
                 int style, int align, int w, int h);
  // Size of the text in pixels at size (nothing scaled): bounds plus 1.
  int MeasureString(const QVString& text, const QVString& family, float size, int style, float& w,
                    float& h);

  // The whole canvas into the canvas's own buffer (R and B exchanged when
  // asked); the buffer stays valid until the next read or the canvas's end.
  const uint8_t* ReadPixels(int swapRedBlue);
  // The w x h rectangle at (x, y) into destination (w x h pixels, tightly
  // packed). Parts of the rectangle outside the canvas read as transparent
  // black.
  int CopyPixels(int x, int y, int w, int h, uint8_t* destination);
  int GetBufferLength() const { return FWidth * FHeight * 4; }

 private:
  friend class CQVGdiImage;
  struct Engine;
  int Status() const;
  void ApplyColour(uint32_t argb) const;
  template <typename Path>
  int Stroke(Path path);
  template <typename Path>
  int Fill(Path path);

  float FScale = 1.0f;
  int FWidth = 0;
  int FHeight = 0;
  std::unique_ptr<uint8_t[]> FPixels;
  std::unique_ptr<Engine> FEngine;
  float FPenWidth = 1.0f;
  uint32_t FPenColour = 0xff000000u;
  uint32_t FShapeColour = 0xff000000u;
  uint32_t FTextColour = 0xff000000u;
};

// A picture a canvas can draw.
class CQVGdiImage {
 public:
  // A copy of a w x h array of B, G, R, A pixels (not premultiplied), rows of
  // stride pixels.
  CQVGdiImage(const uint8_t* pixels, int w, int h, int stride, float scale);
  // The w x h rectangle at (x, y) of source (clipped to it), with the
  // source's scale; no pixels when the source has none.
  CQVGdiImage(const CQVGdiImage& source, int x, int y, int w, int h);
  ~CQVGdiImage();
  CQVGdiImage& operator=(const CQVGdiImage&) = delete;

  float GetScale() const { return FScale; }
  int GetWidth() const { return FWidth; }
  int GetHeight() const { return FHeight; }
  bool HasBitmap() const { return FSurface != nullptr; }

 private:
  friend class CQVGdiCanvas;
  float FScale = 1.0f;
  int FWidth = 0;
  int FHeight = 0;
  cairo_surface_t* FSurface = nullptr;  // premultiplied ARGB
};

// Measures with a process-wide scratch canvas of that scale (made anew when
// the scale changes).
int MeasureStringAtScale(const QVString& text, const QVString& family, float size, int style,
                         float scale, float& w, float& h);
