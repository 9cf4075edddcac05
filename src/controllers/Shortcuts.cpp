/*
 * Routes MIDI messages and key presses to skin controls, and in learn mode assigns them instead.
 * Incoming input is range-checked, then used as a direct index into a table whose entry names a
 * control and deck; FindShortcutControl turns that pair into the control. Learning changes the
 * table and the mapping shown on the control together, and takes the message or key from its
 * former owner. The two must agree, because dispatch starts from the tables while the shortcut
 * files are saved from the controls.
 */
#include "controllers/Shortcuts.h"

#include <wx/event.h>
#include <wx/window.h>

#include "skin/controls/CQVEditText.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/MainWindowLookup.h"
#include "skin/windows/QVCustomControl.h"
#include "skin/windows/SkinControlTable.h"

// Indexed by number first, then channel, with notes and control changes apart. The tables are
// indexed without a test of their own, so callers check both values first.
TQVMidiShortcut g_midiNoteShortcuts[kMidiShortcutNumbers][kMidiShortcutChannels];
TQVMidiShortcut g_midiCCShortcuts[kMidiShortcutNumbers][kMidiShortcutChannels];
// Indexed by code, then modifiers. An entry names only the control and deck; which of the
// control's slots holds the key is found by searching them.
TQVKeyShortcut g_keyShortcuts[kKeyShortcutCodes][kKeyShortcutModifiers];

namespace {

int g_learnMode = 0;
int g_lastLearnNote = -1;  // number of the note being learned, -1 none
int g_lastLearnChannel = -1;
// The slot the next learned key goes to. It is shared by all controls, so it may exceed the slot
// count of the current target.
int g_keyLearnSlot = 0;

// The control that takes the focus when learn mode starts or ends.
constexpr int kFocusControlId = 420;

constexpr int kShortcutNoteOn = 0x90;
constexpr int kShortcutNoteOff = 0x80;
constexpr int kShortcutControlChange = 0xB0;

void ResetMidiEntry(TQVMidiShortcut& entry) { entry = {-1, -1, 0, 0}; }

// Number -1 shows the control as unmapped. The table entry itself stays, and the caller overwrites
// it.
void ClearShownMapping(const TQVMidiShortcut& entry) {
  if (QVCustomControl* control = FindShortcutControl(entry.controlId, entry.deck))
    control->SetMidiMapping(0, 0, -1, 0);
}

QVInputEvent MidiEvent(int status, int timestamp, int channel, int data1, int data2, int deck) {
  return QVInputEvent{10, status, 0, 0, 0, -1, timestamp, channel, data1, data2, 32, deck};
}

void DispatchMidi(int status, int channel, int data1, int data2, int timestamp) {
  if (status == kShortcutControlChange) {
    const TQVMidiShortcut& entry = g_midiCCShortcuts[data1][channel];
    if (QVCustomControl* control = FindShortcutControl(entry.controlId, entry.deck))
      control->SendInput(MidiEvent(status, timestamp, channel, data1, data2, entry.deck));
    return;
  }
  if (status != kShortcutNoteOn && status != kShortcutNoteOff) return;
  const TQVMidiShortcut& entry = g_midiNoteShortcuts[data1][channel];
  QVCustomControl* control = FindShortcutControl(entry.controlId, entry.deck);
  if (!control) return;
  // A button in toggle mode may send note on at one press and note off at the next. Sending the
  // control both an on with 127 and an off with 0 for either message makes each press a click.
  if (entry.toggleMode) {
    // Whatever the message, one whole click.
    control->SendInput(MidiEvent(kShortcutNoteOn, timestamp, channel, data1, 127, entry.deck));
    control->SendInput(MidiEvent(kShortcutNoteOff, timestamp, channel, data1, 0, entry.deck));
  } else {
    control->SendInput(MidiEvent(status, timestamp, channel, data1, data2, entry.deck));
  }
}

void LearnMidi(int status, int channel, int data1, int data2) {
  // Only notes and control changes are learned; any other message leaves
  // the target's mapping as it is shown.
  if (status != kShortcutControlChange && status != kShortcutNoteOn && status != kShortcutNoteOff) return;
  int targetId = -1;
  int targetDeck = -1;
  GetLearnTarget(&targetId, &targetDeck);
  QVCustomControl* target = FindShortcutControl(targetId, targetDeck);
  if (!target || !target->GetMidiLearnable()) return;

  TQVMidiShortcut* assigned;
  if (status == kShortcutControlChange) {
    assigned = &g_midiCCShortcuts[data1][channel];
    // Must come before the entry is overwritten, which would lose the former owner, and before the
    // target's new mapping is shown, since the former owner may be the target itself.
    ClearShownMapping(*assigned);
    *assigned = {targetId, targetDeck, 0, 0};
    target->SetMidiMapping(channel, 0, data1, 0);
  } else {
    assigned = &g_midiNoteShortcuts[data1][channel];
    ClearShownMapping(*assigned);
    // A note on with velocity 0 is a release by MIDI convention, so it goes to the branches below.
    // On 100 then off 0 gives a momentary button. A release with no press waiting means a toggle
    // button, and so does a press with no release by the time FinishMidiLearnNote runs.
    if (status == kShortcutNoteOn && data2 > 0) {
      g_lastLearnNote = data1;
      g_lastLearnChannel = channel;
      assigned->pendingNoteOn = 1;
    } else if (assigned->pendingNoteOn == 1) {
      // On then off: a momentary button.
      assigned->pendingNoteOn = 0;
      assigned->toggleMode = 0;
    } else {
      g_lastLearnNote = data1;
      g_lastLearnChannel = channel;
      assigned->toggleMode = 1;
    }
    assigned->controlId = targetId;
    assigned->deck = targetDeck;
    target->SetMidiMapping(channel, 1, data1, assigned->toggleMode);
  }
  // A control keeps the one mapping it shows, in both tables: the file is
  // written from what the controls show.
  for (auto* table : {g_midiNoteShortcuts, g_midiCCShortcuts})
    for (int number = 0; number < kMidiShortcutNumbers; ++number)
      for (int c = 0; c < kMidiShortcutChannels; ++c) {
        TQVMidiShortcut& entry = table[number][c];
        // Compares addresses so the entry just written survives; other entries naming the same
        // control and deck are emptied.
        if (&entry != assigned && entry.controlId == targetId && entry.deck == targetDeck)
          ResetMidiEntry(entry);
      }
}

// Modifiers are compared as whole values, so combinations fail: code 65 passes with 2 but not with
// 6, and code 9 fails with any modifier.
int IsLearnableKey(int code, int modifiers) {
  const int codeOk = code > 29 || code == 8 || code == 13 || code == 27;
  const int modifiersOk = modifiers == 0 || modifiers == 2 || modifiers == 4;
  return codeOk && modifiersOk;
}

// Returns 1 on every path, so in learn mode a key is used up even when nothing was learned. The
// caller has already checked that code and modifiers fit the table.
int LearnKey(int code, int modifiers, int character) {
  int targetId = -1;
  int targetDeck = -1;
  GetLearnTarget(&targetId, &targetDeck);
  QVCustomControl* target = FindShortcutControl(targetId, targetDeck);
  if (!target || target->GetKeySlotCount() <= 0) return 1;

  TQVKeyShortcut& entry = g_keyShortcuts[code][modifiers];
  // The key is taken from its present owner before the test for a learnable key, so pressing one
  // that cannot be learned still frees it.
  if (QVCustomControl* owner = FindShortcutControl(entry.controlId, entry.deck)) {
    int held = 0;
    for (int i = 0; i < owner->GetKeySlotCount(); ++i) {
      int c = 0, m = 0, ch = 32;
      owner->GetKeySlot(i, &c, &m, &ch);
      if (c == code && m == modifiers) {
        owner->SetKeySlot(i, 0, 0, 32);
        held = 1;
      }
    }
    if (held) entry = {-1, -1};
  }
  if (!IsLearnableKey(code, modifiers)) return 1;

  const int count = target->GetKeySlotCount();
  // The remainder fits the shared position to this control: position 3 with two slots gives slot
  // 1. After learning it moves on and wraps, so a further key fills the other slot.
  const int slot = g_keyLearnSlot % count;
  int oldCode = 0, oldModifiers = 0, oldCharacter = 32;
  // Read after the owner's slots were cleared. If this slot already held the same key it is empty
  // by now, and the code below finds no old key to release.
  target->GetKeySlot(slot, &oldCode, &oldModifiers, &oldCharacter);
  // The key the slot held stops working, unless it already belongs to
  // another control.
  if (oldCode > 0 && oldCode < kKeyShortcutCodes && oldModifiers >= 0 &&
      oldModifiers < kKeyShortcutModifiers) {
    TQVKeyShortcut& old = g_keyShortcuts[oldCode][oldModifiers];
    if (old.controlId == targetId && old.deck == targetDeck) old = {-1, -1};
  }
  entry = {targetId, targetDeck};
  target->SetKeySlot(slot, code, modifiers, character);
  g_keyLearnSlot = (slot + 1) % count;
  return 1;
}

int SearchFieldHasFocus() {
  static const int searchId = GetActionIdByName("et_search");
  // The cast gives null both for a missing control and for one of another type, and either counts
  // as no focus.
  auto* field = dynamic_cast<CQVEditText*>(FindShortcutControl(searchId, -1));
  return field && field->HasFocus() ? 1 : 0;
}

void FocusLearnHome() {
  if (QVCustomControl* control = FindShortcutControl(kFocusControlId, -1)) control->SetFocus();
}

// Learn mode covers the skin's own controls only (see FindShortcutControl).
void SetSkinControlsLearnMode(int on) {
  for (int slot = 0; slot < kControlTableSize; ++slot) {
    QVCustomControl* control = g_controls[slot];
    // The table also holds controls that are not shortcut actions. The lookup gives null for their
    // ids, so they are passed over.
    if (control && control == FindShortcutControl(control->GetControlId(), control->GetOwnDeck()))
      control->SetLearnMode(on);
  }
}

}  // namespace

// The one gate from a stored id and deck to a control. Ids and decks out of range give null before
// ControlSlot is reached, so callers may pass an emptied entry or an unset target of -1, -1
// directly.
QVCustomControl* FindShortcutControl(int controlId, int deck) {
  if (controlId < 1 || controlId > kLastShortcutActionId || deck < -1 || deck > 3) return nullptr;
  return g_controls[ControlSlot(controlId, deck)];
}

int IsLearnMode() { return g_learnMode; }

// Does nothing without a main window. Both directions end with no target, so after switching on
// nothing is learned until one is chosen. Switching off forgets the last note, after which
// FinishMidiLearnNote has nothing left to settle.
void SetLearnMode(int on) {
  if (!GetMainWindow()) return;
  if (on) {
    FocusLearnHome();
    SetLearnTarget(-1, -1);
    SetSkinControlsLearnMode(1);
    g_learnMode = 1;
  } else {
    SetSkinControlsLearnMode(0);
    FocusLearnHome();
    SetLearnTarget(-1, -1);
    g_learnMode = 0;
    g_lastLearnNote = -1;
    g_lastLearnChannel = -1;
  }
}

void OnLearnButton(int value, int, int) { SetLearnMode(value); }

// Settles a note whose press was learned but whose release has not come: note 60 on with no off
// becomes a toggle button. A note already released has no pending mark and stays as learned.
void FinishMidiLearnNote() {
  if (g_lastLearnNote >= 0 && g_lastLearnNote < kMidiShortcutNumbers && g_lastLearnChannel >= 0 &&
      g_lastLearnChannel < kMidiShortcutChannels) {
    TQVMidiShortcut& entry = g_midiNoteShortcuts[g_lastLearnNote][g_lastLearnChannel];
    if (entry.pendingNoteOn == 1) {
      entry.pendingNoteOn = 0;
      entry.toggleMode = 1;
      // Shown too, so the file (written from what controls show) keeps it.
      if (QVCustomControl* control = FindShortcutControl(entry.controlId, entry.deck)) {
        int channel = 0, isNote = 0, number = -1, toggle = 0;
        control->GetMidiMapping(&channel, &isNote, &number, &toggle);
        // The control may show another mapping by now; only one that still shows this very note is
        // changed.
        if (isNote == 1 && number == g_lastLearnNote && channel == g_lastLearnChannel)
          control->SetMidiMapping(channel, 1, number, 1);
      }
    }
  }
  g_lastLearnNote = -1;
  g_lastLearnChannel = -1;
}

void ResetLearnKeySlot() { g_keyLearnSlot = 0; }

void ProcessMidiShortcut(CQVHardwareController*, int status, int channel, int data1, int data2,
                         int timestamp) {
  if (!GetMainWindow()) return;
  // Guards the table index for learning and dispatch alike. data2 is not an index and is passed on
  // unchecked.
  if (channel < 0 || channel >= kMidiShortcutChannels || data1 < 0 || data1 >= kMidiShortcutNumbers) return;
  if (g_learnMode)
    LearnMidi(status, channel, data1, data2);
  else
    DispatchMidi(status, channel, data1, data2, timestamp);
}

// Returns 1 when the key was used and 0 when it should go on to other handlers.
int ProcessKeyboardShortcut(int mode, const wxKeyEvent& event) {
  wxWindow* mainWindow = GetMainWindow();
  if (!mainWindow || !mainWindow->IsEnabled() || mode != 0) return 0;
  // While the user types in the search field, keys belong to the text. In learn mode they are
  // taken even there.
  if (!g_learnMode && SearchFieldHasFocus()) return 0;
  int code = 0;
  int modifiers = 0;
  int character = 32;
  ConvertKeyEvent(event, &code, &modifiers, 1, &character);
  // Checked before any table index. Such a key (a character beyond U+1F3F)
  // can be no shortcut: outside learn mode it goes on to the focused field.
  if (code < 0 || code >= kKeyShortcutCodes || modifiers < 0 || modifiers >= kKeyShortcutModifiers)
    return g_learnMode;

  if (g_learnMode) {
    // An event without a key code is no key to learn; it must not touch the
    // entry of code 0, which empty slots hold.
    return code == 0 ? 1 : LearnKey(code, modifiers, character);
  }
  if (code == 0) return 0;
  const TQVKeyShortcut& entry = g_keyShortcuts[code][modifiers];
  QVCustomControl* control = FindShortcutControl(entry.controlId, entry.deck);
  if (!control) return 0;
  for (int i = 0; i < control->GetKeySlotCount(); ++i) {
    int c = 0, m = 0, ch = 32;
    control->GetKeySlot(i, &c, &m, &ch);
    // The table only suggests a control, and one of its slots must hold the key as well. If none
    // does, the key is not used; if several do, the first triggers.
    if (c == code && m == modifiers) {
      control->TriggerFromShortcut(i);
      return 1;
    }
  }
  return 0;
}

void OnKeyboardShortcutEvent(wxKeyEvent& event, int mode) {
  // Skip tells wxWidgets to go on processing the event, so an unused key still reaches the focused
  // window.
  if (!ProcessKeyboardShortcut(mode, event)) event.Skip();
}

// Resets the table and the learn state but leaves the controls' own slots as they are.
void ClearKeyShortcuts() {
  for (auto& row : g_keyShortcuts)
    for (auto& entry : row) entry = {};
  g_keyLearnSlot = 0;
  g_learnMode = 0;
}

// Also forgets the note being learned, whose pending mark goes with the table. Learn mode itself
// is not changed here.
void ClearMidiShortcuts() {
  for (auto& row : g_midiNoteShortcuts)
    for (auto& entry : row) entry = {};
  for (auto& row : g_midiCCShortcuts)
    for (auto& entry : row) entry = {};
  g_lastLearnNote = -1;
  g_lastLearnChannel = -1;
}
