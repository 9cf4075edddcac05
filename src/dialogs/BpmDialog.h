#pragma once
// The tempo dialog of a deck: opened from the deck's tempo display or its
// edit button, one at a time, modeless. The user fixes the deck's tempo by
// hand or by tapping, or picks the range the tempo detection prefers; the
// dialog host applies it (CCatchEventsDialog). GUI thread only.

// Control callback: opens the tempo dialog for the deck (closing one that is
// open; nothing while one runs modally).
void OnDeckEditBpmClick(int value, int userData, int deck);
// Presses the open dialog's OK or tap button as a click would; nothing when
// no dialog is open.
void PressBpmDialogOk();
void PressBpmDialogTap();
// 1 while a tempo dialog is open, else 0.
int IsBpmDialogOpen();
// Closes the open tempo dialog, if any.
void CloseBpmDialog();
