/*
 * Stacks a choice control and an OK button in a column inside the dialog, wrapped in an outer
 * sizer so that each level takes its own flags.
 */
#include "skin/windows/ChoiceDialogLayout.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

void BuildChoiceDialogLayout(wxDialog* dialog, int outerFlags, int innerFlags) {
  if (!dialog) return;
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* choice = new wxChoice(dialog, kChoiceDialogChoiceId, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                              wxDefaultValidator, "choice");
  column->Add(choice, 0, wxEXPAND | wxALL | innerFlags, 5);
  // The OK button ends the modal loop with wxID_OK although its id is not.
  auto* ok = new wxButton(dialog, kChoiceDialogOkId, "OK");
  ok->Bind(wxEVT_BUTTON, [dialog](wxCommandEvent&) { dialog->EndModal(wxID_OK); });
  column->Add(ok, 0, wxALIGN_CENTER_HORIZONTAL | wxALL | innerFlags, 5);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(column, 1, wxEXPAND | outerFlags, 0);
  // Hands the sizers to the dialog and shrinks it to fit, so both controls must be added before
  // this.
  dialog->SetSizerAndFit(outer);
}
