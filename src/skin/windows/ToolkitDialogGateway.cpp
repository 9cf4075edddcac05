#include "skin/windows/ToolkitDialogGateway.h"

#include <wx/arrstr.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
// After msgdlg.h, which it builds on.
#include <wx/generic/msgdlgg.h>
#include <wx/textdlg.h>

#include "common/LanguageTexts.h"
#include "skin/windows/ChoiceDialogLayout.h"
#include "skin/windows/ModalBoxWatch.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/StandardDialogs.h"

namespace {

// A language text, or the toolkit's stock label when the file gives none.
wxMessageDialog::ButtonLabel Label(const char* textName, int stockId) {
  const wxString text = GetLanguageText(GetTextIdByName(textName));
  return text.empty() ? wxMessageDialog::ButtonLabel(stockId) : wxMessageDialog::ButtonLabel(text);
}

// The dialog's answer, or wxID_CANCEL at once when a termination signal
// came before or while it is open (the toolkit's own message box is native
// on this platform and cannot be ended from outside, so the generic one is
// used).
int RunModal(wxDialog& dialog) {
  if (DialogsAbandoned()) return wxID_CANCEL;
  WatchModalBoxes();
  return dialog.ShowModal();
}

}  // namespace

int QVToolkitDialogGateway::Confirm(const wxString& message, const wxString& caption,
                                    wxWindow* parent) {
  wxGenericMessageDialog dialog(parent, message, caption, wxOK | wxCANCEL);
  dialog.SetOKCancelLabels(Label("txt_ok", wxID_OK), Label("txt_cancel", wxID_CANCEL));
  const int answer = RunModal(dialog);
  return answer == wxID_OK || answer == wxID_YES ? 1 : 0;
}

void QVToolkitDialogGateway::Message(const wxString& message, const wxString& caption) {
  wxGenericMessageDialog dialog(nullptr, message, caption, wxOK | wxCENTRE);
  dialog.SetOKLabel(Label("txt_ok", wxID_OK));
  RunModal(dialog);
}

wxString QVToolkitDialogGateway::TextEntry(const wxString& message, const wxString& caption,
                                           const wxString& defaultText, wxWindow* parent, int x,
                                           int y, int centre) {
  wxTextEntryDialog dialog(parent, message, caption, defaultText,
                           wxOK | wxCANCEL | (centre ? wxCENTRE : 0), wxPoint(x, y));
  LocalizeDialogButtons(&dialog);
  return RunModal(dialog) == wxID_OK ? dialog.GetValue() : wxString();
}

int QVToolkitDialogGateway::Choice(const wxString& caption, const wxArrayString& entries, int selected) {
  wxDialog dialog(nullptr, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
                  wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog");
  BuildChoiceDialogLayout(&dialog, 0, 0);
  auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow(kChoiceDialogChoiceId));
  if (!choice) return -1;
  choice->Append(entries);
  if (selected >= 0 && selected < static_cast<int>(entries.size())) choice->SetSelection(selected);
  dialog.Fit();
  dialog.Centre();
  const int answer = RunModal(dialog);
  if (answer != wxID_OK && answer != wxID_YES) return -1;
  return choice->GetSelection() == wxNOT_FOUND ? -1 : choice->GetSelection();
}
