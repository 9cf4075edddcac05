#pragma once
// How the modal dialogs built here are run. The program shows them with the
// toolkit's modal loop; tests (and a run without anyone at the screen)
// install a runner that fills the controls and answers at once, so no modal
// loop waits for a user. Also the switch of the greeting offered at start-up
// for an empty track list. GUI thread only.
class wxDialog;

// Returns the id the dialog ended with (5100 OK, 5101 Cancel, ...).
using DialogModalRunner = int (*)(wxDialog& dialog);
// null restores the toolkit's modal loop.
void SetDialogModalRunner(DialogModalRunner runner);
int RunDialogModal(wxDialog& dialog);

// On unless switched off here (0) or by a non-empty HM_NO_STARTUP_DIALOG in
// the environment (headless runs); -1 hands the choice back to the
// environment.
void SetStartupGreetingEnabled(int enabled);
int IsStartupGreetingEnabled();
