#pragma once
// The toolkit's application object: its start hook runs the whole start-up,
// its end hook releases the single-instance guard.
#include <wx/app.h>

class wxSingleInstanceChecker;
class QVMainWindow;

// The single-instance guard ("QDL-" + the user's login name).
extern wxSingleInstanceChecker* g_instanceChecker;

class HalvorsmereApp : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;

 private:
  void OnKeyDown(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void OnChar(wxKeyEvent& event);

  wxDECLARE_EVENT_TABLE();
};

// OnInit's work after the toolkit set-up, for the program and for tests: the
// folders, the language, the single-instance check, the main window and
// InitializeApplication. The main window (registered as the top window), or
// null when the process should end.
QVMainWindow* StartApplication();
// OnExit's work: deletes the single-instance guard.
void EndApplication();

// The toolkit's assertion text in the log: "assert: file '%s', line %d, ...".
void LogAssertFailure(const wxString& file, int line, const wxString& function,
                      const wxString& condition, const wxString& message);
