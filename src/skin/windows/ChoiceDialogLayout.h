#pragma once
// The layout of the small "pick one" dialogs: one choice control above an OK
// button, laid out with sizers inside the given dialog.
class wxDialog;

constexpr int kChoiceDialogChoiceId = 10087;
constexpr int kChoiceDialogOkId = 5100;

// Flags are passed to the outer and the inner sizer items (the toolkit's
// alignment and border flags; 0 for the defaults).
void BuildChoiceDialogLayout(wxDialog* dialog, int outerFlags, int innerFlags);
