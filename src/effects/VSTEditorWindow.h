#pragma once
// The top-level window a plug-in draws its editor into: a small tool window
// that floats over (is transient for) the editor parent. The plug-in gets
// its X11 window id. GUI thread only.
#include <cstdint>

class CEffect;
class wxWindow;

class CVSTEditorWindow {
 public:
  CVSTEditorWindow();
  // Destroy.
  ~CVSTEditorWindow();
  CVSTEditorWindow(const CVSTEditorWindow&) = delete;
  CVSTEditorWindow& operator=(const CVSTEditorWindow&) = delete;

  // Creates the hidden 100 x 100 window at (x, y); a coordinate of 9 or less
  // becomes 100. Closing it or pressing Escape in it calls the owner's
  // ToggleEditor. mode is kept and not read.
  void Create(wxWindow* parent, CEffect* owner, int mode, int x, int y);
  // Screen position of the window; (50, 50) without a window.
  void GetPosition(int* x, int* y);
  // Moves without resizing.
  void SetPosition(int x, int y);
  // Stores the shown flag; 1 shows the window and raises it, 0 hides it.
  void Show(int show);
  // 1 destroys the window; 0 calls the owner's ToggleEditor.
  void OnClose(int destroy);
  void SetTitle(const char* utf8Name);
  // The client area becomes (width - 1) x (height - 1), the position stays.
  void SetClientSize(int width, int height);
  int IsShown() const { return FShown; }
  // The X11 window id given to the plug-in; 0 without a window (or when the
  // display is not X11).
  std::uintptr_t GetHandle() const;
  // Destroys the window if there is one.
  void Destroy();
  // The toolkit window, or null.
  wxWindow* GetWindow() const;

 private:
  class Frame;
  friend class Frame;

  Frame* FWindow = nullptr;
  int FShown = 0;
  int FMode = 0;
  wxWindow* FParent = nullptr;
  CEffect* FOwner = nullptr;
};

// Called by the host before it opens an editor (1) and before idle calls (0);
// nothing to do on this platform.
void VSTEditorHook(int when);
