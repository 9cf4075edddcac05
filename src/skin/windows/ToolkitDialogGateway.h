#pragma once
// The dialog gateway that shows the toolkit's modal dialogs with localized
// buttons. The application installs it at start-up (SetDialogGateway).
#include "common/QVDialogGateway.h"

class QVToolkitDialogGateway final : public QVDialogGateway {
 public:
  int Confirm(const wxString& message, const wxString& caption, wxWindow* parent) override;
  void Message(const wxString& message, const wxString& caption) override;
  wxString TextEntry(const wxString& message, const wxString& caption, const wxString& defaultText,
                     wxWindow* parent, int x, int y, int centre) override;
  int Choice(const wxString& caption, const wxArrayString& entries, int selected) override;
};
