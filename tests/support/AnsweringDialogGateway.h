#pragma once
// Test double for the dialog gateway: installed for its lifetime, it answers
// every box at once with the answers set on it and records what was asked.
#include <wx/arrstr.h>
#include <wx/string.h>

#include <vector>

#include "common/QVDialogGateway.h"

namespace hmtest {

class AnsweringDialogGateway final : public QVDialogGateway {
 public:
  enum class Kind { Confirm, Message, TextEntry, Choice };
  struct Call {
    Kind kind;
    wxString message;
    wxString caption;
    wxWindow* parent;
    wxArrayString entries;  // a choice's entries
    int selected = -1;      // a choice's preselected entry
  };

  AnsweringDialogGateway();
  ~AnsweringDialogGateway() override;
  AnsweringDialogGateway(const AnsweringDialogGateway&) = delete;
  AnsweringDialogGateway& operator=(const AnsweringDialogGateway&) = delete;

  int FConfirmAnswer = 1;
  wxString FTextAnswer;
  // The index a choice answers; -1 closes it without OK.
  int FChoiceAnswer = 0;
  std::vector<Call> FCalls;

  int Confirm(const wxString& message, const wxString& caption, wxWindow* parent) override;
  void Message(const wxString& message, const wxString& caption) override;
  wxString TextEntry(const wxString& message, const wxString& caption, const wxString& defaultText,
                     wxWindow* parent, int x, int y, int centre) override;
  int Choice(const wxString& caption, const wxArrayString& entries, int selected) override;

 private:
  QVDialogGateway* FPrevious;
};

}  // namespace hmtest
