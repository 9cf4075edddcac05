#pragma once
// A text font of the Direct3D engine ("Arial" of a character height, normal
// weight), made on the device at its first use and made again after every
// device reset, before which it is released with the other default-pool
// resources. Render thread only.
#include <cstdint>
#include <string>

#include "video/VideoD3D9Device.h"

class QVD3D9Font : public D3D9DefaultPoolHolder {
 public:
  QVD3D9Font(std::string faceName, int height);
  ~QVD3D9Font() override;
  QVD3D9Font(const QVD3D9Font&) = delete;
  QVD3D9Font& operator=(const QVD3D9Font&) = delete;

  // Single-line width in pixels; −1 without a font.
  int Measure(const char* text);
  // Draws one line, bottom at y (pixels from the top), opaque; 0 without a
  // font (nothing drawn, tried again next time).
  int Draw(const char* text, float x, float bottom, int red, int green, int blue);
  int HasFont() const { return FFont != nullptr; }
  void ReleaseDefaultPool() override;

 private:
  int Ready();
  std::string FFaceName;
  int FHeight;
  platform::d3d9::Font* FFont = nullptr;
};
