#pragma once
// The one Direct3D device the video output shares between its surfaces (the
// output canvas and the preview), on the layer of platform/Direct3D9.h over
// the output canvas's OpenGL context: creation (four attempts), the check
// before every output frame (lost, not reset, reset on demand), and the
// release of every default-pool resource before a reset.
//
// Threads: the render thread only, except D3D9RequestReset (any thread; an
// atomic flag the render thread clears).
#include "platform/Direct3D9.h"

// Something holding default-pool resources of the device (textures, fonts,
// render targets). Holders register themselves while they live; before a
// reset every holder releases them and makes them again on demand.
class D3D9DefaultPoolHolder {
 public:
  virtual ~D3D9DefaultPoolHolder() = default;
  virtual void ReleaseDefaultPool() = 0;
  // The device is about to go: drop everything made on it and the pointer.
  virtual void ForgetDevice() { ReleaseDefaultPool(); }
};
void D3D9RegisterHolder(D3D9DefaultPoolHolder* holder);
void D3D9UnregisterHolder(D3D9DefaultPoolHolder* holder);

// Creates the device for a display of this size (the back buffer is at least
// 800 × 600; its size is returned). Tries hardware, hardware with software
// vertex processing, reference, then software; logs each failure as
// "g_pD3D->CreateDevice<n> failed - <error>". 1 when a device exists, then
// onResetDevice has run.
int D3D9InitDevice(int displayWidth, int displayHeight, int* backBufferWidth, int* backBufferHeight);
platform::d3d9::Device* D3D9GetDevice();
// The preview's client size used by the next onResetDevice (266 × 150 until
// a preview gives one).
void D3D9SetPreviewSize(int width, int height);
// The preview's X window (of the output canvas's visual) that the next
// onResetDevice builds the additional swap chain on; 0 = none.
void D3D9SetPreviewWindow(unsigned long window);
// Makes the preview's back buffer the render target with the viewport of its
// size (returned) when the swap chain stands on window; 0 (nothing changed)
// when there is none or it stands on another window.
int D3D9BeginPreview(unsigned long window, int* width, int* height);
// Presents the preview's swap chain (immediately) and makes the device's own
// back buffer the render target again.
void D3D9PresentPreview();
// Asks for a reset before the next output frame.
void D3D9RequestReset();
// The check before every output frame: 1 draw, 0 skip the frame.
int D3D9CheckDevice();
void D3D9OnLostDevice();
void D3D9OnResetDevice();
// Sets the projection (π/4, 4/3, 0.1 to 100) and the camera ((0, 0, −3.62)
// looking at the origin) of the device.
void D3D9SetProjectionAndCamera(platform::d3d9::Device* device);
// Releases the device (holders release their resources first).
void D3D9ReleaseDevice();
