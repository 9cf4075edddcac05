#pragma once
// The one road to the user for every modal box: confirmations, messages and
// text entry. Callers in any layer ask the installed gateway; the skin layer
// provides the toolkit's dialogs and the application installs them at
// start-up. Until then (tools, tests, a run without a display) the built-in
// unattended gateway logs each message and answers "no" or "cancel", so
// nothing ever blocks on a box nobody can see. GUI thread only.
class wxArrayString;
class wxString;
class wxWindow;

class QVDialogGateway {
 public:
  virtual ~QVDialogGateway() = default;
  // OK and Cancel; 1 when the answer is OK (or Yes), else 0. caption is
  // never empty here.
  virtual int Confirm(const wxString& message, const wxString& caption, wxWindow* parent) = 0;
  // One OK button; returns when closed.
  virtual void Message(const wxString& message, const wxString& caption) = 0;
  // The entered text after OK, else an empty text. With centre set the box
  // is centred, otherwise it is placed at (x, y).
  virtual wxString TextEntry(const wxString& message, const wxString& caption,
                             const wxString& defaultText, wxWindow* parent, int x, int y,
                             int centre) = 0;
  // Pick one of entries (shown in order, the one at selected preselected)
  // and confirm with OK; the chosen index, or -1 when the box was closed
  // without OK.
  virtual int Choice(const wxString& caption, const wxArrayString& entries, int selected) = 0;
};

// The installed gateway, never null.
QVDialogGateway& GetDialogGateway();
// Installs gateway (null: the unattended one) and returns the one it replaces
// (null when that was the unattended one). The caller keeps ownership.
QVDialogGateway* SetDialogGateway(QVDialogGateway* gateway);

// A termination signal arrived: every box open now ends at once as if
// cancelled (closed without OK) and later boxes answer so without showing,
// so that closing and saving never wait for an answer nobody may give.
// Async-signal-safe; the toolkit gateway polls it while a box is open.
void AbandonDialogs();
// 1 once AbandonDialogs ran, until ResetDialogsAbandoned (tests, a new run).
int DialogsAbandoned();
void ResetDialogsAbandoned();
