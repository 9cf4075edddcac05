#pragma once
// The video preview inside the main window on the Direct3D engine: the same
// window as the OpenGL preview (events pass on, reparenting), drawn through
// the device's additional swap chain (VideoD3D9Device.h) instead of a
// context of its own. Its first frame, every resize and every new X window
// ask for a device reset, which builds the swap chain at the control's size
// on its window; until then nothing is drawn.
//
// Threads: as QVVideoPreviewControl_GL. The render thread owns
// FChainWindow; the GUI thread writes the window id, size and resized flag
// (atomics of the base).
#include "video/QVVideoPreviewControl_GL.h"

class QVVideoPreviewControl_D3D9 : public QVVideoPreviewControl_GL {
 public:
  QVVideoPreviewControl_D3D9(wxWindow* parent, QVGLCanvas* output, const wxPoint& pos, const wxSize& size);

  void Render(double frameTime) override;
  void ReleaseRendering() override;

 private:
  // The window the last requested swap chain stands on.
  unsigned long FChainWindow = 0;
};
