#pragma once
// Keys and MIDI messages mapped straight onto skin controls, and the learn
// mode that makes the mappings: the user selects a control, then presses a
// key or moves a MIDI control. Outside learn mode a mapped key or message is
// delivered to its control as simulated input, so it acts as a click does.
//
// Threads: GUI thread only, tables and learn state included (MIDI reaches
// ProcessMidiShortcut through the MIDI queue's drain). The tables are written
// by learning and by the shortcut-file readers (ShortcutFiles.h), both on the
// GUI thread.
#include "skin/vocabulary/SkinActions.h"

class wxKeyEvent;
class QVCustomControl;
class CQVHardwareController;

// One entry of the MIDI tables.
struct TQVMidiShortcut {
  int controlId = 0;      // skin action id; below 1: no mapping
  int deck = 0;           // -1 for a global control
  int toggleMode = 0;     // 1: every message is a whole click
  int pendingNoteOn = 0;  // learning: a note-on came and no note-off yet
};

// One entry of the key table.
struct TQVKeyShortcut {
  int controlId = 0;  // below 1: no mapping
  int deck = 0;
};

constexpr int kMidiShortcutNumbers = 256;
constexpr int kMidiShortcutChannels = 16;
constexpr int kKeyShortcutCodes = 8000;
constexpr int kKeyShortcutModifiers = 32;
// The highest action id a shortcut may name (422).
constexpr int kLastShortcutActionId = kSkinActionCount - 2;

// Indexed [note or controller number][channel]: notes (0x90, 0x80) and
// control changes (0xB0).
extern TQVMidiShortcut g_midiNoteShortcuts[kMidiShortcutNumbers][kMidiShortcutChannels];
extern TQVMidiShortcut g_midiCCShortcuts[kMidiShortcutNumbers][kMidiShortcutChannels];
// Indexed [key code][modifier bits], as ConvertKeyEvent gives them upper-cased.
extern TQVKeyShortcut g_keyShortcuts[kKeyShortcutCodes][kKeyShortcutModifiers];

// The control of a skin action (1 to 422) on a deck (-1 global, 0 to 3);
// null for any other id or deck, and when no such control exists. Controls
// built in code never map: the shortcut files know only skin actions.
QVCustomControl* FindShortcutControl(int controlId, int deck);

// 1 while learn mode is on.
int IsLearnMode();
// The `learn` button: on non-zero switches every skin control into learn mode.
// Nothing happens without a main window.
void SetLearnMode(int on);
// Control-callback form of SetLearnMode: (button state, user data, deck).
void OnLearnButton(int value, int userData, int deck);
// Run before the learn target changes: a note learned from a note-on alone
// (a controller that never sends note-off) becomes a toggle mapping, in the
// table and on the control.
void FinishMidiLearnNote();
// The next learned key goes into slot 0 of the (new) learn target.
void ResetLearnKeySlot();

// A message of a controller without a script: learned in learn mode, else
// delivered to its mapped control. status has the channel bits cleared.
void ProcessMidiShortcut(CQVHardwareController* controller, int status, int channel, int data1,
                         int data2, int timestamp);
// A key event: mode 0 character, 1 key down, 2 key up. 1 when the event was
// consumed here; 0 when it should go on through the toolkit.
int ProcessKeyboardShortcut(int mode, const wxKeyEvent& event);
// The application's key hook: an event not consumed is skipped on.
void OnKeyboardShortcutEvent(wxKeyEvent& event, int mode);

// Start-up, before the files are read (the program may have run before in
// this process): the key table emptied and learn mode off; the two MIDI
// tables emptied.
void ClearKeyShortcuts();
void ClearMidiShortcuts();
