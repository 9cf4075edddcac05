/*
 * Creates, checks, resets and releases the single device held in g_device, along with the
 * preview's additional swap chain. D3D9InitDevice and each successful reset end in
 * D3D9OnResetDevice, which builds that chain from the stored window and size, so a new window or
 * size takes effect only then. D3D9OnLostDevice takes the chain and the holders' resources down
 * before a reset. D3D9CheckDevice drives this cycle and tells the caller whether to draw.
 */
#include "video/VideoD3D9Device.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "common/DebugLog.h"

namespace d3d = platform::d3d9;

namespace {

d3d::Device* g_device = nullptr;
d3d::PresentParameters g_parameters;
std::vector<D3D9DefaultPoolHolder*> g_holders;
std::atomic<bool> g_resetRequested{false};
std::atomic<int> g_previewWidth{266};
std::atomic<int> g_previewHeight{150};
std::atomic<unsigned long> g_previewWindow{0};
d3d::SwapChain* g_previewChain = nullptr;

// The preview's swap chain at the size last given, on its window.
void CreatePreviewChain() {
  const unsigned long window = g_previewWindow.load();
  if (!window) return;
  d3d::PresentParameters parameters;
  parameters.backBufferWidth = g_previewWidth.load();
  parameters.backBufferHeight = g_previewHeight.load();
  parameters.presentationInterval = 0;
  parameters.autoDepthStencil = 0;
  parameters.deviceWindow = window;
  // Overwrites g_previewChain, so the old chain must be released first; ResetDevice does that
  // through D3D9OnLostDevice.
  g_device->CreateAdditionalSwapChain(parameters, &g_previewChain);
}

void ReleasePreviewChain() {
  delete g_previewChain;
  g_previewChain = nullptr;
}

// Calls each holder registered now and still registered when its turn comes:
// a holder may delete others (items deleting their textures) on the way.
template <typename Call>
void ForEachHolder(Call call) {
  // Works on a copy because a call may unregister holders and so change g_holders. The pointer is
  // looked up again before use, so a holder deleted on the way is not touched; one registered
  // during the walk is not called.
  const std::vector<D3D9DefaultPoolHolder*> holders = g_holders;
  for (D3D9DefaultPoolHolder* holder : holders)
    if (std::find(g_holders.begin(), g_holders.end(), holder) != g_holders.end()) call(holder);
}

}  // namespace

void D3D9RegisterHolder(D3D9DefaultPoolHolder* holder) { g_holders.push_back(holder); }

void D3D9UnregisterHolder(D3D9DefaultPoolHolder* holder) {
  g_holders.erase(std::remove(g_holders.begin(), g_holders.end(), holder), g_holders.end());
}

int D3D9InitDevice(int displayWidth, int displayHeight, int* backBufferWidth, int* backBufferHeight) {
  g_parameters = d3d::PresentParameters{};
  // A 640 x 480 display still gets an 800 x 600 back buffer; 1920 x 1080 is taken as it is.
  g_parameters.backBufferWidth = std::max(displayWidth, 800);
  g_parameters.backBufferHeight = std::max(displayHeight, 600);
  g_parameters.presentationInterval = 1;
  if (backBufferWidth) *backBufferWidth = g_parameters.backBufferWidth;
  if (backBufferHeight) *backBufferHeight = g_parameters.backBufferHeight;
  const struct {
    d3d::DeviceType type;
    d3d::VertexProcessing processing;
  } attempts[] = {{d3d::DeviceType::Hardware, d3d::VertexProcessing::Hardware},
                  {d3d::DeviceType::Hardware, d3d::VertexProcessing::Software},
                  {d3d::DeviceType::Reference, d3d::VertexProcessing::Software},
                  {d3d::DeviceType::Software, d3d::VertexProcessing::Software}};
  // Stops at the first attempt that leaves g_device set. The logged number is i + 1, so a failed
  // reference attempt reads CreateDevice3.
  for (int i = 0; i < 4 && !g_device; ++i) {
    const d3d::HRESULT result = d3d::CreateDevice(attempts[i].type, attempts[i].processing, g_parameters, &g_device);
    const char* name = d3d::ResultName(result);
    if (result != d3d::D3D_OK && *name && result != d3d::E_OUTOFMEMORY)
      DebugLog("g_pD3D->CreateDevice%d failed - %s", i + 1, name);
  }
  if (!g_device) return 0;
  D3D9OnResetDevice();
  return 1;
}

d3d::Device* D3D9GetDevice() { return g_device; }

void D3D9SetPreviewSize(int width, int height) {
  g_previewWidth.store(width);
  g_previewHeight.store(height);
}

void D3D9SetPreviewWindow(unsigned long window) { g_previewWindow.store(window); }

int D3D9BeginPreview(unsigned long window, int* width, int* height) {
  if (!g_device || !g_previewChain || !window) return 0;
  d3d::Surface* backBuffer = g_previewChain->GetBackBuffer();
  // The chain stays on its old window until the next reset, so a different window is refused here
  // before the render target is touched.
  if (backBuffer->Window() != window || g_device->SetRenderTarget(backBuffer) != d3d::D3D_OK) return 0;
  if (width) *width = backBuffer->Width();
  if (height) *height = backBuffer->Height();
  return 1;
}

void D3D9PresentPreview() {
  if (!g_previewChain) return;
  g_previewChain->Present();
  // Back on the output's window at once: the GUI thread may destroy the
  // preview's window (a reparent) as soon as the preview stops drawing.
  g_device->SetRenderTarget(g_device->GetBackBuffer());
}

void D3D9RequestReset() { g_resetRequested.store(true); }

void D3D9SetProjectionAndCamera(d3d::Device* device) {
  // At distance 3.62 a 45 degree view is 2 * 3.62 * tan(22.5 degrees), about 3.0 units high, and
  // 4/3 of that, about 4.0, wide: a 4 x 3 rectangle at z = 0 fills the viewport.
  device->SetTransform(d3d::TransformKind::Projection,
                       d3d::MatrixPerspectiveFovLH(3.14159265f / 4.0f, 4.0f / 3.0f, 0.1f, 100.0f));
  const float eye[3] = {0.0f, 0.0f, -3.62f}, at[3] = {0.0f, 0.0f, 0.0f}, up[3] = {0.0f, 1.0f, 0.0f};
  device->SetTransform(d3d::TransformKind::View, d3d::MatrixLookAtLH(eye, at, up));
  device->SetTransform(d3d::TransformKind::World, d3d::MatrixIdentity());
}

void D3D9OnResetDevice() {
  DebugLog("onResetDevice/TestPostReset");
  g_device->SetAlphaBlend(true);
  DebugLog("w=%d, h=%d", g_previewWidth.load(), g_previewHeight.load());
  CreatePreviewChain();
  D3D9SetProjectionAndCamera(g_device);
}

void D3D9OnLostDevice() {
  // Every default-pool resource goes before the reset (a reset refuses while
  // one lives), fonts and clip textures included.
  ForEachHolder([](D3D9DefaultPoolHolder* holder) { holder->ReleaseDefaultPool(); });
  DebugLog("onLostDevice/TestPreReset");
  ReleasePreviewChain();
  if (g_device) g_device->SetPixelShader(nullptr);
}

namespace {

// Releases, resets and sets the device up again: 1 draw, 0 skip the frame.
int ResetDevice(const char* why) {
  D3D9OnLostDevice();
  // After a failed reset the preview chain stays released, so D3D9BeginPreview returns 0 until
  // D3D9OnResetDevice has run again.
  if (g_device->Reset(g_parameters) != d3d::D3D_OK) {
    DebugLog("error: D3D device was NOT reset [%s]", why);
    return 0;
  }
  DebugLog("ok: D3D device was reset [%s]", why);
  D3D9OnResetDevice();
  return 1;
}

}  // namespace

int D3D9CheckDevice() {
  if (!g_device) return 0;
  const d3d::HRESULT level = g_device->TestCooperativeLevel();
  if (level == d3d::D3D_OK) {
    // The flag is taken only while the device is usable, so a request made while it is lost waits;
    // several requests before one check give one reset.
    if (!g_resetRequested.exchange(false)) return 1;
    return ResetDevice("on demand");
  }
  if (level == d3d::D3DERR_DEVICELOST || level == d3d::D3DERR_DRIVERINTERNALERROR) return 0;
  if (level == d3d::D3DERR_DEVICENOTRESET) return ResetDevice("D3DERR_DEVICENOTRESET");
  return 1;
}

void D3D9ReleaseDevice() {
  if (!g_device) return;
  // Holders let go while the device still exists; deleting it first would leave them releasing
  // resources of a dead device.
  ForEachHolder([](D3D9DefaultPoolHolder* holder) { holder->ForgetDevice(); });
  ReleasePreviewChain();
  delete g_device;
  g_device = nullptr;
  g_resetRequested.store(false);
}
