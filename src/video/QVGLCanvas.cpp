/*
 * Splits the video window between two threads: GUI events only store sizes and flags in atomics,
 * and Render picks them up when it draws. Rendering starts once PublishWindowId has stored a
 * window id, which lets the first Render create the context and the drawing state. Each drawn
 * frame then goes through effects, composition, text items and overlay pages before the swap.
 * ReleaseRendering takes it all down on the same thread, and a later Render can build it anew.
 */
#include <GL/glew.h>
#include <GL/glu.h>

#include "video/QVGLCanvas.h"

#include <wx/dcclient.h>

#include <cstdlib>

#include "platform/NativeWindow.h"
#include "video/QVTexture.h"
#include "video/QVVideoPreviewFrame.h"
#include "video/VideoFrameDrawer.h"
#include "video/OverlayPagesOutput.h"
#include "video/VideoTextItems.h"
#include "video/VideoGLSupport.h"
#include "video/VideoState.h"

const wxGLAttributes& VideoGLAttributes() {
  // Built once, on the first call, and shared by reference afterwards.
  static const wxGLAttributes attributes = [] {
    wxGLAttributes a;
    a.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
    return a;
  }();
  return attributes;
}

QVGLCanvas::QVGLCanvas(QVVideoPreviewFrame* frame, const wxPoint& pos, const wxSize& size)
    : wxGLCanvas(frame, VideoGLAttributes(), wxID_ANY, pos, size, wxWANTS_CHARS, "MainGL"),
      FFrame(frame),
      FClientWidth(size.GetWidth()),
      FClientHeight(size.GetHeight()) {
  if (const char* display = std::getenv("DISPLAY")) FDisplayName = display;
  Bind(wxEVT_SIZE, &QVGLCanvas::OnSize, this);
  Bind(wxEVT_PAINT, &QVGLCanvas::OnPaint, this);
  // Handling the event without Skip stops the toolkit from clearing the background over the
  // picture drawn by the render thread.
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  Bind(wxEVT_KEY_DOWN, &QVGLCanvas::OnKeyDown, this);
  Bind(wxEVT_KEY_UP, [](wxKeyEvent& event) { event.Skip(); });
  Bind(wxEVT_CHAR, [](wxKeyEvent& event) { event.Skip(); });
  Bind(wxEVT_ENTER_WINDOW, &QVGLCanvas::OnEnter, this);
  Bind(wxEVT_LEAVE_WINDOW, &QVGLCanvas::OnLeave, this);
  Bind(wxEVT_LEFT_DCLICK, &QVGLCanvas::OnDoubleClick, this);
}

QVGLCanvas::~QVGLCanvas() = default;

// A stored 0 keeps Render waiting; any other value lets it create its context.
void QVGLCanvas::PublishWindowId() { FWindowId.store(platform::X11WindowIdOf(GetHandle())); }

void QVGLCanvas::OnSize(wxSizeEvent& event) {
  const wxSize size = GetClientSize();
  FClientWidth.store(size.GetWidth());
  FClientHeight.store(size.GetHeight());
  FResized.store(1);
  // A width of 799 leaves the cursor as it is, 800 hides it; shrinking the window does not bring
  // it back, leaving it does.
  if (size.GetWidth() >= kVideoCursorHideWidth) SetCursor(wxCursor(wxCURSOR_BLANK));
  event.Skip();
}

void QVGLCanvas::OnPaint(wxPaintEvent&) {
  // The render thread draws; the paint only validates the area and asks for
  // a frame, since an unchanged frame is otherwise not drawn again.
  wxPaintDC dc(this);
  FRedraw.store(1);
}

void QVGLCanvas::OnKeyDown(wxKeyEvent& event) {
  // The full-screen test makes Escape a way out only: in a normal window the key toggles nothing
  // and is just passed on.
  if (event.GetKeyCode() == WXK_ESCAPE && FFrame && FFrame->IsVideoFullScreen()) FFrame->ToggleFullScreen();
  event.Skip();
}

void QVGLCanvas::OnEnter(wxMouseEvent& event) {
  if (GetClientSize().GetWidth() >= kVideoCursorHideWidth) SetCursor(wxCursor(wxCURSOR_BLANK));
  event.Skip();
}

void QVGLCanvas::OnLeave(wxMouseEvent& event) {
  SetCursor(wxNullCursor);
  event.Skip();
}

void QVGLCanvas::OnDoubleClick(wxMouseEvent& event) {
  if (FFrame) FFrame->ToggleFullScreen();
  event.Skip();
}

int QVGLCanvas::InitGL() {
  const unsigned long window = FWindowId.load();
  if (!FContext.Create(FDisplayName.empty() ? nullptr : FDisplayName.c_str(), window, nullptr)) return 0;
  if (!FContext.MakeCurrent(window)) return 0;
  // Looking up OpenGL entry points needs a current context, so this cannot move above MakeCurrent.
  InitGlew();
  FContext.SetSwapInterval(1);
  SetTextureRenderingEngine(kTextureEngineOpenGL, nullptr);
  GetVideoFrameDrawer()->InitRenderers(1);
  const int width = FClientWidth.load();
  // At least 1, because the height divides the width in the aspect ratio below: 400 by 225 gives
  // about 1.78.
  const int height = FClientHeight.load() > 0 ? FClientHeight.load() : 1;
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, static_cast<double>(width) / height, 0.1, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glShadeModel(GL_SMOOTH);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  return 1;
}

void QVGLCanvas::Render(double frameTime) {
  if (!FInitialised) {
    // Until the window exists on the server there is nothing to draw into.
    if (!FWindowId.load()) return;
    // Set before InitGL, so a failed setup is not tried again on every frame; ReleaseRendering
    // resets it.
    FInitialised = 1;
    if (!InitGL()) return;
  }
  if (!FContext.IsCreated() || !FContext.MakeCurrent(FWindowId.load())) return;
  DeleteHandedOverTextures();
  QVVideoFrameDrawer* drawer = GetVideoFrameDrawer();
  drawer->EffectPass(FOutputWidth, FOutputHeight, frameTime);
  FOutputWidth = FClientWidth.load();
  FOutputHeight = FClientHeight.load();
  // The single bar makes both exchanges run. With a short-circuit operator, a resize would leave
  // the redraw flag up and force one more frame.
  if ((FResized.exchange(0) | FRedraw.exchange(0)) != 0) FStill.Forget();
  // No swap follows an early return, so the last presented picture stays in the window.
  if (FStill.MayLeaveOut(IsVideoFrameBlank())) return;
  glViewport(0, 0, FOutputWidth, FOutputHeight);
  FContext.SetSwapInterval(1);
  drawer->CompositionPass(0, FOutputWidth, FOutputHeight, frameTime);
  DrawVideoTextItems(0, FOutputWidth, FOutputHeight, frameTime);
  AdvanceOverlayPages(0, FOutputWidth, FOutputHeight, frameTime);
  // The preview shares the objects drawn here: they are finished first.
  if (g_videoPreviewEnabled.load()) glFinish();
  FContext.SwapBuffers();
}

void QVGLCanvas::ReleaseRendering() {
  if (!FInitialised) return;
  FInitialised = 0;
  FStill.Forget();
  // Textures and renderers can be deleted only while their context is current.
  if (FContext.IsCreated() && FContext.MakeCurrent(FWindowId.load())) {
    GetVideoFrameDrawer()->DeinitRenderers(1);
    ReleaseTextItemTextures();
    ReleaseOverlayVideos();
    DeleteHandedOverTextures();
  }
  // Outside the condition, so the context and its connection go even when it could not be made
  // current.
  FContext.Destroy();
}
