#pragma once
// The output canvas of the video window on the Direct3D engine: the same
// window and render-thread context as the OpenGL canvas, drawn through the
// Direct3D-shaped device of VideoD3D9Device.h (made by the first Render,
// checked before every frame, released with the rendering).
//
// Threads: construction and events on the GUI thread (the display size is
// read there); Render and ReleaseRendering on the render thread.
#include <memory>

#include "video/QVGLCanvas.h"

class D3D9VideoTextures;

class QVD3D9Canvas : public QVGLCanvas {
 public:
  QVD3D9Canvas(QVVideoPreviewFrame* frame, const wxPoint& pos, const wxSize& size);
  ~QVD3D9Canvas() override;

  void Render(double frameTime) override;
  void ReleaseRendering() override;

  // Render thread: the back-buffer size of the device (0 before it exists).
  int GetBackBufferWidth() const { return FBackBufferWidth; }
  int GetBackBufferHeight() const { return FBackBufferHeight; }

 private:
  int InitD3D();

  int FDisplayWidth;
  int FDisplayHeight;
  int FBackBufferWidth = 0;
  int FBackBufferHeight = 0;
  // Made with the device, gone before it (render thread).
  std::unique_ptr<D3D9VideoTextures> FVideoTextures;
};
