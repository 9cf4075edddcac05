/*
 * Wraps one wxFrame that holder and toolkit may each destroy first, so the two sides keep pointers
 * to each other and clear them on the way out. User closes and Escape are not acted on here: they
 * go to the owning effect, whose ToggleEditor comes back through Show to hide the window. Methods
 * called without a window do nothing or give defaults.
 */
#include "effects/VSTEditorWindow.h"

#include <wx/frame.h>

#include "effects/Effect.h"
#include "platform/NativeWindow.h"

class CVSTEditorWindow::Frame : public wxFrame {
 public:
  Frame(CVSTEditorWindow* holder, wxWindow* parent, int x, int y)
      : wxFrame(parent, wxID_ANY, "title", wxPoint(x, y), wxSize(100, 100),
                wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxCLIP_CHILDREN | wxFRAME_TOOL_WINDOW |
                    (parent ? wxFRAME_FLOAT_ON_PARENT : 0)),
        FHolder(holder) {
    Bind(wxEVT_CLOSE_WINDOW, &Frame::OnCloseWindow, this);
    Bind(wxEVT_CHAR_HOOK, &Frame::OnCharHook, this);
  }
  // Runs also when the toolkit deletes the frame with its parent; clearing the holder's pointer
  // makes its later calls see no window.
  ~Frame() override {
    if (FHolder) FHolder->FWindow = nullptr;
  }
  void Release() { FHolder = nullptr; }

 private:
  void OnCloseWindow(wxCloseEvent& event) {
    if (FHolder && event.CanVeto()) {
      // The veto keeps the frame alive, so the plug-in's editor inside it survives and can be
      // shown again.
      event.Veto();
      FHolder->OnClose(0);
      return;
    }
    // Forced close (the application ends): the window goes.
    if (FHolder) FHolder->Destroy();
  }
  void OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
      if (FHolder) FHolder->OnClose(0);
      return;
    }
    event.Skip();  // other keys reach the plug-in's own window
  }

  CVSTEditorWindow* FHolder;
};

CVSTEditorWindow::CVSTEditorWindow() = default;

CVSTEditorWindow::~CVSTEditorWindow() { Destroy(); }

void CVSTEditorWindow::Create(wxWindow* parent, CEffect* owner, int mode, int x, int y) {
  Destroy();
  FMode = mode;
  FParent = parent;
  FOwner = owner;
  FShown = 0;
  if (x <= 9) x = 100;
  if (y <= 9) y = 100;
  FWindow = new Frame(this, parent, x, y);
}

void CVSTEditorWindow::GetPosition(int* x, int* y) {
  int px = 50, py = 50;
  if (FWindow) FWindow->GetScreenPosition(&px, &py);
  if (x) *x = px;
  if (y) *y = py;
}

void CVSTEditorWindow::SetPosition(int x, int y) {
  if (FWindow) FWindow->Move(x, y, wxSIZE_USE_EXISTING);
}

void CVSTEditorWindow::Show(int show) {
  FShown = show;
  if (!FWindow) return;
  if (show) {
    FWindow->Show(true);
    FWindow->Raise();
  } else {
    FWindow->Show(false);
  }
}

void CVSTEditorWindow::OnClose(int destroy) {
  if (destroy) {
    Destroy();
  } else if (FOwner) {
    FOwner->ToggleEditor();
  }
}

void CVSTEditorWindow::SetTitle(const char* utf8Name) {
  if (FWindow && utf8Name) FWindow->SetTitle(wxString::FromUTF8(utf8Name));
}

void CVSTEditorWindow::SetClientSize(int width, int height) {
  if (!FWindow) return;
  // ToggleEditor passes right - left + 1, so an editor rectangle from 0 to 400 arrives as 401 and
  // gives a client width of 400.
  FWindow->SetClientSize(width - 1, height - 1);
  FWindow->Refresh();
}

std::uintptr_t CVSTEditorWindow::GetHandle() const {
  return FWindow ? platform::X11WindowIdOf(FWindow->GetHandle()) : 0;
}

void CVSTEditorWindow::Destroy() {
  if (!FWindow) return;
  Frame* window = FWindow;
  // Both links are cut before Destroy because wxWidgets may delete a top-level window later, when
  // this holder is gone or already has a new frame from Create.
  FWindow = nullptr;
  window->Release();
  window->Destroy();
}

wxWindow* CVSTEditorWindow::GetWindow() const { return FWindow; }

void VSTEditorHook(int /*when*/) {}
