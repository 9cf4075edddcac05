#include "support/AnsweringDialogGateway.h"

namespace hmtest {

AnsweringDialogGateway::AnsweringDialogGateway() : FPrevious(SetDialogGateway(this)) {}

AnsweringDialogGateway::~AnsweringDialogGateway() { SetDialogGateway(FPrevious); }

int AnsweringDialogGateway::Confirm(const wxString& message, const wxString& caption,
                                    wxWindow* parent) {
  FCalls.push_back({Kind::Confirm, message, caption, parent});
  return FConfirmAnswer;
}

void AnsweringDialogGateway::Message(const wxString& message, const wxString& caption) {
  FCalls.push_back({Kind::Message, message, caption, nullptr});
}

wxString AnsweringDialogGateway::TextEntry(const wxString& message, const wxString& caption,
                                           const wxString&, wxWindow* parent, int, int, int) {
  FCalls.push_back({Kind::TextEntry, message, caption, parent});
  return FTextAnswer;
}

}  // namespace hmtest
