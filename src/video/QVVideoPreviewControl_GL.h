#pragma once
// The video preview inside the main window on the OpenGL engine: a second
// OpenGL canvas whose context shares the output canvas's objects. Keys and
// mouse events go on to the window underneath, so the skin stays usable.
//
// Threads: construction, events and Reparent on the GUI thread; Render and
// ReleaseRendering on the render thread. A reparent makes a new X window:
// the GUI thread holds the draw lock while the window changes, the render
// thread while it draws, so no frame is drawn into a window that is gone.
#include <wx/glcanvas.h>

#include <atomic>
#include <mutex>

#include "video/QVGLXContext.h"
#include "video/QVVideoSurface.h"
#include "video/VideoStillFrame.h"

class QVGLCanvas;

class QVVideoPreviewControl_GL : public wxGLCanvas, public QVVideoSurface {
 public:
  QVVideoPreviewControl_GL(wxWindow* parent, QVGLCanvas* output, const wxPoint& pos, const wxSize& size);

  // GUI thread: moves the control to another parent window and hands its new
  // X window to the render thread.
  void ReparentTo(wxWindow* parent);
  void PublishWindowId();

  void Render(double frameTime) override;
  void ReleaseRendering() override;

  // How many frames were drawn (tests); a plain black frame the control
  // shows already is not drawn again.
  int GetRenderedFrames() const { return FFrames.load(); }

 private:
  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);
  void PassOn(wxEvent& event);

 protected:
  // The Direct3D preview is the same window drawn through the device.
  QVGLCanvas* FOutput;
  std::mutex FDrawLock;
  std::atomic<unsigned long> FWindowId{0};
  std::atomic<int> FClientWidth;
  std::atomic<int> FClientHeight;
  std::atomic<int> FResized{1};
  std::atomic<int> FFrames{0};
  // Raised by a paint of the window, cleared by the render thread.
  std::atomic<int> FRedraw{0};
  // Render thread's own.
  int FInitialised = 0;
  unsigned long FDrawnWindow = 0;
  QVVideoStillFrame FStill;
  QVGLXContext FContext;
};
