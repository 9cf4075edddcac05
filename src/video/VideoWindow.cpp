#include <GL/glew.h>

#include "video/VideoWindow.h"

#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/weakref.h>

#include <cmath>

#include "common/LanguageTexts.h"
#include "video/QVGLCanvas.h"
#include "video/QVVideoPreviewControl_GL.h"
#include "video/QVVideoPreviewFrame.h"
#include "video/VideoState.h"
#include "video/OverlayPagesOutput.h"
#include "video/VideoTextItems.h"

namespace {

// Language text of the window's title.
constexpr int kVideoTitleTextId = 168;

QVVideoPreviewFrame* g_videoFrame = nullptr;
void (*g_showVideoButtons)(int) = nullptr;

// Where the preview goes, given before it exists (video off since start).
struct TPendingPreviewPlace {
  wxWeakRef<wxWindow> parent;
  wxPoint at{-1, -1};
  wxSize size{-1, -1};
  int fullScreen = 0;  // the window's full-screen state, applied with the canvas
};
TPendingPreviewPlace g_pendingPreview;

void MovePreview(QVVideoPreviewControl_GL* preview, wxWindow* parent, const wxPoint& at, const wxSize& size) {
  if (parent) preview->ReparentTo(parent);
  if (at.x >= 0 && at.y >= 0) preview->Move(at);
  if (size.GetWidth() > 0 && size.GetHeight() > 0) preview->SetSize(size);
}

// The canvas, the preview (at the place kept for it) and the render thread,
// the first time they are needed.
void BuildVideoSurfaces() {
  if (!g_videoFrame || g_videoFrame->HasSurfaces()) return;
  g_videoFrame->BuildSurfaces();
  if (auto* preview = g_videoFrame->GetPreviewGL())
    MovePreview(preview, g_pendingPreview.parent.get(), g_pendingPreview.at, g_pendingPreview.size);
  g_videoFrame->SetVideoFullScreen(g_pendingPreview.fullScreen);
  g_pendingPreview = TPendingPreviewPlace();
  g_videoFrame->StartRenderThread();
}

}  // namespace

wxWindow* CreateVideoWindow(wxWindow* parent, int useOpenGL) {
  if (g_videoFrame) return g_videoFrame;
  auto* frame = new QVVideoPreviewFrame(parent, useOpenGL, GetLanguageText(kVideoTitleTextId));
  g_videoFrame = frame;
  g_pendingPreview = TPendingPreviewPlace();
  if (g_videoEnabled.load()) frame->BuildSurfaces();
  frame->SetClientSize(400, 263);
  frame->Show();
  if (frame->HasSurfaces()) frame->StartRenderThread();
  frame->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  frame->Refresh();
  return frame;
}

void DestroyVideoWindow(wxWindow* videoWindow) {
  if (!videoWindow) return;
  // A forced close cannot be vetoed: the frame stops its thread and goes.
  videoWindow->Close(true);
  // With the render thread joined, the overlay arrays it held go as well.
  FreeVideoTextItems();
  StopOverlayPages();
}

QVVideoPreviewFrame* GetVideoFrame() { return g_videoFrame; }

void ForgetVideoWindow(QVVideoPreviewFrame* frame) {
  if (g_videoFrame != frame) return;
  g_videoFrame = nullptr;
  g_pendingPreview = TPendingPreviewPlace();
}

void GetVideoWindowRect(int* x, int* y, int* width, int* height, int* fullScreen) {
  wxRect rect(16, 100, 400, 295);
  int full = 0;
  if (g_videoFrame) {
    rect = g_videoFrame->GetRect();
    full = g_videoFrame->HasSurfaces() ? g_videoFrame->IsVideoFullScreen() : g_pendingPreview.fullScreen;
  }
  *x = rect.x;
  *y = rect.y;
  *width = rect.width;
  *height = rect.height;
  *fullScreen = full;
}

void SetVideoWindowRect(int x, int y, int, int, int fullScreen) {
  if (!g_videoFrame) return;
  if (x >= 0 && y >= 0) g_videoFrame->Move(x, y);
  // The GUI tick places the window three times: a state, not a toggle, so
  // the saved state is what it ends in.
  if (g_videoFrame->HasSurfaces()) g_videoFrame->SetVideoFullScreen(fullScreen != 0);
  else g_pendingPreview.fullScreen = fullScreen != 0;
}

void SetVideoPreviewEnabled(int flag) { g_videoPreviewEnabled.store(flag); }

void ShowVideoPreviews(int flag) {
  if (!g_videoFrame) return;
  if (flag) BuildVideoSurfaces();
  if (g_showVideoButtons) g_showVideoButtons(!flag);
  if (auto* preview = g_videoFrame->GetPreviewGL()) preview->Show(flag != 0);
}

void PlaceVideoPreviews(int show, int x, int y, int width, int height, wxWindow* parent) {
  if (!g_videoFrame) return;
  if (show) BuildVideoSurfaces();
  if (!g_videoFrame->HasSurfaces()) {
    // Kept for the preview to come; each call overrides what it gives.
    g_pendingPreview.parent = parent;
    if (x >= 0 && y >= 0) g_pendingPreview.at = wxPoint(x, y);
    if (width > 0 && height > 0) g_pendingPreview.size = wxSize(width, height);
    return;
  }
  auto* preview = g_videoFrame->GetPreviewGL();
  if (!preview) return;
  MovePreview(preview, parent, wxPoint(x, y), wxSize(width, height));
  preview->Show(show != 0);
}

void SetVideoCrossfader(float value) {
  if (!g_videoFrame) return;
  g_videoFrame->GetCrossfaderSlider()->SetValue(static_cast<int>(std::lround(value * 100.0f)));
  g_videoCrossfader.store(value);
}

void RedrawVideoWindow(QVVideoPreviewFrame* frame) {
  if (!frame) return;
  frame->RefreshSurfaces();
  CountVideoPlacementPass();
}

void EnableVideoOutput(int showPreviews) {
  g_videoEnabled.store(1);
  BuildVideoSurfaces();
  ShowVideoPreviews(showPreviews);
  if (g_videoFrame) g_videoFrame->Show();
}

void SetVideoEnabled(int enabled) {
  g_videoEnabled.store(enabled ? 1 : 0);
  if (enabled) BuildVideoSurfaces();
}

int IsVideoEnabled() { return g_videoEnabled.load(); }

void SetVideoButtonsSwitch(void (*showVideoButtons)(int)) { g_showVideoButtons = showVideoButtons; }
