#pragma once
// Draws into a render target of the Direct3D engine (a texture of the
// current device) cleared to black, and reads it back as B, G, R, A rows from
// the top. Needs the device and the Direct3D engine selected.
#include <GL/glew.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "video/QVTextureDirect3D.h"
#include "video/VideoD3D9Device.h"

namespace hmtest {

class Direct3DTargetReadBack {
 public:
  Direct3DTargetReadBack(int width, int height)
      : FWidth(width), FHeight(height), FTarget(dynamic_cast<QVTextureDirect3D*>(CreateTexture(0))) {}

  // The frame after draw; empty when the target cannot be drawn into.
  std::vector<uint8_t> Draw(const std::function<void()>& draw) {
    if (!FTarget || !FTarget->initDrawToTexture(FWidth, FHeight, kTextureFormat32) || !FTarget->drawToTexture(1))
      return {};
    D3D9GetDevice()->Clear(0, 0, 0, 1);
    draw();
    FTarget->drawToTexture(0);
    const int stride = FTarget->GetTextureWidth();
    std::vector<uint8_t> all(static_cast<size_t>(stride) * FTarget->GetTextureHeight() * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, FTarget->GetTexture()->GLName());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, all.data());
    std::vector<uint8_t> pixels;
    for (int row = 0; row < FHeight; ++row) {
      const auto from = all.begin() + static_cast<std::ptrdiff_t>(row) * stride * 4;
      pixels.insert(pixels.end(), from, from + FWidth * 4);
    }
    return pixels;
  }
  // B, G, R, A at (x, y) of a frame, y from the top.
  std::vector<int> At(const std::vector<uint8_t>& frame, int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * FWidth + x) * 4;
    return {frame[at], frame[at + 1], frame[at + 2], frame[at + 3]};
  }

 private:
  int FWidth, FHeight;
  std::unique_ptr<QVTextureDirect3D> FTarget;
};

}  // namespace hmtest
