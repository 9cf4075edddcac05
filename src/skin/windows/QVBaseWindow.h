#pragma once
// Mix-in of every skin top-level window: its place in the window list, the
// geometry and colours a skin "window" element gives it, and the one shared
// back buffer that holds the skin picture every window, panel and control
// copies from. GUI thread only.
#include <wx/colour.h>

class wxBitmap;
class wxDC;
class wxEraseEvent;
class wxImage;
class wxMemoryDC;
class wxMouseEvent;
class wxString;
class wxWindow;

constexpr int kMaxSkinWindows = 32;

// What a skin "window" element gives; integers are -1 when missing, colours
// unset.
struct TQVSkinWindowRecord {
  int width = -1;
  int height = -1;
  int upx = -1;
  int upy = -1;
  int posx = -1;
  int posy = -1;
  int useColors = 0;
  wxColour backColor;
  wxColour borderColor;
  int dialog = 0;
};

class QVBaseWindow {
 public:
  virtual ~QVBaseWindow();
  QVBaseWindow(const QVBaseWindow&) = delete;
  QVBaseWindow& operator=(const QVBaseWindow&) = delete;

  virtual void ApplySkinWindow(const TQVSkinWindowRecord& record);
  virtual void FreezeWindow() = 0;
  virtual void ThawWindow() = 0;
  virtual wxWindow* GetParentWindow() = 0;
  virtual void MoveWindow(int x, int y) = 0;
  virtual void SetWindowClientSize(int width, int height) = 0;
  // A wheel turned over one of the window's controls, at the screen point
  // (screenX, screenY). Only the main window hands it on; others drop it.
  virtual void RouteMouseWheel(wxMouseEvent& event, int screenX, int screenY);
  // Shifts the skin inside the window to (x, y): a full-screen window larger
  // than its skin shows it centred. Every child that is not a window of its
  // own moves by the change; the background is then drawn at the offset on
  // black. `self` is this window.
  void SetContentOffset(wxWindow* self, int x, int y);

  int FIsDialog = 0;
  int FClientWidth = 0;
  int FClientHeight = 0;
  int FPictureX = 0;
  int FPictureY = 0;
  int FPosX = -1;
  int FPosY = -1;
  int FUseColors = 0;
  wxColour FBackColour;
  wxColour FBorderColour;
  int FContentX = 0;  // the skin's offset in the window, 0 unless centred
  int FContentY = 0;

 protected:
  // Registers the window at the end of the list (the first one also makes
  // the back buffer). Windows beyond 32 are logged and not listed.
  QVBaseWindow();
  // The window's background: the skin picture from (FPictureX, FPictureY),
  // or with useColours and FUseColors a filled rectangle with a frame.
  // Nothing without a client size or (for the picture) a loaded picture.
  void DrawSkinBackground(wxDC& dc, int useColours);
  // The same onto the erase event's surface, or a client surface of window
  // when the event brings none.
  void EraseSkinBackground(wxEraseEvent& event, wxWindow* window, int useColours);
};

// The window list: index = window kind (0 main, 1 confirmation dialog).
QVBaseWindow* GetSkinWindow(int index);
int GetSkinWindowCount();

// The shared back buffer: the surface (null before the first window), the
// skin bitmap selected into it and the decoded skin image (null without a
// picture).
wxMemoryDC* GetSkinBackBufferDC();
wxBitmap* GetSkinBitmap();
wxImage* GetSkinImage();
// Loads the skin picture (any format the toolkit reads) into the back
// buffer; 1 on success, 0 when it cannot be read (the old picture is gone).
int LoadSkinBitmap(const wxString& path);

// Set on a display change; the GUI tick reads and clears it.
extern int g_displayChanged;
