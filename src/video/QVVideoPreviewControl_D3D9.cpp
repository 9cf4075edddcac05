/*
 * Draws the preview picture through the shared Direct3D device. Each frame takes the draw lock,
 * asks for a device reset when the window or size has changed, and then draws composition, text
 * and overlays between beginning and presenting the preview. A blank frame that the still-frame
 * check lets go is dropped before the target is switched. Releasing clears the remembered window,
 * so the next frame asks for a reset again.
 */
#include <GL/glew.h>

#include "video/QVVideoPreviewControl_D3D9.h"

#include "video/OverlayPagesOutput.h"
#include "video/QVGLCanvas.h"
#include "video/VideoD3D9Device.h"
#include "video/VideoFrameDrawer.h"
#include "video/VideoStillFrame.h"
#include "video/VideoTextItems.h"

QVVideoPreviewControl_D3D9::QVVideoPreviewControl_D3D9(wxWindow* parent, QVGLCanvas* output, const wxPoint& pos,
                                                       const wxSize& size)
    : QVVideoPreviewControl_GL(parent, output, pos, size) {}

void QVVideoPreviewControl_D3D9::Render(double frameTime) {
  std::lock_guard<std::mutex> lock(FDrawLock);
  const unsigned long window = FWindowId.load();
  if (!window) return;
  // Read outside the condition: inside it, a true !FInitialised would skip the exchange, and the
  // flag, which starts at 1, would cause a second reset one frame later.
  const int resized = FResized.exchange(0);
  if (!FInitialised || resized || window != FChainWindow) {
    // Resizes in one frame ask once: the flag is cleared by the reset.
    FInitialised = 1;
    FChainWindow = window;
    D3D9SetPreviewSize(FClientWidth.load(), FClientHeight.load());
    D3D9SetPreviewWindow(window);
    D3D9RequestReset();
    FStill.Forget();
  }
  if (FRedraw.exchange(0)) FStill.Forget();
  int width = 0, height = 0;
  if (!D3D9GetDevice() || !FOutput) return;
  // Decided before the swap chain becomes the target, which only the
  // present gives back.
  if (FStill.MayLeaveOut(IsVideoFrameBlank())) return;
  if (!D3D9BeginPreview(window, &width, &height)) {
    // Nothing was presented, so the next blank frame must not count as already shown.
    FStill.Forget();
    return;
  }
  GetVideoFrameDrawer()->CompositionPass(1, width, height, frameTime);
  DrawVideoTextItems(1, width, height, frameTime, 0, D3D9GetDevice());
  AdvanceOverlayPages(1, width, height, frameTime, 0, D3D9GetDevice());
  D3D9PresentPreview();
  FFrames.fetch_add(1);
}

void QVVideoPreviewControl_D3D9::ReleaseRendering() {
  std::lock_guard<std::mutex> lock(FDrawLock);
  FInitialised = 0;
  FChainWindow = 0;
  FStill.Forget();
  D3D9SetPreviewWindow(0);
}
