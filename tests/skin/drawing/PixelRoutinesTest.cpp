// Byte-order swaps, premultiplication and clipped rectangle copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skin/drawing/PixelRoutines.h"

namespace {

// A w x h image whose pixel (x, y) holds B = x, G = y, R = tag, A = 255.
std::vector<uint8_t> Numbered(int w, int h, uint8_t tag) {
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
      // Each pixel carries its own position, so a copied pixel tells which source pixel it came
      // from. The casts keep that true while w and h are at most 256.
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = tag;
      p[3] = 255;
    }
  return pixels;
}

}  // namespace

TEST(PixelRoutines, PackAndUnpackRGB) {
  const uint8_t bgra[] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t rgb[6] = {};
  // The length counts bytes on the four-byte side, here and in UnpackRGBToPixels: 8 bytes are two
  // pixels, which become 6 bytes of RGB.
  PackPixelsToRGB(bgra, rgb, sizeof bgra, 4);
  EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6), (std::vector<uint8_t>{3, 2, 1, 7, 6, 5}));
  uint8_t back[8] = {};
  UnpackRGBToPixels(rgb, back, sizeof back, 4);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 8),
            (std::vector<uint8_t>{1, 2, 3, 255, 5, 6, 7, 255}));
  uint8_t copy[5] = {};
  PackPixelsToRGB(bgra, copy, 5, 3);  // step 3: a plain copy
  EXPECT_EQ(std::vector<uint8_t>(copy, copy + 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST(PixelRoutines, UnpackWithAlphaPremultipliesUnlessAlreadyPremultiplied) {
  struct Case {
    const char* what;
    // One alpha byte goes with each three bytes of rgb; the size of bgra sets the length passed to
    // the routine.
    std::vector<uint8_t> rgb, alpha, bgra;
  } cases[] = {
      {"opaque picture unchanged",
       {200, 100, 50, 1, 2, 3},
       {255, 255},
       {50, 100, 200, 255, 3, 2, 1, 255}},
      {"straight alpha gets premultiplied", {200, 100, 50}, {128}, {25, 50, 100, 128}},
      // One pixel breaks the premultiplied test, so every pixel is multiplied.
      {"mixed", {10, 10, 10, 200, 0, 0}, {20, 100}, {1, 1, 1, 20, 0, 0, 78, 100}},
      {"already premultiplied copied",
       {10, 20, 30, 0, 0, 0},
       {30, 0},
       {30, 20, 10, 30, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out(c.bgra.size(), 0xee);
    // Pixels count as premultiplied while no colour exceeds its alpha. In "mixed" the first pixel
    // passes (10 <= 20) but the second does not (200 > 100), so both are multiplied: 10 * 20 / 255
    // = 0.78 gives 1 and 200 * 100 / 255 = 78.4 gives 78, rounded to nearest.
    UnpackRGBWithAlpha(c.rgb.data(), c.alpha.data(), out.data(), static_cast<int>(out.size()), 4);
    EXPECT_EQ(out, c.bgra) << c.what;
  }
}

TEST(PixelRoutines, SwapRedBlueCountsPartialPixels) {
  uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  SwapRedBlue32(pixels, pixels, 5);  // (5 - 1) / 4 + 1 = 2 pixels
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 12),
            (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8, 9, 10, 11, 12}));
  // The formula above would make one pixel of a zero length, since (0 - 1) / 4 + 1 = 1 in integer
  // division. Byte 0 must stay 3, so zero has to be handled as nothing to do.
  SwapRedBlue32(pixels, pixels, 0);
  EXPECT_EQ(pixels[0], 3);
}

TEST(PixelRoutines, BlitIsClippedToSourceAndDestination) {
  constexpr int kSrcW = 8, kSrcH = 12, kDstW = 6, kDstH = 5;
  const std::vector<uint8_t> source = Numbered(kSrcW, kSrcH, 7);
  struct Case {
    const char* what;
    int sx, sy, dx, dy, w, rows;
    // Clipping one side moves the start on the other side too. With a destination row of -3 and 10
    // rows, source rows 0 to 2 are dropped and row 3 lands on row 0; of the 7 rows left, 5 fit.
    // With a source corner of (-1, -2) and a 3 x 3 block, 2 columns and 1 row remain, starting at
    // (1, 2).
    int firstDx, firstDy, firstSx, firstSy, copiedW, copiedRows;  // expected copied block
  } cases[] = {
      {"inside", 1, 1, 2, 1, 3, 2, 2, 1, 1, 1, 3, 2},
      {"negative destination row skips source rows", 0, 0, 0, -3, 4, 10, 0, 0, 0, 3, 4, 5},
      {"negative destination column", 0, 2, -2, 0, 5, 2, 0, 0, 2, 2, 3, 2},
      {"past the destination's right and bottom", 0, 0, 4, 3, 5, 5, 4, 3, 0, 0, 2, 2},
      {"past the source's right and bottom", 6, 10, 0, 0, 4, 4, 0, 0, 6, 10, 2, 2},
      {"negative source corner", -1, -2, 0, 0, 3, 3, 1, 2, 0, 0, 2, 1},
      {"nothing left", 0, 0, 6, 0, 2, 2, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> destination(kDstW * kDstH * 4, 0);
    BlitPixelRect32(source.data(), c.sx, c.sy, kSrcW, kSrcH, destination.data(), c.dx, c.dy, kDstW,
                    kDstH, c.w, c.rows);
    for (int y = 0; y < kDstH; ++y)
      for (int x = 0; x < kDstW; ++x) {
        const uint8_t* p = &destination[(y * kDstW + x) * 4];
        const bool inBlock = x >= c.firstDx && x < c.firstDx + c.copiedW && y >= c.firstDy &&
                             y < c.firstDy + c.copiedRows;
        if (inBlock) {
          EXPECT_EQ(p[0], c.firstSx + (x - c.firstDx)) << c.what << " at " << x << "," << y;
          EXPECT_EQ(p[1], c.firstSy + (y - c.firstDy)) << c.what << " at " << x << "," << y;
          EXPECT_EQ(p[2], 7) << c.what;
        } else {
          // The tag 7 is never zero, so byte 2 tells a copied pixel from an untouched one even
          // where the source position is (0, 0).
          EXPECT_EQ(p[2], 0) << c.what << " wrote outside at " << x << "," << y;
        }
      }
  }
}

TEST(PixelRoutines, BlendMixesBySourceAlphaAndKeepsTheLargerAlpha) {
  const uint8_t source[] = {200, 100, 0, 128, 10, 20, 30, 255, 10, 20, 30, 0};
  uint8_t destination[] = {0, 50, 200, 200, 1, 2, 3, 4, 99, 98, 97, 96};
  // The three pixels cover a partial alpha, a full alpha that replaces the colour, and a zero
  // alpha that leaves the destination as it was.
  BlendPixelRect32(source, 0, 0, 3, 1, destination, 0, 0, 3, 1, 3, 1);
  // a = 128 / 255: 200a = 100.39, 100a + 50(1 - a) = 75.1, 200(1 - a) = 99.6, each cut;
  // the larger alpha stays.
  EXPECT_EQ(std::vector<uint8_t>(destination, destination + 12),
            (std::vector<uint8_t>{100, 75, 99, 200, 10, 20, 30, 255, 99, 98, 97, 96}));
  uint8_t clipped[] = {1, 1, 1, 1};
  BlendPixelRect32(source, 0, 0, 3, 1, clipped, 0, -1, 1, 1, 3, 1);  // row above: nothing
  EXPECT_EQ(clipped[0], 1);
}
