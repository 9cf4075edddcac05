/*
 * The constructor swaps this object in as the dialog gateway and keeps the one it displaced, which
 * the destructor puts back. Nested instances must therefore be destroyed in reverse order. In
 * between, each override appends its arguments to FCalls and returns the preset answer without
 * blocking.
 */
#include "support/AnsweringDialogGateway.h"

namespace hmtest {

AnsweringDialogGateway::AnsweringDialogGateway() : FPrevious(SetDialogGateway(this)) {}

AnsweringDialogGateway::~AnsweringDialogGateway() { SetDialogGateway(FPrevious); }

int AnsweringDialogGateway::Confirm(const wxString& message, const wxString& caption,
                                    wxWindow* parent) {
  // No entries and a selection of -1, since only Choice has these.
  FCalls.push_back({Kind::Confirm, message, caption, parent, {}, -1});
  return FConfirmAnswer;
}

void AnsweringDialogGateway::Message(const wxString& message, const wxString& caption) {
  FCalls.push_back({Kind::Message, message, caption, nullptr, {}, -1});
}

wxString AnsweringDialogGateway::TextEntry(const wxString& message, const wxString& caption,
                                           const wxString&, wxWindow* parent, int, int, int) {
  FCalls.push_back({Kind::TextEntry, message, caption, parent, {}, -1});
  return FTextAnswer;
}

int AnsweringDialogGateway::Choice(const wxString& caption, const wxArrayString& entries, int selected) {
  FCalls.push_back({Kind::Choice, wxString(), caption, nullptr, entries, selected});
  return FChoiceAnswer;
}

}  // namespace hmtest
