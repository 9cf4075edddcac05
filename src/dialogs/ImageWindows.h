#pragma once
// Windows that show one picture file at its natural size: a modal dialog, a
// borderless stay-on-top frame without a task-bar button (the loading and
// saving frames), and a captioned information window that hides instead of
// closing. The dialog and the frame report a mouse-button release to their
// creator's callback. GUI thread only.
#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/image.h>

class wxMouseEvent;
class wxPaintEvent;
class wxEraseEvent;
class wxCloseEvent;

// kind (2: a button was released), the point in the window, the button (1
// left, 2 middle, 3 right) and the window.
using QVImageClickCallback = void (*)(int kind, int x, int y, int button, wxWindow* window);

// What every picture window holds: the decoded picture, the bitmap drawn,
// and for the dialog and the frame the click callback and its user value.
struct QVPictureWindowState {
  // Decodes the picture (any type the toolkit reads) into FImage and FBitmap
  // and fits window's client area to it; false, with a log line naming
  // className, when it cannot be read or converted.
  bool LoadPictureInto(wxWindow* window, const wxString& path, const char* className);

  QVImageClickCallback FCallback = nullptr;
  int FUserValue = 0;
  wxImage FImage;
  wxBitmap FBitmap;
};

class QVImageDialog : public wxDialog, public QVPictureWindowState {
 public:
  QVImageDialog(wxWindow* parent, const wxString& title, const wxString& path, QVImageClickCallback callback,
                int userValue);
  // Loads the picture and refreshes the window; false when it failed.
  bool LoadImage(const wxString& path);

 private:
  void OnMouse(wxMouseEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  wxDECLARE_EVENT_TABLE();
};

class QVImageFrame : public wxFrame, public QVPictureWindowState {
 public:
  QVImageFrame(wxWindow* parent, const wxString& title, const wxString& path, QVImageClickCallback callback,
               int userValue, bool closable);
  bool LoadImage(const wxString& path);

  bool FClosable = false;

 private:
  void OnMouse(wxMouseEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  wxDECLARE_EVENT_TABLE();
};

class QVInfoWindow : public wxFrame, public QVPictureWindowState {
 public:
  QVInfoWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
               const wxSize& size, long style, const wxString& name);
  // As the others, without refreshing; 1 on success, 0 (logged) otherwise.
  int LoadImage(const wxString& path);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  // Hides the window while the close may be refused; destroys it otherwise.
  void OnClose(wxCloseEvent& event);
  wxDECLARE_EVENT_TABLE();
};

// For the application core: a picture frame (no callback, not closable) with
// the picture at path, or null when it cannot be read; and an information
// window with the picture at path (empty when it cannot be read).
wxWindow* CreatePictureFrame(const wxString& title, const wxString& path);
wxWindow* CreateInfoWindow(wxWindow* parent, const wxString& title, const wxString& path);
