#include <gtest/gtest.h>
#include <wx/event.h>

#include "ShortcutFixture.h"
#include "skin/controls/CQVEditText.h"

namespace {

using hmtest::RecordingControl;

class ShortcutsTest : public hmtest::ShortcutFixture {
 protected:
  static void Midi(int status, int channel, int data1, int data2, int time = 0) {
    ProcessMidiShortcut(nullptr, status, channel, data1, data2, time);
  }
  // A character event as the toolkit gives it: key code, character, Ctrl/Shift.
  static int Key(int keyCode, int character, bool ctrl = false, bool shift = false, int mode = 0) {
    wxKeyEvent event(mode == 0 ? wxEVT_CHAR : wxEVT_KEY_DOWN);
    event.m_keyCode = keyCode;
    event.m_uniChar = static_cast<wxChar>(character);
    event.SetControlDown(ctrl);
    event.SetShiftDown(shift);
    return ProcessKeyboardShortcut(mode, event);
  }
  void Learn(int on) { SetLearnMode(on); }
};

TEST_F(ShortcutsTest, MidiLearnTable) {
  Learn(1);
  // A button sending on then off is momentary.
  SetLearnTarget(kPlay, 0);
  Midi(0x90, 0, 36, 127);
  Midi(0x80, 0, 36, 0);
  EXPECT_EQ(Shown(FPlay[0]), (std::vector<int>{0, 1, 36, 0}));
  EXPECT_EQ(g_midiNoteShortcuts[36][0].toggleMode, 0);

  // One that sends only note-on becomes a toggle once the target moves, in
  // the table and on the control (so the file keeps it).
  SetLearnTarget(kPlay, 1);
  Midi(0x90, 2, 40, 100);
  EXPECT_EQ(Shown(FPlay[1]), (std::vector<int>{2, 1, 40, 0}));
  SetLearnTarget(kPlay, 2);
  EXPECT_EQ(g_midiNoteShortcuts[40][2].toggleMode, 1);
  EXPECT_EQ(g_midiNoteShortcuts[40][2].pendingNoteOn, 0);
  EXPECT_EQ(Shown(FPlay[1]), (std::vector<int>{2, 1, 40, 1}));

  // A lone note-off (or a velocity-0 note-on) is a toggle at once.
  Midi(0x90, 0, 41, 0);
  EXPECT_EQ(Shown(FPlay[2]), (std::vector<int>{0, 1, 41, 1}));

  // A CC replaces the control's note, and takes CC 7 from the gain slider.
  SetLearnTarget(kGain, -1);
  Midi(0xB0, 0, 7, 64);
  SetLearnTarget(kPlay, 0);
  Midi(0xB0, 0, 7, 1);
  EXPECT_EQ(Shown(FPlay[0]), (std::vector<int>{0, 0, 7, 0}));
  EXPECT_EQ(Shown(FGain), (std::vector<int>{0, 0, -1, 0}));
  EXPECT_EQ(g_midiNoteShortcuts[36][0].controlId, -1);
  EXPECT_EQ(g_midiCCShortcuts[7][0].controlId, kPlay);
  EXPECT_EQ(g_midiCCShortcuts[7][0].deck, 0);

  // And a note replaces the CC, also one at the same number and channel.
  Midi(0x90, 0, 7, 127);
  Midi(0x80, 0, 7, 0);
  EXPECT_EQ(Shown(FPlay[0]), (std::vector<int>{0, 1, 7, 0}));
  EXPECT_EQ(g_midiCCShortcuts[7][0].controlId, -1);

  // Other messages, and targets that cannot learn MIDI, change nothing.
  Midi(0xE0, 0, 7, 3);
  EXPECT_EQ(g_midiNoteShortcuts[7][0].controlId, kPlay);
  EXPECT_EQ(Shown(FPlay[0]), (std::vector<int>{0, 1, 7, 0}));
  SetLearnTarget(kPlaylist, -1);
  Midi(0x90, 0, 50, 127);
  EXPECT_EQ(g_midiNoteShortcuts[50][0].controlId, 0);
}

TEST_F(ShortcutsTest, MidiDispatchSendsTheMappedControlSimulatedInput) {
  g_midiNoteShortcuts[36][0] = {kPlay, 0, 1, 0};  // toggle
  g_midiNoteShortcuts[37][0] = {kPlay, 1, 0, 0};  // momentary
  g_midiCCShortcuts[7][3] = {kGain, -1, 0, 0};
  Midi(0x80, 0, 36, 0, 55);
  Midi(0x90, 0, 37, 0, 56);
  Midi(0xB0, 3, 7, 99, 57);
  Midi(0x90, 0, 38, 127);  // unmapped
  Midi(0x90, 16, 36, 127);  // no such channel
  Midi(0x90, 0, 300, 127);  // no such number
  ASSERT_EQ(FPlay[0]->FEvents.size(), 2u);
  const QVInputEvent& on = FPlay[0]->FEvents[0];
  const QVInputEvent& off = FPlay[0]->FEvents[1];
  EXPECT_EQ(on.kind, 10);
  EXPECT_EQ(on.status, 0x90);
  EXPECT_EQ(on.data2, 127);
  EXPECT_EQ(off.status, 0x80);
  EXPECT_EQ(off.data2, 0);
  EXPECT_EQ(on.modifiers, 55);  // the time stamp
  ASSERT_EQ(FPlay[1]->FEvents.size(), 1u);
  EXPECT_EQ(FPlay[1]->FEvents[0].status, 0x90);
  EXPECT_EQ(FPlay[1]->FEvents[0].data2, 0);
  EXPECT_EQ(FPlay[1]->FEvents[0].deck, 1);
  ASSERT_EQ(FGain->FEvents.size(), 1u);
  const QVInputEvent& cc = FGain->FEvents[0];
  EXPECT_EQ((std::vector<int>{cc.kind, cc.status, cc.x, cc.y, cc.button, cc.key, cc.modifiers, cc.channel,
                              cc.data1, cc.data2, cc.character, cc.deck}),
            (std::vector<int>{10, 0xB0, 0, 0, 0, -1, 57, 3, 7, 99, 32, -1}));

  // In learn mode nothing is delivered; without a main window nothing happens.
  Learn(1);
  Midi(0xB0, 3, 7, 1);
  Learn(0);
  SetMainWindowLookup(nullptr);
  Midi(0xB0, 3, 7, 1);
  EXPECT_EQ(FGain->FEvents.size(), 1u);
}

TEST_F(ShortcutsTest, KeyLearnFillsSlotsInTurnAndRefusesWhatCannotBeAKey) {
  Learn(1);
  SetLearnTarget(kGain, -1);
  EXPECT_EQ(Key(0, 'q'), 1);                       // "q" is learned as Q
  EXPECT_EQ(Key(0, 'w', false, true), 1);          // Shift+W into slot 1
  EXPECT_EQ(Key(0, 'x', true), 1);                 // Ctrl+X: modifiers 17, refused
  EXPECT_EQ(Slot(FGain, 0), (std::vector<int>{'Q', 0, 'q'}));
  EXPECT_EQ(Slot(FGain, 1), (std::vector<int>{'W', 4, 'w'}));
  EXPECT_EQ(g_keyShortcuts['X'][17].controlId, 0);
  // The third key wraps to slot 0, and Q stops working.
  Key(0, 'e');
  EXPECT_EQ(Slot(FGain, 0), (std::vector<int>{'E', 0, 'e'}));
  EXPECT_EQ(g_keyShortcuts['Q'][0].controlId, -1);
  EXPECT_EQ(g_keyShortcuts['E'][0].controlId, kGain);

  // A new target starts at slot 0; a key taken from another control leaves
  // that control's slot empty.
  SetLearnTarget(kPlay, 3);
  Key(0, 'e');
  EXPECT_EQ(Slot(FPlay[3], 0), (std::vector<int>{'E', 0, 'e'}));
  EXPECT_EQ(Slot(FGain, 0), (std::vector<int>{0, 0, 32}));
  EXPECT_EQ(g_keyShortcuts['E'][0].deck, 3);

  // Tab learns nothing but unmaps Tab.
  SetLearnTarget(kGain, -1);
  g_keyShortcuts[WXK_TAB][0] = {kPlay, 0};
  FPlay[0]->SetKeySlot(0, WXK_TAB, 0, 9);
  EXPECT_EQ(Key(WXK_TAB, 9), 1);
  EXPECT_EQ(Slot(FPlay[0], 0), (std::vector<int>{0, 0, 32}));
  EXPECT_EQ(g_keyShortcuts[WXK_TAB][0].controlId, -1);
  EXPECT_EQ(Slot(FGain, 0), (std::vector<int>{0, 0, 32}));

  // Every change of target starts again at slot 0, also back to the same control.
  Key(0, 't');
  SetLearnTarget(kGain, -1);
  Key(0, 'y');
  EXPECT_EQ(Slot(FGain, 0)[0], 'Y');
  EXPECT_EQ(Slot(FGain, 1)[0], 'W');

  // No target, or one without key slots: consumed, nothing learned.
  EXPECT_EQ(Key(0, 0x4E2D), 1);  // beyond the table
  SetLearnTarget(kPlaylist, -1);
  EXPECT_EQ(Key(0, 'r'), 1);
  SetLearnTarget(-1, -1);
  EXPECT_EQ(Key(0, 'r'), 1);
  EXPECT_EQ(g_keyShortcuts['R'][0].controlId, 0);
}

TEST_F(ShortcutsTest, KeyDispatchTriggersTheSlotAndPassesOtherKeysOn) {
  g_keyShortcuts['A'][0] = {kPlay, 0};
  FPlay[0]->SetKeySlot(0, 'A', 0, 'a');
  EXPECT_EQ(Key(0, 'a'), 1);
  EXPECT_EQ(Key('A', 'A'), 1);  // "a" and "A" are one key
  ASSERT_EQ(FPlay[0]->FEvents.size(), 2u);
  EXPECT_EQ(FPlay[0]->FEvents[0].kind, 11);
  EXPECT_EQ(FPlay[0]->FEvents[0].key, 0);
  EXPECT_EQ(FPlay[0]->FEvents[0].deck, 0);

  EXPECT_EQ(Key(0, 'a', false, true), 0);         // Shift+A was not learned
  EXPECT_EQ(Key(0, 'b'), 0);                      // unmapped
  EXPECT_EQ(Key('A', 'a', false, false, 1), 0);   // key-down events go on
  EXPECT_EQ(Key(0, 0x4E2D), 0);                   // beyond the table: typed on
  // Empty slots hold code 0: an event without a code maps to nothing.
  g_keyShortcuts[0][0] = {kPlay, 1};
  EXPECT_EQ(Key(0, 0), 0);
  EXPECT_TRUE(FPlay[1]->FEvents.empty());
  // While the search field has the focus, keys type into it; in learn mode
  // they are learned all the same.
  auto* search = new CQVEditText(s_frame, GetActionIdByName("et_search"), -1);
  g_controls[search->GetControlId()] = search;
  search->GetTextField()->SetHasFocus(1);
  EXPECT_EQ(Key(0, 'a'), 0);
  Learn(1);
  SetLearnTarget(kGain, -1);
  EXPECT_EQ(Key(0, 'a'), 1);
  EXPECT_EQ(Slot(FGain, 0)[0], 'A');
  Learn(0);
  search->GetTextField()->SetHasFocus(0);
  // A disabled main window (a modal box is open) lets every key through.
  s_frame->Disable();
  EXPECT_EQ(Key(0, 'a'), 0);
  s_frame->Enable();
  EXPECT_EQ(FPlay[0]->FEvents.size(), 2u);
  EXPECT_EQ(Key(0, 'a'), 1);  // now the gain slider's
  EXPECT_EQ(FGain->FEvents.size(), 1u);
}

TEST_F(ShortcutsTest, LearnModeLeavesControlsBuiltInCodeAlone) {
  Learn(1);
  EXPECT_EQ(IsLearnMode(), 1);
  EXPECT_EQ(FPlay[2]->FLearnMode, 1);
  EXPECT_EQ(FGain->FLearnMode, 1);
  EXPECT_EQ(FPlaylist->FLearnMode, 0);
  EXPECT_EQ(FCodeBuilt->FLearnMode, 0);
  SetLearnTarget(kFirstCodeControlSlot, -1);
  Key(0, 'z');
  Midi(0x90, 0, 60, 127);
  EXPECT_EQ(Slot(FCodeBuilt, 0)[0], 0);
  EXPECT_EQ(g_keyShortcuts['Z'][0].controlId, 0);
  EXPECT_EQ(g_midiNoteShortcuts[60][0].controlId, 0);
  Learn(0);
  EXPECT_EQ(IsLearnMode(), 0);
  EXPECT_EQ(FPlay[2]->FLearnMode, 0);
}

}  // namespace
