#include "dialogs/LayoutSizers.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

wxSizer* FinishLayout(wxWindow* parent, wxSizer* top, bool fit, bool setSizer) {
  if (setSizer) {
    parent->SetSizer(top);
    if (fit) top->SetSizeHints(parent);
  }
  return top;
}

wxSizer* MakeOkCancelRow(wxWindow* parent, const wxString& okLabel) {
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(parent, wxID_OK, okLabel);
  ok->SetDefault();
  buttons->Add(ok, 0, wxALL, 5);
  buttons->Add(new wxButton(parent, wxID_CANCEL, wxGetTranslation("Cancel")), 0, wxALL, 5);
  return buttons;
}
