/*
 * Converts between 3-byte and wider pixel arrays, exchanges red and blue, and copies or blends
 * rectangles of 4-byte pixels. The conversions are plain loops over byte counts. Both rectangle
 * routines go through ForEachRow, which clips once with ClipRect and then hands each row to the
 * given operation, so the operations themselves hold no bounds checks. Rectangle strides are in
 * pixels, not bytes.
 */
#include "skin/drawing/PixelRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void PackPixelsToRGB(const uint8_t* source, uint8_t* destination, int sourceBytes, int step) {
  if (step == 3) {
    if (sourceBytes > 0) std::memcpy(destination, source, sourceBytes);
    return;
  }
  // The first three bytes of each pixel are reversed and the rest dropped, so 8 bytes at step 4
  // become 6.
  for (int s = 0, d = 0; s < sourceBytes; s += step, d += 3) {
    destination[d] = source[s + 2];
    destination[d + 1] = source[s + 1];
    destination[d + 2] = source[s];
  }
}

void UnpackRGBToPixels(const uint8_t* source, uint8_t* destination, int destinationBytes,
                       int step) {
  if (step == 3) {
    if (destinationBytes > 0) std::memcpy(destination, source, destinationBytes);
    return;
  }
  // The destination size drives the loop. A step of 4 or more is needed here, as the fourth byte
  // is written as opaque alpha.
  for (int d = 0, s = 0; d < destinationBytes; d += step, s += 3) {
    destination[d] = source[s + 2];
    destination[d + 1] = source[s + 1];
    destination[d + 2] = source[s];
    destination[d + 3] = 255;
  }
}

void UnpackRGBWithAlpha(const uint8_t* rgb, const uint8_t* alpha, uint8_t* destination,
                        int destinationBytes, int step) {
  if (step == 3) {
    if (destinationBytes > 0) std::memcpy(destination, rgb, destinationBytes);
    return;
  }
  bool premultiplied = true;
  // Colours count as premultiplied only if none exceeds its alpha in the whole array; a single
  // brighter pixel makes all of them be treated as straight. Then 200 at alpha 128 becomes 100,
  // whereas 100 at alpha 128 in an array without such a pixel stays 100.
  for (int d = 0, p = 0; d < destinationBytes && premultiplied; d += step, ++p) {
    const uint8_t a = alpha[p];
    premultiplied = rgb[3 * p] <= a && rgb[3 * p + 1] <= a && rgb[3 * p + 2] <= a;
  }
  for (int d = 0, p = 0; d < destinationBytes; d += step, ++p) {
    const uint8_t a = alpha[p];
    for (int c = 0; c < 3; ++c) {
      const uint8_t value = rgb[3 * p + 2 - c];
      destination[d + c] = (premultiplied || a == 255)
                               ? value
                               : static_cast<uint8_t>(std::rint(float(a * value / 255.0f)));
    }
    destination[d + 3] = a;
  }
}

void SwapRedBlue32(const uint8_t* source, uint8_t* destination, int byteCount) {
  if (byteCount <= 0) return;
  // Rounds up to whole pixels, so a count of 5 touches 8 bytes in both arrays.
  const int pixels = (byteCount - 1) / 4 + 1;
  for (int i = 0; i < pixels; ++i) {
    // Both are read before anything is written, so source and destination may be the same array,
    // as in ReadPixels.
    const uint8_t b = source[4 * i];
    const uint8_t r = source[4 * i + 2];
    destination[4 * i] = r;
    destination[4 * i + 1] = source[4 * i + 1];
    destination[4 * i + 2] = b;
    destination[4 * i + 3] = source[4 * i + 3];
  }
}

namespace {

// Clips the rectangle to both arrays; false when nothing is left.
bool ClipRect(int& sx, int& sy, int sourceStride, int sourceHeight, int& dx, int& dy,
              int destinationStride, int destinationHeight, int& w, int& rows) {
  if (!(sx >= 0 && dx >= 0)) {
    // The larger overhang moves both corners, keeping source and destination aligned: sx -3, dx
    // -5, w 10 become 2, 0, 5.
    const int shift = std::max(-sx, -dx);
    sx += shift;
    dx += shift;
    w -= shift;
  }
  if (!(sy >= 0 && dy >= 0)) {
    const int shift = std::max(-sy, -dy);
    sy += shift;
    dy += shift;
    rows -= shift;
  }
  // Limiting by the strides keeps a row from running on into the next one.
  w = std::min({w, sourceStride - sx, destinationStride - dx});
  rows = std::min({rows, sourceHeight - sy, destinationHeight - dy});
  return w > 0 && rows > 0;
}

template <typename PixelOp>
void ForEachRow(const uint8_t* source, int sx, int sy, int sourceStride, int sourceHeight,
                uint8_t* destination, int dx, int dy, int destinationStride, int destinationHeight,
                int w, int rows, PixelOp op) {
  if (!source || !destination) return;
  if (!ClipRect(sx, sy, sourceStride, sourceHeight, dx, dy, destinationStride, destinationHeight, w,
                rows))
    return;
  for (int r = 0; r < rows; ++r) {
    op(source + (static_cast<size_t>(sy + r) * sourceStride + sx) * 4,
       destination + (static_cast<size_t>(dy + r) * destinationStride + dx) * 4, w);
  }
}

}  // namespace

void BlitPixelRect32(const uint8_t* source, int sx, int sy, int sourceStride, int sourceHeight,
                     uint8_t* destination, int dx, int dy, int destinationStride,
                     int destinationHeight, int w, int rows) {
  ForEachRow(source, sx, sy, sourceStride, sourceHeight, destination, dx, dy, destinationStride,
             destinationHeight, w, rows, [](const uint8_t* from, uint8_t* to, int pixels) {
               std::memmove(to, from, static_cast<size_t>(pixels) * 4);
             });
}

void BlendPixelRect32(const uint8_t* source, int sx, int sy, int sourceStride, int sourceHeight,
                      uint8_t* destination, int dx, int dy, int destinationStride,
                      int destinationHeight, int w, int rows) {
  ForEachRow(source, sx, sy, sourceStride, sourceHeight, destination, dx, dy, destinationStride,
             destinationHeight, w, rows, [](const uint8_t* from, uint8_t* to, int pixels) {
               for (int i = 0; i < pixels; ++i, from += 4, to += 4) {
                 // The destination's own alpha does not weigh in: 200 at alpha 128 over 100 gives
                 // about 150.2, cut to 150.
                 const double a = from[3] / 255.0;
                 for (int c = 0; c < 3; ++c) {
                   const double v = from[c] * a + to[c] * (1.0 - a);
                   to[c] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
                 }
                 to[3] = std::max(from[3], to[3]);
               }
             });
}
