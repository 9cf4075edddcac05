/*
 * Passes each standard box on to the installed dialog gateway and turns its answer into what
 * callers expect. Labelling the buttons is separate: it works on a dialog that already exists, so
 * its buttons must be created first.
 */
#include "skin/windows/StandardDialogs.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/string.h>

#include "common/LanguageTexts.h"
#include "common/QVDialogGateway.h"
#include "skin/windows/MainWindowLookup.h"
#include "skin/vocabulary/SkinActions.h"

wxString ShowTextEntryDialog(const wxString& message, const wxString& caption,
                             const wxString& defaultText, wxWindow* parent, int x, int y,
                             int centre) {
  return GetDialogGateway().TextEntry(message, caption, defaultText, parent, x, y, centre);
}

int ShowConfirmDialog(const wxString& message, const wxString& caption) {
  // Only the confirmation fills in a missing caption; ShowMessageBox passes an empty one on as it
  // is.
  const wxString shown = caption.empty() ? wxString(kProductName) : caption;
  return GetDialogGateway().Confirm(message, shown, GetMainWindow()) ? 1 : 0;
}

void ShowMessageBox(const wxString& message, const wxString& caption) {
  GetDialogGateway().Message(message, caption);
}

void LocalizeDialogButtons(wxDialog* dialog) {
  if (!dialog) return;
  static const struct {
    int buttonId;
    const char* textName;
  } kButtons[] = {
      {wxID_OK, "txt_ok"}, {wxID_CANCEL, "txt_cancel"}, {wxID_YES, "txt_yes"}, {wxID_NO, "txt_no"}};
  for (const auto& b : kButtons) {
    // The cast gives null when the dialog has no such button or the id belongs to another kind of
    // window; that entry is then skipped.
    auto* button = dynamic_cast<wxButton*>(dialog->FindWindow(b.buttonId));
    const wxString label = GetLanguageText(GetTextIdByName(b.textName));
    // Without a language text the toolkit's own label stays: a blank
    // button could not be told apart from its neighbour.
    if (button && !label.empty()) button->SetLabel(label);
  }
}
