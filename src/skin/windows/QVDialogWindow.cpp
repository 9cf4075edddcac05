#include "skin/windows/QVDialogWindow.h"

#include <wx/dcclient.h>
#include <wx/frame.h>

#include "common/DebugLog.h"

// clang-format off
wxBEGIN_EVENT_TABLE(QVDialogWindow, wxDialog)
  EVT_PAINT(QVDialogWindow::OnPaint)
  EVT_ERASE_BACKGROUND(QVDialogWindow::OnEraseBackground)
  EVT_CLOSE(QVDialogWindow::OnClose)
  EVT_SET_FOCUS(QVDialogWindow::OnSetFocus)
  EVT_KILL_FOCUS(QVDialogWindow::OnKillFocus)
  EVT_BUTTON(wxID_OK, QVDialogWindow::OnOK)
  EVT_BUTTON(wxID_CANCEL, QVDialogWindow::OnCancel)
wxEND_EVENT_TABLE()
// clang-format on

QVDialogWindow::QVDialogWindow(wxWindow* parent, const wxString& title, int x, int y, int width,
                               int height) {
  // Top-level windows are created hidden.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(parent, wxID_ANY, title, wxPoint(x, y), wxSize(width, height),
         wxBORDER_NONE | wxCLIP_CHILDREN | wxFRAME_TOOL_WINDOW, "dialog");
}

// GTK sends no erase event to a custom-painted window, so the paint handler
// draws the background wherever it is uncovered (children clip themselves).
void QVDialogWindow::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  DrawSkinBackground(dc, 1);
}

void QVDialogWindow::OnEraseBackground(wxEraseEvent& event) { EraseSkinBackground(event, this, 1); }

void QVDialogWindow::OnClose(wxCloseEvent& event) {
  DebugLog("QVDialogWindow::OnClose");
  event.Skip();
}

void QVDialogWindow::OnSetFocus(wxFocusEvent& event) {
  DebugLog("QVDialogWindow::OnSetFocus");
  event.Skip();
}

void QVDialogWindow::OnKillFocus(wxFocusEvent& event) {
  DebugLog("QVDialogWindow::OnKillFocus");
  event.Skip();
}

void QVDialogWindow::OnOK(wxCommandEvent&) { DebugLog("QVDialogWindow::OnOK"); }

void QVDialogWindow::OnCancel(wxCommandEvent&) { DebugLog("QVDialogWindow::OnCancel"); }
