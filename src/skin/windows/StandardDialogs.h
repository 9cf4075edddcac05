#pragma once
// The program's three standard modal boxes. They all go through the dialog
// gateway (common/QVDialogGateway.h): the toolkit's dialogs once the
// application installed them, an answer from the test double in tests.
// GUI thread only.
class wxDialog;
class wxString;
class wxWindow;

// The product name, the caption of a confirmation given none.
inline constexpr const char* kProductName = "Vorlentix";

// The entered text after OK, an empty text otherwise (callers take that as
// cancelled). Placed at (x, y), or centred when centre is set.
wxString ShowTextEntryDialog(const wxString& message, const wxString& caption,
                             const wxString& defaultText, wxWindow* parent, int x, int y,
                             int centre);
// OK and Cancel over the main window; 1 when the answer is OK (or Yes).
int ShowConfirmDialog(const wxString& message, const wxString& caption);
// One OK button, centred, without parent.
void ShowMessageBox(const wxString& message, const wxString& caption);

// Labels the dialog's OK, Cancel, Yes and No buttons (toolkit ids 5100, 5101,
// 5103, 5104) with the language texts "txt_ok", "txt_cancel", "txt_yes" and
// "txt_no"; a missing button, or a text the language file does not give,
// keeps its label.
void LocalizeDialogButtons(wxDialog* dialog);
