/*
 * Wraps one device font that is created when first measured or drawn with. The object registers
 * itself as a holder for its whole life, so the font can be dropped through ReleaseDefaultPool,
 * after which Ready makes a new one.
 */
#include "video/QVD3D9Font.h"

#include <utility>

#include "common/DebugLog.h"

QVD3D9Font::QVD3D9Font(std::string faceName, int height) : FFaceName(std::move(faceName)), FHeight(height) {
  D3D9RegisterHolder(this);
}

QVD3D9Font::~QVD3D9Font() {
  D3D9UnregisterHolder(this);
  ReleaseDefaultPool();
}

void QVD3D9Font::ReleaseDefaultPool() {
  // Clearing the pointer makes repeated releases harmless and tells Ready to create the font
  // again.
  delete FFont;
  FFont = nullptr;
}

int QVD3D9Font::Ready() {
  if (FFont) return 1;
  platform::d3d9::Device* device = D3D9GetDevice();
  if (!device) return 0;
  if (device->CreateFont(FHeight, FFaceName.c_str(), &FFont) != platform::d3d9::D3D_OK) {
    DebugLog("error: can not create the font '%s' (height %d)", FFaceName.c_str(), FHeight);
    FFont = nullptr;
    return 0;
  }
  return 1;
}

int QVD3D9Font::Measure(const char* text) { return Ready() ? FFont->MeasureText(text) : -1; }

int QVD3D9Font::Draw(const char* text, float x, float bottom, int red, int green, int blue) {
  if (!Ready()) return 0;
  // Packs alpha, red, green and blue from the top byte down: 255, 128, 0 gives 0xFFFF8000.
  FFont->DrawText(text, x, bottom,
                  0xFF000000u | (static_cast<uint32_t>(red & 255) << 16) | (static_cast<uint32_t>(green & 255) << 8) |
                      static_cast<uint32_t>(blue & 255));
  return 1;
}
