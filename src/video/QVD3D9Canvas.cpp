/*
 * Draws the video window through a Direct3D-shaped device while an OpenGL context stays current
 * underneath. The first Render with a known window id sets up context and device. Later calls run
 * the effect pass, then composition, text items and overlay pages, then swap the buffers.
 * ReleaseRendering undoes the setup, and a following Render may start it again.
 */
#include <GL/glew.h>

#include "video/QVD3D9Canvas.h"

#include <wx/gdicmn.h>

#include "video/D3D9VideoTextures.h"
#include "video/OverlayPagesOutput.h"
#include "video/QVTexture.h"
#include "video/VideoD3D9Device.h"
#include "video/VideoFrameDrawer.h"
#include "video/VideoGLSupport.h"
#include "video/VideoStillFrame.h"
#include "video/VideoTextItems.h"

QVD3D9Canvas::QVD3D9Canvas(QVVideoPreviewFrame* frame, const wxPoint& pos, const wxSize& size)
    : QVGLCanvas(frame, pos, size) {
  const wxSize display = wxGetDisplaySize();
  FDisplayWidth = display.GetWidth();
  FDisplayHeight = display.GetHeight();
}

QVD3D9Canvas::~QVD3D9Canvas() = default;

int QVD3D9Canvas::InitD3D() {
  const unsigned long window = FWindowId.load();
  if (!FContext.Create(FDisplayName.empty() ? nullptr : FDisplayName.c_str(), window, nullptr)) return 0;
  if (!FContext.MakeCurrent(window)) return 0;
  InitGlew();
  FContext.SetSwapInterval(1);
  const int device = D3D9InitDevice(FDisplayWidth, FDisplayHeight, &FBackBufferWidth, &FBackBufferHeight);
  if (device) {
    SetTextureRenderingEngine(kTextureEngineDirect3D, D3D9GetDevice());
    FVideoTextures = std::make_unique<D3D9VideoTextures>();
  }
  // Runs with or without a device, as ReleaseRendering calls DeinitRenderers whenever the context
  // can be made current.
  GetVideoFrameDrawer()->InitRenderers(0);
  return device;
}

void QVD3D9Canvas::Render(double frameTime) {
  if (!FInitialised) {
    if (!FWindowId.load()) return;
    // Set before the attempt, so a failed setup is not repeated every frame; ReleaseRendering
    // clears it for a new try.
    FInitialised = 1;
    InitD3D();
  }
  platform::d3d9::Device* device = D3D9GetDevice();
  if (!device || !FContext.IsCreated() || !FContext.MakeCurrent(FWindowId.load())) return;
  DeleteHandedOverTextures();
  if (FResized.exchange(0)) {
    D3D9SetProjectionAndCamera(device);
    FStill.Forget();
  }
  if (FRedraw.exchange(0)) FStill.Forget();
  if (!D3D9CheckDevice()) return;
  QVVideoFrameDrawer* drawer = GetVideoFrameDrawer();
  // Effects are computed at the back-buffer size, whereas the passes below use the client size.
  drawer->EffectPass(FBackBufferWidth, FBackBufferHeight, frameTime);
  // The frame is drawn straight at the client size: the window's own buffer
  // stands for the back buffer presented stretched onto it.
  FOutputWidth = FClientWidth.load();
  FOutputHeight = FClientHeight.load();
  // Leaving here also skips the swap, so the window keeps the picture it already shows.
  if (FStill.MayLeaveOut(IsVideoFrameBlank())) return;
  glViewport(0, 0, FOutputWidth, FOutputHeight);
  drawer->CompositionPass(0, FOutputWidth, FOutputHeight, frameTime);
  DrawVideoTextItems(0, FOutputWidth, FOutputHeight, frameTime, 0, device);
  AdvanceOverlayPages(0, FOutputWidth, FOutputHeight, frameTime, 0, device);
  FContext.SwapBuffers();
}

void QVD3D9Canvas::ReleaseRendering() {
  if (!FInitialised) return;
  FInitialised = 0;
  FStill.Forget();
  // The context must be current here because the textures and renderers are deleted in it.
  if (FContext.IsCreated() && FContext.MakeCurrent(FWindowId.load())) {
    GetVideoFrameDrawer()->DeinitRenderers(0);
    ReleaseTextItemTextures();
    ReleaseOverlayVideos();
    DeleteHandedOverTextures();
    // The textures go while their device still exists; the context that carries both is destroyed
    // last.
    FVideoTextures.reset();
    D3D9ReleaseDevice();
  }
  FContext.Destroy();
}
