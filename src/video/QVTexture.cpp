/*
 * Holds what the engines' textures share: format and size arithmetic, empty fallbacks for the
 * pixel-rectangle draws, and the factory. SetTextureRenderingEngine stores the engine and device
 * that CreateTexture reads, so it has to run first. Textures handed over wait in one locked list
 * until DeleteHandedOverTextures empties it.
 */
#include "video/QVTexture.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "common/DebugLog.h"
#include "video/QVTextureDirect3D.h"
#include "video/QVTextureOpenGL.h"

namespace {

std::atomic<int> g_textureEngine{0};
std::atomic<void*> g_textureDevice{nullptr};
std::mutex g_handOverLock;
std::vector<QVTexture*> g_handedOver;  // under g_handOverLock

}  // namespace

int TextureFormatBits(int formatCode) {
  switch (formatCode) {
    case 1: return 32;
    case 2: return 24;
    case 3:
    case 4: return 16;
    default: return 0;
  }
}

int TextureFormatBytes(int formatCode) { return (TextureFormatBits(formatCode) + 7) / 8; }

int NextPowerOfTwo(int n) {
  // The bound keeps the shift inside int, so n above 1 << 30 still gets 1 << 30; 640 gives 1024.
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

// An engine without the pixel-rectangle forms draws nothing for them.
void QVTexture::draw(int, int, int, int, float, float, int, float, float, float, float) {}
void QVTexture::draw(int, int, int, int, float, float, float, float, int) {}
void QVTexture::draw(int, int, int, int, float, float, QVTexture*, float, float, QVTexture*, float, float, float,
                     float, float) {}

void SetTextureRenderingEngine(int engine, void* device) {
  g_textureEngine.store(engine);
  g_textureDevice.store(device);
}

QVTexture* CreateTexture(int dynamic) {
  switch (g_textureEngine.load()) {
    case kTextureEngineOpenGL: return new QVTextureOpenGL(dynamic);
    case kTextureEngineDirect3D:
      return new QVTextureDirect3D(dynamic, static_cast<platform::d3d9::Device*>(g_textureDevice.load()));
    default:
      DebugLog("error creating texture: please set the rendering engine first");
      return nullptr;
  }
}

void HandOverForDeletion(QVTexture* texture) {
  if (!texture) return;
  std::lock_guard<std::mutex> lock(g_handOverLock);
  g_handedOver.push_back(texture);
}

int DeleteHandedOverTextures() {
  std::vector<QVTexture*> textures;
  {
    std::lock_guard<std::mutex> lock(g_handOverLock);
    // Swapping under the lock lets the destructors run without it; a texture handed over meanwhile
    // waits for the next call.
    textures.swap(g_handedOver);
  }
  for (QVTexture* texture : textures) delete texture;
  return static_cast<int>(textures.size());
}
