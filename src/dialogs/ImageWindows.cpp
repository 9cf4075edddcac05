/*
 * Decodes a picture file, sizes a window to it and paints it, with the same three helpers behind
 * several window classes. LoadPictureInto fills the shared state, the paint handlers draw FBitmap
 * from it, and a bitmap that is not OK is the sign of a failed load. Constructors cannot return
 * that failure, so a creator looks at FBitmap afterwards, as CreatePictureFrame does. Mouse events
 * of the dialog and the frame run through one filter that passes on button releases.
 */
#include "dialogs/ImageWindows.h"

#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/settings.h>

#include "common/DebugLog.h"

namespace {

// A release of any of the three buttons goes to the callback.
void ReportRelease(wxMouseEvent& event, QVImageClickCallback callback, wxWindow* window) {
  // The callback may be null, as it is for frames from CreatePictureFrame; the event then ends
  // here. It is not skipped in either case, so the toolkit's default mouse handling does not run.
  if (!callback) return;
  int button = 0;
  if (event.LeftUp()) button = 1;
  else if (event.MiddleUp()) button = 2;
  else if (event.RightUp()) button = 3;
  // Presses, double clicks, motion, wheel, enter and leave match none of the tests above, leave
  // button at 0 and are dropped.
  if (button) callback(2, event.GetX(), event.GetY(), button, window);
}

void PaintPicture(wxWindow* window, const wxBitmap& bitmap, wxPaintEvent& event) {
  // After a failed load there is nothing to draw, so the event goes on to the default handling.
  // Otherwise a wxPaintDC has to be created inside the paint handler, because on Windows that is
  // what marks the area as painted; without it paint events would keep coming.
  if (!bitmap.IsOk()) {
    event.Skip();
    return;
  }
  wxPaintDC dc(window);
  dc.DrawBitmap(bitmap, 0, 0, false);
}

}  // namespace

bool QVPictureWindowState::LoadPictureInto(wxWindow* window, const wxString& path, const char* className) {
  // The old bitmap goes first, so whichever step fails, the window is left without a picture
  // instead of with a stale one.
  FBitmap = wxBitmap();
  // The toolkit would report a bad file in a message box of its own.
  const wxLogNull quiet;
  if (!FImage.LoadFile(path, wxBITMAP_TYPE_ANY)) {
    DebugLog("error: loading image in %s", className);
    FImage = wxImage();
    return false;
  }
  // The bitmap is made at the display's colour depth. If this conversion fails, FImage still holds
  // the decoded picture, so test FBitmap, not FImage, to learn whether the window can paint.
  FBitmap = wxBitmap(FImage, wxDisplayDepth());
  if (!FBitmap.IsOk()) {
    DebugLog("error: creating bitmap in %s", className);
    return false;
  }
  // The client area is sized, not the outer window, so a caption or border does not cut into the
  // picture: 400 by 300 pixels give exactly that drawing area.
  window->SetClientSize(FImage.GetWidth(), FImage.GetHeight());
  return true;
}

#define HM_IMAGE_MOUSE_EVENTS(Class)                                                                   \
  EVT_LEFT_DOWN(Class::OnMouse) EVT_LEFT_UP(Class::OnMouse) EVT_MIDDLE_DOWN(Class::OnMouse)          \
  EVT_MIDDLE_UP(Class::OnMouse) EVT_RIGHT_DOWN(Class::OnMouse) EVT_RIGHT_UP(Class::OnMouse)          \
  EVT_MOTION(Class::OnMouse) EVT_LEFT_DCLICK(Class::OnMouse) EVT_MIDDLE_DCLICK(Class::OnMouse)       \
  EVT_RIGHT_DCLICK(Class::OnMouse) EVT_LEAVE_WINDOW(Class::OnMouse) EVT_ENTER_WINDOW(Class::OnMouse) \
  EVT_MOUSEWHEEL(Class::OnMouse)

wxBEGIN_EVENT_TABLE(QVImageDialog, wxDialog)
  HM_IMAGE_MOUSE_EVENTS(QVImageDialog)
  EVT_PAINT(QVImageDialog::OnPaint)
  EVT_ERASE_BACKGROUND(QVImageDialog::OnEraseBackground)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(QVImageFrame, wxFrame)
  HM_IMAGE_MOUSE_EVENTS(QVImageFrame)
  EVT_PAINT(QVImageFrame::OnPaint)
  EVT_ERASE_BACKGROUND(QVImageFrame::OnEraseBackground)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(QVInfoWindow, wxFrame)
  EVT_PAINT(QVInfoWindow::OnPaint)
  EVT_ERASE_BACKGROUND(QVInfoWindow::OnEraseBackground)
  EVT_CLOSE(QVInfoWindow::OnClose)
wxEND_EVENT_TABLE()

QVImageDialog::QVImageDialog(wxWindow* parent, const wxString& title, const wxString& path,
                             QVImageClickCallback callback, int userValue)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, 0, "-") {
  // The result of LoadImage is dropped here; the creator finds out through FBitmap.IsOk().
  FCallback = callback;
  FUserValue = userValue;
  LoadImage(path);
}

bool QVImageDialog::LoadImage(const wxString& path) {
  if (!LoadPictureInto(this, path, "QVImageWindow")) return false;
  Refresh(true);
  return true;
}

void QVImageDialog::OnMouse(wxMouseEvent& event) { ReportRelease(event, FCallback, this); }
void QVImageDialog::OnPaint(wxPaintEvent& event) { PaintPicture(this, FBitmap, event); }
// Left empty on purpose: the picture covers the client area, and clearing the background before
// each paint would only make it flicker.
void QVImageDialog::OnEraseBackground(wxEraseEvent&) {}

QVImageFrame::QVImageFrame(wxWindow* parent, const wxString& title, const wxString& path,
                           QVImageClickCallback callback, int userValue, bool closable)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR, "-"),
      FClosable(closable) {
  FCallback = callback;
  FUserValue = userValue;
  LoadImage(path);
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}

bool QVImageFrame::LoadImage(const wxString& path) {
  if (!LoadPictureInto(this, path, "QVImageWindow")) return false;
  Refresh(true);
  return true;
}

void QVImageFrame::OnMouse(wxMouseEvent& event) { ReportRelease(event, FCallback, this); }
void QVImageFrame::OnPaint(wxPaintEvent& event) { PaintPicture(this, FBitmap, event); }
void QVImageFrame::OnEraseBackground(wxEraseEvent&) {}

QVInfoWindow::QVInfoWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                           const wxSize& size, long style, const wxString& name)
    : wxFrame(parent, id, title, position, size, style, name) {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  Refresh(true);
}

// A visible window that gets a second picture of the same size may not be repainted by the size
// change, so the caller has to refresh it.
int QVInfoWindow::LoadImage(const wxString& path) { return LoadPictureInto(this, path, "QVInfoWindow") ? 1 : 0; }

void QVInfoWindow::OnPaint(wxPaintEvent& event) { PaintPicture(this, FBitmap, event); }
void QVInfoWindow::OnEraseBackground(wxEraseEvent&) {}

void QVInfoWindow::OnClose(wxCloseEvent& event) {
  // A user's close can be vetoed, so the window is hidden and keeps its picture for the next Show.
  // A forced close, such as Close(true), cannot be vetoed and has to end in Destroy.
  if (event.CanVeto()) {
    event.Veto();
    Hide();
    return;
  }
  Destroy();
}

wxWindow* CreatePictureFrame(const wxString& title, const wxString& path) {
  auto* frame = new QVImageFrame(nullptr, title, path, nullptr, 0, false);
  if (frame->FBitmap.IsOk()) return frame;
  // Destroy, not delete: the toolkit puts off deleting a top-level window until its pending events
  // are handled.
  frame->Destroy();
  return nullptr;
}

wxWindow* CreateInfoWindow(wxWindow* parent, const wxString& title, const wxString& path) {
  auto* window = new QVInfoWindow(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
                                  "info");
  // The result is ignored because the window is handed out even without a picture; OnPaint then
  // leaves the painting to the default handling.
  window->LoadImage(path);
  return window;
}

// Not for the sources compiled after this one.
#undef HM_IMAGE_MOUSE_EVENTS
