#pragma once
// Pixel routines over plain byte arrays, shared by the drawing canvas and the
// cairo-drawn controls. Pixels of 4 bytes are B, G, R, A in memory (the
// little-endian ARGB word). step is the byte size of one pixel on the 4-byte
// side; with step 3 every routine is a plain copy of the given byte count.
#include <cstdint>

// B, G, R, ... pixels of step bytes to packed R, G, B; walks the source while
// the offset is below sourceBytes.
void PackPixelsToRGB(const uint8_t* source, uint8_t* destination, int sourceBytes, int step);
// Packed R, G, B to B, G, R, 255 pixels of step bytes; walks the destination
// while the offset is below destinationBytes.
void UnpackRGBToPixels(const uint8_t* source, uint8_t* destination, int destinationBytes, int step);
// Packed R, G, B plus one alpha byte per pixel to B, G, R, A, premultiplied:
// data whose every colour byte is at most its alpha is taken as premultiplied
// already and copied; otherwise each colour becomes rint(alpha * c / 255).
void UnpackRGBWithAlpha(const uint8_t* rgb, const uint8_t* alpha, uint8_t* destination,
                        int destinationBytes, int step);
// Exchanges bytes 0 and 2 of ((byteCount - 1) / 4) + 1 pixels; none when
// byteCount <= 0. source and destination may be the same array.
void SwapRedBlue32(const uint8_t* source, uint8_t* destination, int byteCount);

// Copies rows of w 4-byte pixels from (sx, sy) of the source to (dx, dy) of
// the destination; strides and heights in pixels. The rectangle is clipped to
// both arrays on every side: pixels that would fall outside either are left
// out, so no call reads or writes outside them.
void BlitPixelRect32(const uint8_t* source, int sx, int sy, int sourceStride, int sourceHeight,
                     uint8_t* destination, int dx, int dy, int destinationStride,
                     int destinationHeight, int w, int rows);
// Like BlitPixelRect32, but each pixel is blended over the destination by the
// source alpha (non-premultiplied); the destination keeps the larger alpha.
void BlendPixelRect32(const uint8_t* source, int sx, int sy, int sourceStride, int sourceHeight,
                      uint8_t* destination, int dx, int dy, int destinationStride,
                      int destinationHeight, int w, int rows);
