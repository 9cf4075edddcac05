/*
 * Renders an overlay item's text on a temporary canvas and converts the result into a
 * four-byte-per-pixel picture, where every pixel has the same colour and only the alpha differs.
 * The canvas is created twice: at 1 by 1 just to measure, then at the measured size to draw. Size,
 * format flag and picture are stored together at the end, once nothing can fail any more.
 */
#include "dialogs/OverlayTextCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "common/QVString.h"
#include "skin/drawing/CQVGdiCanvas.h"
#include "video/OverlayItems.h"

namespace {

std::mutex g_textCanvasLock;

// Larger pictures would not fit the output's textures.
constexpr int kMostTextSide = 4096;

// Clamped before scaling, so an out-of-range component cannot wrap round in the byte: 0.5 gives
// 128, 1.7 gives 255.
uint8_t ToByte(float component) {
  return static_cast<uint8_t>(std::lround(std::clamp(component, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

int RenderOverlayTextOnCanvas(TQVOverlayItem* item) {
  if (!item || item->text[0] == '\0') return 0;
  item->pictures.clear();
  const QVString text(item->text);
  const QVString family(item->fontName[0] ? item->fontName : "Arial");
  const float size = static_cast<float>(item->fontSize > 0 ? item->fontSize : 12);
  std::lock_guard<std::mutex> lock(g_textCanvasLock);
  CQVGdiCanvas canvas;
  float w = 0.0f, h = 0.0f;
  if (canvas.Create(1, 1, 1.0f) != 0) return 0;
  if (canvas.MeasureString(text, family, size, item->fontStyle, w, h) != 0) return 0;
  // Rounded up, so a text 10.2 pixels wide gets 11 columns and keeps its last one.
  const int width = std::clamp(static_cast<int>(std::ceil(w)), 0, kMostTextSide);
  const int height = std::clamp(static_cast<int>(std::ceil(h)), 0, kMostTextSide);
  if (width < 1 || height < 1 || canvas.Create(width, height, 1.0f) != 0) return 0;
  canvas.Clear();
  canvas.SetFillColour(1.0f, 1.0f, 1.0f, 1.0f);
  if (canvas.DrawString(0.0f, 0.0f, text, family, size, item->fontStyle, -1, 0, 0) != 0) return 0;
  const uint8_t* pixels = canvas.ReadPixels(0);
  if (!pixels) return 0;
  std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 4);
  const uint8_t b = ToByte(item->blue), g = ToByte(item->green), r = ToByte(item->red);
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
    const uint8_t* p = pixels + 4 * i;
    uint8_t* q = &picture[4 * i];
    q[0] = b;
    q[1] = g;
    q[2] = r;
    // The mean of the three colour bytes becomes the coverage: a glyph's inside gives 255, bare
    // background 0.
    q[3] = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
  }
  item->pictureWidth = width;
  item->pictureHeight = height;
  item->is32Bit = 1;
  item->pictures.push_back(std::move(picture));
  return 1;
}
