#pragma once
// The floating video output window: the output canvas, a full-screen button,
// the video crossfader and its label, and the preview control that lives in
// the main window. It owns the render thread that draws both.
//
// Threads: everything here runs on the GUI thread; the render thread only
// runs the loop over the two surfaces (see QVVideoRenderLoop).
#include <wx/frame.h>

#include <memory>

#include "common/QVThread.h"

class wxButton;
class wxSlider;
class wxStaticText;
class QVGLCanvas;
class QVVideoPreviewControl_GL;
class QVVideoRenderLoop;

constexpr int kVideoFullScreenButtonId = 13003;
constexpr int kVideoCrossfaderSliderId = 13100;
constexpr int kVideoRedrawCommand = 128;

class QVVideoPreviewFrame : public wxFrame {
 public:
  QVVideoPreviewFrame(wxWindow* parent, int useOpenGL, const wxString& title);
  ~QVVideoPreviewFrame() override;

  // Builds the canvas and the preview (OpenGL engine, when the display
  // offers it) and starts the render thread, once: the window calls it when
  // video output or a preview is first needed, not before (asking the
  // display for OpenGL loads the whole driver). Later calls do nothing.
  void BuildSurfaces();
  // 1 once BuildSurfaces ran, whether or not the display offered OpenGL.
  int HasSurfaces() const { return FSurfacesBuilt; }
  void StartRenderThread();
  // The display's OpenGL check (by default the toolkit's); tests put in one
  // that fails to play a display without OpenGL. Null restores the default.
  static void SetDisplayCheck(bool (*supported)());

  // Full screen on or off; the button, a double click and Escape toggle it.
  void ToggleFullScreen();
  void SetVideoFullScreen(int on);
  int IsVideoFullScreen() const { return FFullScreen; }

  QVGLCanvas* GetCanvas() const { return FCanvas; }
  // The preview control of either engine (the Direct3D one derives from it).
  QVVideoPreviewControl_GL* GetPreviewGL() const { return FPreviewGL; }
  wxSlider* GetCrossfaderSlider() const { return FSlider; }
  const QVVideoRenderLoop* GetRenderLoop() const { return FLoop.get(); }
  int UsesOpenGL() const { return FUseOpenGL; }
  // Refreshes the canvas and, when the preview is on, the preview.
  void RefreshSurfaces();

 private:
  void OnClose(wxCloseEvent& event);
  void OnCrossfaderSlider(wxScrollEvent& event);
  void StopRenderThread();
  static int RenderThreadProc(void* frame);

  int FUseOpenGL;
  int FFullScreen = 0;
  int FSurfacesBuilt = 0;
  QVGLCanvas* FCanvas = nullptr;
  QVVideoPreviewControl_GL* FPreviewGL = nullptr;
  wxButton* FButton = nullptr;
  wxSlider* FSlider = nullptr;
  wxStaticText* FLabel = nullptr;
  wxWindow* FParent;
  std::unique_ptr<QVVideoRenderLoop> FLoop;
  std::unique_ptr<QVThread> FRenderThread;
};
