#pragma once
// The output canvas of the video window on the OpenGL engine. The toolkit's
// OpenGL canvas gives the window (with a GL visual); the render thread draws
// into it through its own context and X connection (QVGLXContext).
//
// Threads: construction, events and PublishWindowId on the GUI thread;
// Render and ReleaseRendering on the render thread. The GUI thread writes
// the window id, the client size and the resized flag (atomics); the render
// thread owns the context and the last output size. The GUI thread raises
// the redraw flag when the window is painted (its content may be gone); the
// render thread clears it.
#include <wx/glcanvas.h>

#include <atomic>
#include <string>

#include "video/QVGLXContext.h"
#include "video/QVVideoSurface.h"
#include "video/VideoStillFrame.h"

class QVVideoPreviewFrame;

// Width from which the mouse cursor is hidden over the output.
constexpr int kVideoCursorHideWidth = 800;

// The attributes both OpenGL surfaces are made with (RGBA, double buffered,
// a depth buffer).
const wxGLAttributes& VideoGLAttributes();

class QVGLCanvas : public wxGLCanvas, public QVVideoSurface {
 public:
  QVGLCanvas(QVVideoPreviewFrame* frame, const wxPoint& pos, const wxSize& size);
  ~QVGLCanvas() override;

  // GUI thread: hands the canvas's X window to the render thread (after the
  // window is shown, when it exists on the server).
  void PublishWindowId();

  void Render(double frameTime) override;
  void ReleaseRendering() override;

  // Render thread: the context the preview shares, and the output size of
  // the last frame.
  QVGLXContext* GetContext() { return &FContext; }
  int IsRenderReady() const { return FContext.IsCreated(); }
  int GetOutputWidth() const { return FOutputWidth; }
  int GetOutputHeight() const { return FOutputHeight; }

 private:
  int InitGL();
  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnEnter(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnDoubleClick(wxMouseEvent& event);


 protected:
  // The Direct3D canvas draws through the same window and context.
  QVVideoPreviewFrame* FFrame;
  std::string FDisplayName;  // set before the render thread starts
  std::atomic<unsigned long> FWindowId{0};
  std::atomic<int> FClientWidth;
  std::atomic<int> FClientHeight;
  std::atomic<int> FResized{0};
  std::atomic<int> FRedraw{0};
  // Render thread's own.
  int FInitialised = 0;
  QVVideoStillFrame FStill;
  QVGLXContext FContext;
  int FOutputWidth = 400;
  int FOutputHeight = 225;
};
