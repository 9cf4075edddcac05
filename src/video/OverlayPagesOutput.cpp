/*
 * Keeps one overlay page scheduler behind a pointer that the GUI thread swaps and the render
 * thread uses. Starting first stops the old scheduler, builds and fills a new one privately, then
 * puts it in place under g_overlayLock. The other calls take the same lock and do nothing to the
 * pages while no scheduler is there.
 */
#include "video/OverlayPagesOutput.h"

#include <memory>
#include <mutex>

#include "video/QVOverlayGraphics.h"

namespace {
std::mutex g_overlayLock;  // guards g_overlay
QVOverlayGraphics* g_overlay = nullptr;
}  // namespace

int StartOverlayPages(const char* documentPath, const char* clipsFolder) {
  StopOverlayPages();
  auto graphics = std::make_unique<QVOverlayGraphics>(&DrawOverlayPageItem, nullptr);
  graphics->SetClipsFolder(clipsFolder);
  // Read before the lock is taken, so a slow document does not hold up drawing and no half-filled
  // scheduler can be seen.
  const int read = graphics->addNewPagesFromXML(documentPath, nullptr, 0, 0, 0);
  std::lock_guard<std::mutex> hold(g_overlayLock);
  // Goes in place even when the read gave 0, so a later RequestOverlayPagesRead still has a
  // scheduler to ask.
  g_overlay = graphics.release();
  return read;
}

void StopOverlayPages() {
  QVOverlayGraphics* graphics = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_overlayLock);
    graphics = g_overlay;
    g_overlay = nullptr;
  }
  // Out of the render thread's reach now: its pages are released here.
  if (graphics) graphics->Stop();
  delete graphics;
}

void AdvanceOverlayPages(int preview, int width, int height, double frameTime, int openGL, void* device) {
  std::lock_guard<std::mutex> hold(g_overlayLock);
  if (g_overlay) g_overlay->AdvancePage(frameTime, openGL, device, width, height, preview, 0);
}

int AreOverlayPagesRunning() {
  std::lock_guard<std::mutex> hold(g_overlayLock);
  return g_overlay ? 1 : 0;
}

int RequestOverlayPagesRead(int whatToRead, int clearExistingPages, int playAsSoonAsPossible) {
  std::lock_guard<std::mutex> hold(g_overlayLock);
  if (!g_overlay) return 0;
  g_overlay->RequestRead(whatToRead, clearExistingPages, playAsSoonAsPossible, 1);
  return 1;
}

void ReleaseOverlayVideos() {
  std::lock_guard<std::mutex> hold(g_overlayLock);
  if (g_overlay) g_overlay->ReleasePageVideos();
}

void ReleaseOverlayPictures() {
  std::lock_guard<std::mutex> hold(g_overlayLock);
  if (g_overlay) g_overlay->ReleasePagePictures();
}
