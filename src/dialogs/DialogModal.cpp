/*
 * Routes modal dialogs through a replaceable runner and keeps a three-state greeting switch, which
 * is settled at the first question asked.
 */
#include "dialogs/DialogModal.h"

#include <wx/dialog.h>

#include <cstdlib>

namespace {

DialogModalRunner g_runner = nullptr;
int g_greeting = -1;  // -1: not decided yet, the environment decides

}  // namespace

void SetDialogModalRunner(DialogModalRunner runner) { g_runner = runner; }

int RunDialogModal(wxDialog& dialog) { return g_runner ? g_runner(dialog) : dialog.ShowModal(); }

void SetStartupGreetingEnabled(int enabled) { g_greeting = enabled < 0 ? -1 : (enabled ? 1 : 0); }

int IsStartupGreetingEnabled() {
  if (g_greeting < 0) {
    const char* off = std::getenv("HM_NO_STARTUP_DIALOG");
    // The answer is kept, so a later change of the environment counts only after -1 has been set
    // again.
    g_greeting = (off && *off) ? 0 : 1;
  }
  return g_greeting;
}
