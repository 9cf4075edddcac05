/*
 * Hosts the video output canvas with its controls, creates the preview inside the parent window
 * and runs the thread that draws both. Construction makes only the button, slider and label;
 * BuildSurfaces adds the drawing surfaces later, and StartRenderThread must follow it because the
 * loop keeps the surface pointers it is given. Those pointers are plain, so the thread has to be
 * joined before either surface goes. A close by the user hides the window and switches video off,
 * while a forced close tears everything down.
 */
#include <GL/glew.h>

#include "video/QVVideoPreviewFrame.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "common/DebugLog.h"
#include "video/QVD3D9Canvas.h"
#include "video/QVGLCanvas.h"
#include "video/QVVideoPreviewControl_D3D9.h"
#include "video/QVVideoPreviewControl_GL.h"
#include "video/QVVideoRenderLoop.h"
#include "video/VideoState.h"
#include "video/VideoWindow.h"

namespace {

constexpr long kFrameStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW |
                             wxFRAME_FLOAT_ON_PARENT | wxCLIP_CHILDREN;
const wxSize kCanvasSize(400, 225);
constexpr int kRenderThreadPriority = 5;

bool ToolkitDisplayCheck() { return wxGLCanvas::IsDisplaySupported(VideoGLAttributes()); }
// BuildSurfaces calls through this pointer without a null check, so SetDisplayCheck swaps a null
// for the default.
bool (*g_displayCheck)() = &ToolkitDisplayCheck;

}  // namespace

void QVVideoPreviewFrame::SetDisplayCheck(bool (*supported)()) {
  g_displayCheck = supported ? supported : &ToolkitDisplayCheck;
}

QVVideoPreviewFrame::QVVideoPreviewFrame(wxWindow* parent, int useOpenGL, const wxString& title)
    : wxFrame(parent, wxID_ANY, title, wxPoint(16, 100), wxSize(400, 295), kFrameStyle),
      FUseOpenGL(useOpenGL),
      FParent(parent) {
  FButton = new wxButton(this, kVideoFullScreenButtonId, "Full screen", wxPoint(32, 233), wxSize(128, 24));
  FSlider = new wxSlider(this, kVideoCrossfaderSliderId, 50, 0, 100, wxPoint(180, 233), wxSize(128, 24));
  FLabel = new wxStaticText(this, wxID_ANY, "Video X-Fader", wxPoint(316, 237), wxSize(128, 24));
  // The canvas takes the top 225 rows once it is built. The controls start at 233 and are 24 high,
  // so they end at 257, inside the 262 rows.
  SetClientSize(400, 262);
  Bind(wxEVT_CLOSE_WINDOW, &QVVideoPreviewFrame::OnClose, this);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ToggleFullScreen(); }, kVideoFullScreenButtonId);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { RefreshSurfaces(); }, kVideoRedrawCommand);
  FSlider->Bind(wxEVT_SCROLL_THUMBTRACK, &QVVideoPreviewFrame::OnCrossfaderSlider, this);
  for (auto type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                    wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
    FSlider->Bind(type, &QVVideoPreviewFrame::OnCrossfaderSlider, this);
}

QVVideoPreviewFrame::~QVVideoPreviewFrame() {
  // Must come first: the base class destroys the child canvas afterwards, and a running loop would
  // still draw into it.
  StopRenderThread();
  ForgetVideoWindow(this);
}

void QVVideoPreviewFrame::BuildSurfaces() {
  if (FSurfacesBuilt) return;
  // Set before the display check, so a display without OpenGL is asked once. Both surfaces then
  // stay null, which the other methods test for.
  FSurfacesBuilt = 1;
  if (!g_displayCheck()) {
    DebugLog("error: video output: the display offers no OpenGL visual");
    return;
  }
  // The Direct3D engine draws through its layer over the same kind of
  // context, its preview through the device's additional swap chain.
  if (!FUseOpenGL) FCanvas = new QVD3D9Canvas(this, wxPoint(0, 0), kCanvasSize);
  else FCanvas = new QVGLCanvas(this, wxPoint(0, 0), kCanvasSize);
  if (FParent) {
    const wxPoint place(412, 66);
    const wxSize size(266, 150);
    if (!FUseOpenGL) FPreviewGL = new QVVideoPreviewControl_D3D9(FParent, FCanvas, place, size);
    else FPreviewGL = new QVVideoPreviewControl_GL(FParent, FCanvas, place, size);
    FPreviewGL->Hide();
  }
}

void QVVideoPreviewFrame::StartRenderThread() {
  if (FRenderThread) return;
  // The surfaces draw nothing while their window id is 0, so the ids are published before the
  // loop's first frame.
  if (FCanvas) FCanvas->PublishWindowId();
  if (FPreviewGL) FPreviewGL->PublishWindowId();
  FLoop = std::make_unique<QVVideoRenderLoop>(FCanvas, FPreviewGL, FUseOpenGL);
  FRenderThread = std::make_unique<QVThread>();
  if (!FRenderThread->Start(&QVVideoPreviewFrame::RenderThreadProc, FLoop.get(), kRenderThreadPriority)) {
    DebugLog("error: video output: cannot start the render thread");
    // Dropping the thread object lets a later call try again and makes StopRenderThread a no-op.
    FRenderThread.reset();
  }
}

int QVVideoPreviewFrame::RenderThreadProc(void* loop) {
  static_cast<QVVideoRenderLoop*>(loop)->Run();
  return 0;
}

void QVVideoPreviewFrame::StopRenderThread() {
  if (!FRenderThread) return;
  FLoop->RequestStop();
  // Run releases the preview and then the output on its own thread before it returns, so after the
  // join neither surface is still in use there. FLoop is kept, so its counters can still be read.
  FRenderThread->Join();
  FRenderThread.reset();
}

void QVVideoPreviewFrame::ToggleFullScreen() { SetVideoFullScreen(!FFullScreen); }

void QVVideoPreviewFrame::SetVideoFullScreen(int on) {
  // Compared as truth values, so any nonzero request counts as "on" and repeating the current
  // state does nothing.
  if (!FCanvas || (on != 0) == (FFullScreen != 0)) return;
  if (!on) {
    FButton->Show();
    FSlider->Show();
    FLabel->Show();
    FCanvas->SetSize(kCanvasSize);
    FCanvas->SetCursor(wxNullCursor);
    ShowFullScreen(false, wxFULLSCREEN_ALL);
    FFullScreen = 0;
    return;
  }
  FButton->Hide();
  FSlider->Hide();
  FLabel->Hide();
  FFullScreen = 1;
  ShowFullScreen(true, wxFULLSCREEN_ALL);
  const int index = wxDisplay::GetFromWindow(this);
  const wxRect display = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetGeometry();
  // Areas are compared below. A client still at 400 x 262 (104800) on a 1920 x 1080 display
  // (2073600) is too small, so the canvas gets the display's size.
  const wxSize client = GetClientSize();
  // The frame may not have reached the display's size yet: the canvas takes
  // it at once, at the frame's own origin (the display's origin is in
  // screen coordinates, not the frame's).
  if (static_cast<long>(client.GetWidth()) * client.GetHeight() <
      static_cast<long>(display.GetWidth()) * display.GetHeight())
    FCanvas->SetSize(0, 0, display.GetWidth(), display.GetHeight());
  else
    FCanvas->SetSize(0, 0, client.GetWidth(), client.GetHeight());
  FCanvas->SetCursor(wxCursor(wxCURSOR_BLANK));
}

void QVVideoPreviewFrame::RefreshSurfaces() {
  // For the preview, the paint that follows raises its redraw flag, so even an unchanged black
  // picture is drawn again.
  if (FCanvas) FCanvas->Refresh(false);
  if (FPreviewGL && g_videoPreviewEnabled.load()) FPreviewGL->Refresh(false);
}

void QVVideoPreviewFrame::OnCrossfaderSlider(wxScrollEvent& event) {
  // Maps the slider's 0 to 100 onto 0.0 to 1.0; the starting position 50 gives 0.5.
  g_videoCrossfader.store(FSlider->GetValue() / 100.0);
  event.Skip();
}

void QVVideoPreviewFrame::OnClose(wxCloseEvent& event) {
  if (event.CanVeto()) {
    // The user's close only switches video off; the window stays for later.
    event.Veto();
    if (FParent) FParent->SetFocus();
    Hide();
    g_videoEnabled.store(0);
    ShowVideoPreviews(0);
    return;
  }
  // The loop still holds the preview's pointer, so it ends before the preview is destroyed. The
  // preview is the parent's child and would not go with this frame.
  StopRenderThread();
  if (FPreviewGL) FPreviewGL->Destroy();
  FPreviewGL = nullptr;
  ForgetVideoWindow(this);
  Destroy();
}
