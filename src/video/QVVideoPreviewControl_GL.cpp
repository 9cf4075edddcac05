/*
 * Shows the composed video in a small child window with its own OpenGL context. The GUI thread
 * never draws: its handlers only store the window id, size and flags in atomics, and Render picks
 * them up on its next call. Render needs a published window id and a ready output canvas, and it
 * builds its context on the first call that has both. Moving to another parent and drawing exclude
 * each other through FDrawLock.
 */
#include <GL/glew.h>
#include <GL/glu.h>

#include "video/QVVideoPreviewControl_GL.h"

#include <wx/dcclient.h>

#include "platform/NativeWindow.h"
#include "video/QVGLCanvas.h"
#include "video/VideoFrameDrawer.h"
#include "video/OverlayPagesOutput.h"
#include "video/VideoTextItems.h"
#include "video/VideoGLSupport.h"

QVVideoPreviewControl_GL::QVVideoPreviewControl_GL(wxWindow* parent, QVGLCanvas* output, const wxPoint& pos,
                                                   const wxSize& size)
    : wxGLCanvas(parent, VideoGLAttributes(), wxID_ANY, pos, size, 0, "QVVideoPreviewControl"),
      FOutput(output),
      FClientWidth(size.GetWidth()),
      FClientHeight(size.GetHeight()) {
  Bind(wxEVT_SIZE, &QVVideoPreviewControl_GL::OnSize, this);
  Bind(wxEVT_PAINT, &QVVideoPreviewControl_GL::OnPaint, this);
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  for (auto type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP, wxEVT_CHAR})
    Bind(type, [this](wxKeyEvent& event) { PassOn(event); });
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                    wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
                    wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
    Bind(type, [this](wxMouseEvent& event) { PassOn(event); });
}

void QVVideoPreviewControl_GL::PassOn(wxEvent& event) {
  // Skip alone would leave mouse events at this control, because they do not climb to parents by
  // default. A level of 1 lets the event reach the direct parent and no further.
  event.Skip();
  event.ResumePropagation(1);
}

void QVVideoPreviewControl_GL::PublishWindowId() { FWindowId.store(platform::X11WindowIdOf(GetHandle())); }

void QVVideoPreviewControl_GL::ReparentTo(wxWindow* parent) {
  if (!parent || parent == GetParent()) return;
  // Held over both steps, so Render cannot load the old id after Reparent has replaced the window
  // but before the new id is stored.
  std::lock_guard<std::mutex> lock(FDrawLock);
  Reparent(parent);
  PublishWindowId();
}

void QVVideoPreviewControl_GL::OnSize(wxSizeEvent& event) {
  const wxSize size = GetClientSize();
  FClientWidth.store(size.GetWidth());
  FClientHeight.store(size.GetHeight());
  // Raised after both sizes are stored, so a frame that sees the flag also reads the new size.
  FResized.store(1);
  event.Skip();
}

void QVVideoPreviewControl_GL::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  FRedraw.store(1);
}

void QVVideoPreviewControl_GL::Render(double frameTime) {
  std::lock_guard<std::mutex> lock(FDrawLock);
  const unsigned long window = FWindowId.load();
  if (!window || !FOutput || !FOutput->IsRenderReady()) return;
  if (!FInitialised) {
    // Set before the attempt, so a failed creation is not repeated every frame. ReleaseRendering
    // clears it and allows another try.
    FInitialised = 1;
    if (!FContext.Create(nullptr, window, FOutput->GetContext())) return;
    if (!FContext.MakeCurrent(window)) return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Keeps the aspect division off zero; a control of 266 x 150 gives about 1.77.
    const int height = FClientHeight.load() > 0 ? FClientHeight.load() : 1;
    gluPerspective(45.0, static_cast<double>(FClientWidth.load()) / height, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  }
  if (!FContext.IsCreated() || !FContext.MakeCurrent(window)) return;
  InitGlew();
  const int resized = FResized.exchange(0);
  if (resized) glViewport(0, 0, FClientWidth.load(), FClientHeight.load());
  // The single | makes the exchange run even after a resize. With || the redraw flag would stay up
  // and force one more frame.
  if ((resized | FRedraw.exchange(0)) != 0 || window != FDrawnWindow) FStill.Forget();
  FDrawnWindow = window;
  if (FStill.MayLeaveOut(IsVideoFrameBlank())) return;
  // The render loop draws the preview and the output on one thread, so waiting for the display
  // here would delay the output too.
  FContext.SetSwapInterval(0);
  GetVideoFrameDrawer()->CompositionPass(1, FOutput->GetOutputWidth(), FOutput->GetOutputHeight(), frameTime);
  DrawVideoTextItems(1, FOutput->GetOutputWidth(), FOutput->GetOutputHeight(), frameTime);
  AdvanceOverlayPages(1, FOutput->GetOutputWidth(), FOutput->GetOutputHeight(), frameTime);
  FContext.SwapBuffers();
  FFrames.fetch_add(1);
}

void QVVideoPreviewControl_GL::ReleaseRendering() {
  std::lock_guard<std::mutex> lock(FDrawLock);
  FInitialised = 0;
  FStill.Forget();
  FContext.Destroy();
}
