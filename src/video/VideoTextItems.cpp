/*
 * Carries arrays of overlay items from a producer to the render thread and draws their pictures as
 * textured quads. An array moves from the pending slot to the current one and then to the
 * given-back queue; its textures are made and released on the render side, and the array itself is
 * freed on the producer's side. A normal draw creates missing textures, steps the animation and
 * moves to the next picture, while a preview draw shows what the normal draws left.
 */
#include "video/VideoTextItems.h"

#include <GL/glew.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "video/QVTexture.h"

namespace {

std::atomic<int> g_videoTextVisible{1};

// Guarded by g_handOverLock.
std::mutex g_textHandOverLock;
std::unique_ptr<OverlayItemArray> g_pending;
// Kept apart from the pointer because a null hand-over is valid too: it must be adopted so that
// the old items go.
int g_pendingChanged = 0;
std::vector<std::unique_ptr<OverlayItemArray>> g_givenBack;

// Render thread's own; its size is published for other threads.
std::unique_ptr<OverlayItemArray> g_current;
std::atomic<int> g_adoptedCount{0};

void UploadPictures(TQVOverlayItem& item) {
  const int count = std::min(static_cast<int>(item.pictures.size()), kOverlayMaxFrames);
  const int format = item.is32Bit ? kTextureFormat32 : kTextureFormat24;
  for (int i = 0; i < count; ++i) {
    QVTexture* texture = CreateTexture(0);
    item.frameTextures[i] = texture;
    if (!texture) continue;  // drawn empty; made again after a release
    const std::vector<uint8_t>& pixels = item.pictures[i];
    // Widened to size_t before multiplying. A 100 by 50 picture at 24 bits needs 15000 bytes; with
    // fewer, the texture stays without data but its frame still counts.
    const size_t need = static_cast<size_t>(item.pictureWidth) * item.pictureHeight * (item.is32Bit ? 4 : 3);
    if (!pixels.empty() && pixels.size() >= need && item.pictureWidth > 0 && item.pictureHeight > 0)
      texture->initWithOrRefreshData(pixels.data(), item.pictureWidth, item.pictureHeight, format, 0);
  }
  // Set even when a texture failed: a count above 0 is what keeps the next draw from uploading
  // again.
  item.frameCount = count;
}

constexpr TQVOverlayPageRect kWholeOutput{};

void DrawPictureItem(TQVOverlayItem& item, const TQVOverlayPageRect& page, int hidden, int preview, int width,
                     int height, double frameTime, int openGL, void* device) {
  SetTextureRenderingEngine(openGL ? kTextureEngineOpenGL : kTextureEngineDirect3D, device);
  if (!preview && item.frameCount == 0) {
    UploadPictures(item);
    // The index may come from a longer picture list: 5 with 3 frames becomes 2, which keeps the
    // lookup below in range.
    item.frameIndex = item.frameCount < 1 ? 0 : item.frameIndex % item.frameCount;
  }
  if (item.frameCount < 1) return;
  // Maps 0..1 of the output to -1..1: left 0.25 on the whole output gives -0.5, and on a page with
  // scale 0.5 and offset 0.5 it gives 0.25.
  float x = static_cast<float>(2.0 * (page.xScale * item.value[kOverlayLeft] + page.xOffset - 0.5));
  float y = static_cast<float>(2.0 * (page.yScale * item.value[kOverlayTop] + page.yOffset - 0.5));
  if (!openGL) {
    // Direct3D places the quad in view units (half extents 2 by 1.5); the
    // OpenGL texture scales inside its draw.
    x *= 2.0f;
    y *= 1.5f;
  }
  double w = item.value[kOverlayWidth];
  double h = item.value[kOverlayHeight];
  // Sizes are fractions of the surface, so both aspects count. On 1600 by 900, a 400 by 100
  // picture with width 0.5 gets height 0.5 / 4 * 1.778 = 0.222: 800 by 200 pixels.
  if (item.keepAspectRatio && height > 0 && item.pictureHeight > 0) {
    const double surfaceAspect = static_cast<double>(width) / height;
    const double pictureAspect = static_cast<double>(item.pictureWidth) / item.pictureHeight;
    if (item.useHeightAsReference)
      w = h * pictureAspect / surfaceAspect;
    else
      h = w / pictureAspect * surfaceAspect;
  }
  w *= page.xScale;
  h *= page.yScale;
  // duration is in milliseconds, frameTime in seconds: 2000 and 0.02 give k = 0.01, so each frame
  // adds a hundredth of the way from start to final.
  if (!preview && item.duration > 0.0f) {
    const double k = frameTime / (item.duration * 0.001);
    for (int i = 0; i < 6; ++i)
      if (item.animate[i]) item.value[i] += (item.final_[i] - item.start[i]) * k;
  }
  QVTexture* texture = item.frameTextures[item.frameIndex];
  // A hidden item skips only the draw. Its animation and picture index still move on, so it
  // reappears where it would have been.
  if (!hidden && texture)
    texture->draw(x, y, static_cast<float>(w), static_cast<float>(h), static_cast<float>(item.value[kOverlayRotation]),
                  static_cast<float>(item.value[kOverlayOpacity] * page.opacity), 0);
  if (!preview) item.frameIndex = (item.frameIndex + 1) % item.frameCount;
}

// The blend state every picture item is drawn in, kept from the state the
// composition left and given back after.
class OverlayDrawState {
 public:
  OverlayDrawState() {
    // The enable bit saves the three switches below, the color buffer bit the blend function,
    // which a texture's draw may then change freely.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
  }
  ~OverlayDrawState() { glPopAttrib(); }
  // A copy would pop the attribute stack a second time for a single push.
  OverlayDrawState(const OverlayDrawState&) = delete;
  OverlayDrawState& operator=(const OverlayDrawState&) = delete;
};

void ReleaseTextures(OverlayItemArray* items) {
  if (!items) return;
  for (TQVOverlayItem& item : *items) ReleaseOverlayItem(&item, 1, 0);
}

}  // namespace

int SetVideoTextItems(std::unique_ptr<OverlayItemArray> items, int changed) {
  std::vector<std::unique_ptr<OverlayItemArray>> toFree;
  // Declared outside the locked block so that an array it takes over is destroyed after the lock
  // is released.
  std::unique_ptr<OverlayItemArray> replaced;
  {
    std::lock_guard<std::mutex> lock(g_textHandOverLock);
    toFree.swap(g_givenBack);
    replaced = std::move(g_pending);
    g_pending = std::move(items);
    // Every hand-over is a new array, so it always differs from the current.
    g_pendingChanged = 1;
    (void)changed;
  }
  // Freed outside the lock: the render thread never waits on the producer.
  for (auto& array : toFree)
    for (TQVOverlayItem& item : *array) ReleaseOverlayItem(&item, 0, 1);
  // A replaced pending array is not part of this count.
  return static_cast<int>(toFree.size());
}

OverlayItemArray* SwapVideoTextItems() {
  std::unique_ptr<OverlayItemArray> adopted;
  {
    std::lock_guard<std::mutex> lock(g_textHandOverLock);
    // The usual case: nothing new, so the current array keeps its textures and animation state.
    if (!g_pendingChanged) return g_current.get();
    g_pendingChanged = 0;
    adopted = std::move(g_pending);
  }
  // Must come before the array is queued: from then on the producer may free it at any moment.
  // Needs the context the textures were made in.
  ReleaseTextures(g_current.get());
  std::unique_ptr<OverlayItemArray> old = std::move(g_current);
  g_current = std::move(adopted);
  g_adoptedCount.store(g_current ? static_cast<int>(g_current->size()) : 0);
  // There is no old array on the first adoption or after a null hand-over. The queue must stay
  // free of nulls, as the freeing loops dereference each entry.
  if (old) {
    std::lock_guard<std::mutex> lock(g_textHandOverLock);
    g_givenBack.push_back(std::move(old));
  }
  return g_current.get();
}

void SetVideoTextVisible(int visible) { g_videoTextVisible.store(visible); }
int GetVideoTextVisible() { return g_videoTextVisible.load(); }

int GetAdoptedVideoTextItemCount() { return g_adoptedCount.load(); }

int GetVideoTextItemCount() {
  // Invisible items count as none, so DrawVideoTextItems skips them altogether and their animation
  // stands still until they are visible again.
  return g_videoTextVisible.load() && g_current ? static_cast<int>(g_current->size()) : 0;
}

void DrawOverlayItems(TQVOverlayItem* items, int count, int preview, int width, int height, double frameTime,
                      int openGL, void* device) {
  if (!items || count < 1) return;
  OverlayDrawState state;
  for (int i = 0; i < count; ++i) {
    TQVOverlayItem& item = items[i];
    // Clips have no renderer in this system: only pictures are drawn.
    if (item.type == kOverlayText || item.type == kOverlayImage)
      DrawPictureItem(item, kWholeOutput, item.layer == kOverlayLayerMusic, preview, width, height, frameTime, openGL,
                      device);
  }
}

int OverlayItemHidden(const TQVOverlayItem& item, int hidden) {
  if (item.layer == kOverlayLayerMusic) return hidden ? 0 : 1;
  if (item.layer == kOverlayLayerAll) return 0;
  return hidden ? 1 : 0;
}

void DrawOverlayItem(TQVOverlayItem* item, const TQVOverlayPageRect* pageRect, int preview, int width, int height,
                     double frameTime, int hidden, int openGL, void* device) {
  if (!item || (item->type != kOverlayText && item->type != kOverlayImage)) return;
  OverlayDrawState state;
  DrawPictureItem(*item, pageRect ? *pageRect : kWholeOutput, OverlayItemHidden(*item, hidden), preview, width,
                  height, frameTime, openGL, device);
}

void DrawVideoTextItems(int preview, int width, int height, double frameTime, int openGL, void* device) {
  // Adopt before counting, so that the pointer and the count belong to the same array.
  OverlayItemArray* items = SwapVideoTextItems();
  const int count = GetVideoTextItemCount();
  if (items && count > 0) DrawOverlayItems(items->data(), count, preview, width, height, frameTime, openGL, device);
}

// The current array is enough: pending ones were never drawn, and given-back ones lost their
// textures when they were replaced.
void ReleaseTextItemTextures() { ReleaseTextures(g_current.get()); }

void FreeVideoTextItems() {
  std::vector<std::unique_ptr<OverlayItemArray>> all;
  {
    std::lock_guard<std::mutex> lock(g_textHandOverLock);
    all.swap(g_givenBack);
    if (g_pending) all.push_back(std::move(g_pending));
    // Without this, a later swap would take the emptied slot for a hand-over of no items.
    g_pendingChanged = 0;
  }
  // Taken without the lock, which is why the render thread must have ended by now.
  if (g_current) all.push_back(std::move(g_current));
  g_adoptedCount.store(0);
  for (auto& array : all)
    for (TQVOverlayItem& item : *array) ReleaseOverlayItem(&item, 0, 1);
}
