#pragma once
// A skinned dialog: borderless, painted from the skin picture or with the
// colours of its skin "window" element. GUI thread only.
#include <wx/dialog.h>

#include "skin/windows/QVBaseWindow.h"

class QVDialogWindow : public wxDialog, public QVBaseWindow {
 public:
  // Created hidden.
  QVDialogWindow(wxWindow* parent, const wxString& title, int x, int y, int width, int height);

  void FreezeWindow() override { Freeze(); }
  void ThawWindow() override { Thaw(); }
  wxWindow* GetParentWindow() override { return GetParent(); }
  void MoveWindow(int x, int y) override { Move(x, y); }
  void SetWindowClientSize(int width, int height) override { SetClientSize(width, height); }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnSetFocus(wxFocusEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);

  wxDECLARE_EVENT_TABLE();
};
