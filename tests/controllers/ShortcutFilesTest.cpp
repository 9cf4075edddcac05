/*
 * Sends shortcut mappings through save and load, and compares the file text, the controls and the
 * shortcut tables. A mapping is held twice: on the control, and in g_keyShortcuts,
 * g_midiNoteShortcuts or g_midiCCShortcuts, which are looked up by key or MIDI number. Both files
 * live in a temporary folder that belongs to the running test. A load has to come before a save,
 * because a save leaves an existing file alone if this session has not loaded it.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "ShortcutFixture.h"
#include "controllers/ShortcutFiles.h"
#include "support/TempFolder.h"

namespace {

using hmtest::TempFolder;

class ShortcutFilesTest : public hmtest::ShortcutFixture {
 protected:
  void SaveBoth() {
    SaveKeyboardShortcuts(FKeys.c_str());
    SaveMidiShortcuts(FMidi.c_str());
  }
  void LoadBoth() {
    LoadKeyboardShortcuts(FKeys.c_str());
    LoadMidiShortcuts(FMidi.c_str());
  }
  // Every control back to its state after creation.
  void ForgetControls() {
    for (QVCustomControl* control : std::initializer_list<QVCustomControl*>{FPlay[0], FPlay[1], FPlay[2], FPlay[3], FGain}) {
      // The count stays the same; the call is made for its side effect of emptying the slots.
      control->SetKeySlotCount(control->GetKeySlotCount());
      // Number -1 stands for "no MIDI mapping", the same value an unmapped control writes to the
      // file.
      control->SetMidiMapping(0, 0, -1, 0);
    }
  }
  // How many files of the folder start with prefix; with remove they go.
  int FilesIn(const std::string& prefix, bool remove = false) const {
    int count = 0;
    DIR* dir = opendir(FFolder.Path().c_str());
    while (dirent* entry = readdir(dir)) {
      // rfind with position 0 can match only at the start of the name, so this is a "starts with"
      // test. An empty prefix would match all entries, "." and ".." included.
      if (std::string(entry->d_name).rfind(prefix, 0) != 0) continue;
      ++count;
      if (remove) std::remove((FFolder / entry->d_name).c_str());
    }
    closedir(dir);
    return count;
  }
  void RemoveFiles(const std::string& prefix) const { FilesIn(prefix, true); }

  // Has to stay declared before FKeys and FMidi: members are initialised in order of declaration,
  // and both paths are built from it.
  TempFolder FFolder;
  std::string FKeys = FFolder / "shortcuts_kb.xml";
  std::string FMidi = FFolder / "shortcuts_midi.xml";
};

// Saves, forgets, loads and saves again. The second pair of files must equal the first, so a round
// trip may neither lose nor reorder anything.
TEST_F(ShortcutFilesTest, WriteReadWriteIsByteIdenticalAndRestoresTheMappings) {
  LoadBoth();  // no files yet: nothing mapped, both may be written
  FPlay[0]->SetKeySlot(0, ' ', 0, ' ');
  g_keyShortcuts[' '][0] = {kPlay, 0};
  // Slot 0 of the gain slider stays empty on purpose, to show that the file keeps the place of an
  // empty slot.
  FGain->SetKeySlot(1, 'G', 4, 'g');
  g_keyShortcuts['G'][4] = {kGain, -1};
  // The MIDI mappings are set on the controls alone and not in the tables, so the save has to take
  // them from the controls.
  FPlay[2]->SetMidiMapping(5, 1, 36, 1);
  FGain->SetMidiMapping(0, 0, 7, 0);
  SaveBoth();
  const std::string keys = TempFolder::ReadFile(FKeys);
  const std::string midi = TempFolder::ReadFile(FMidi);
  EXPECT_NE(keys.find("\n<settings version=\"101\">\n"
                      "<shortcut_kb action=\"deck_play_pause\" deck=\"0\" keys=\"1\">\n"
                      "\t<key code=\"32\" shift=\"0\" ch=\"32\" />\n"
                      "</shortcut_kb>\n"),
            std::string::npos)
      << keys;
  // The gain slider belongs to no deck (-1), so its element has no deck attribute. The empty slot
  // is written as code 0 with character 32, then G as 71, modifier 4 and "g" as 103.
  EXPECT_NE(keys.find("<shortcut_kb action=\"master_gain\" keys=\"2\">\n"
                      "\t<key code=\"0\" shift=\"0\" ch=\"32\" />\n"
                      "\t<key code=\"71\" shift=\"4\" ch=\"103\" />\n"),
            std::string::npos);
  EXPECT_NE(midi.find("<shortcut_midi action=\"deck_play_pause\" deck=\"1\" keys=\"1\">\n"
                      "\t<midi channel=\"0\" iskey=\"0\" keyorcc=\"-1\" togglemode=\"0\" />\n"),
            std::string::npos)
      << midi;
  // "</settings>" and the line break make 12 characters.
  EXPECT_EQ(keys.substr(keys.size() - 12), "</settings>\n");

  // The MIDI tables have been empty up to here, so the table checks for note 36 and CC 7 can be
  // met only by the load.
  ForgetControls();
  LoadBoth();
  EXPECT_EQ(Slot(FGain, 1), (std::vector<int>{'G', 4, 'g'}));
  EXPECT_EQ(Shown(FPlay[2]), (std::vector<int>{5, 1, 36, 1}));
  // The MIDI tables are indexed by number first and channel second: note 36 on channel 5.
  EXPECT_EQ(g_midiNoteShortcuts[36][5].controlId, kPlay);
  EXPECT_EQ(g_midiNoteShortcuts[36][5].deck, 2);
  EXPECT_EQ(g_midiNoteShortcuts[36][5].toggleMode, 1);
  EXPECT_EQ(g_midiCCShortcuts[7][0].controlId, kGain);
  EXPECT_EQ(g_keyShortcuts['G'][4].controlId, kGain);
  EXPECT_EQ(g_keyShortcuts[0][0].controlId, 0);  // empty slots map nothing
  SaveBoth();
  EXPECT_EQ(TempFolder::ReadFile(FKeys), keys);
  EXPECT_EQ(TempFolder::ReadFile(FMidi), midi);
}

TEST_F(ShortcutFilesTest, HandEditedValuesOutsideTheTablesAreIgnored) {
  // Only code 72 is usable here. The others fail in turn on a negative code, a code of 9000, a
  // shift of 40, deck 7, an unknown action and code 0, which marks an empty slot.
  TempFolder::WriteFile(FKeys,
                        "<settings version=\"101\">\n"
                        "<shortcut_kb action=\"master_gain\" keys=\"2\">\n"
                        "\t<key code=\"-5\" shift=\"0\" ch=\"32\" />\n"
                        "\t<key code=\"72\" shift=\"0\" ch=\"104\" />\n"
                        "</shortcut_kb>\n"
                        "<shortcut_kb action=\"deck_play_pause\" deck=\"0\" keys=\"1\">\n"
                        "\t<key code=\"9000\" shift=\"0\" ch=\"32\" />\n"
                        "</shortcut_kb>\n"
                        "<shortcut_kb action=\"deck_play_pause\" deck=\"1\" keys=\"1\">\n"
                        "\t<key code=\"65\" shift=\"40\" ch=\"97\" />\n"
                        "</shortcut_kb>\n"
                        "<shortcut_kb action=\"deck_play_pause\" deck=\"7\"><key code=\"66\" shift=\"0\" /></shortcut_kb>\n"
                        "<shortcut_kb action=\"no_such_action\"><key code=\"67\" shift=\"0\" /></shortcut_kb>\n"
                        "<shortcut_kb action=\"deck_play_pause\" deck=\"2\"><key code=\"0\" shift=\"0\" /></shortcut_kb>\n"
                        "</settings>\n");
  // Channel 16 and number 300 are out of range; channel 1 with note 38 is the one good entry.
  TempFolder::WriteFile(FMidi,
                        "<settings version=\"101\">\n"
                        "<shortcut_midi action=\"deck_play_pause\" deck=\"0\" keys=\"1\">\n"
                        "\t<midi channel=\"16\" iskey=\"1\" keyorcc=\"36\" togglemode=\"0\" />\n"
                        "</shortcut_midi>\n"
                        "<shortcut_midi action=\"deck_play_pause\" deck=\"1\" keys=\"1\">\n"
                        "\t<midi channel=\"0\" iskey=\"1\" keyorcc=\"300\" togglemode=\"0\" />\n"
                        "</shortcut_midi>\n"
                        "<shortcut_midi action=\"deck_play_pause\" deck=\"2\" keys=\"1\">\n"
                        "\t<midi channel=\"1\" iskey=\"1\" keyorcc=\"38\" togglemode=\"1\" />\n"
                        "</shortcut_midi>\n"
                        "<shortcut_midi action=\"playlist\"><midi channel=\"0\" iskey=\"1\" keyorcc=\"39\" /></shortcut_midi>\n"
                        "</settings>\n");
  LoadBoth();
  EXPECT_EQ(Slot(FGain, 0), (std::vector<int>{0, 0, 32}));
  // The bad key before it neither stops the reading of the element nor moves this key up: H stays
  // in slot 1.
  EXPECT_EQ(Slot(FGain, 1), (std::vector<int>{'H', 0, 'h'}));
  EXPECT_EQ(g_keyShortcuts['H'][0].controlId, kGain);
  EXPECT_EQ(Slot(FPlay[0], 0)[0], 0);
  EXPECT_EQ(Slot(FPlay[1], 0)[0], 0);
  // A shift of 40 has to be dropped, not cut down to column 31.
  EXPECT_EQ(g_keyShortcuts['A'][31].controlId, 0);
  EXPECT_EQ(g_keyShortcuts['B'][0].controlId, 0);
  EXPECT_EQ(g_keyShortcuts['C'][0].controlId, 0);
  EXPECT_EQ(g_keyShortcuts[0][0].controlId, 0);
  EXPECT_EQ(Shown(FPlay[0])[2], -1);
  EXPECT_EQ(Shown(FPlay[1])[2], -1);
  EXPECT_EQ(Shown(FPlay[2]), (std::vector<int>{1, 1, 38, 1}));
  EXPECT_EQ(g_midiNoteShortcuts[38][1].controlId, kPlay);
  EXPECT_EQ(g_midiNoteShortcuts[39][0].controlId, 0);  // the playlist learns no MIDI
}

TEST_F(ShortcutFilesTest, DamagedFilesAreSetAsideAndUnreadFilesNeverOverwritten) {
  // The first text breaks off inside a tag, the second is well-formed but has a different root
  // element.
  for (const char* damaged : {"<settings version=\"101\"><shortcut_kb", "<preferences version=\"100\" />"}) {
    TempFolder::WriteFile(FKeys, damaged);
    // A stale entry, to show that the load clears the table even when it rejects the file.
    g_keyShortcuts['Z'][0] = {kPlay, 0};
    LoadKeyboardShortcuts(FKeys.c_str());
    EXPECT_EQ(FilesIn("shortcuts_kb.xml.bad-"), 1) << damaged;
    EXPECT_EQ(g_keyShortcuts['Z'][0].controlId, 0) << damaged;
    // The save at shutdown writes a fresh file in its place.
    SaveKeyboardShortcuts(FKeys.c_str());
    EXPECT_NE(TempFolder::ReadFile(FKeys).find("<shortcut_kb action=\"master_gain\""), std::string::npos);
    // The prefix covers the fresh file and the set-aside copy, so the next round counts its own
    // copy alone.
    RemoveFiles("shortcuts_kb.xml");
  }
  // A file this session never read is left as it is.
  TempFolder::WriteFile(FMidi, "user's own");
  SaveMidiShortcuts(FMidi.c_str());
  EXPECT_EQ(TempFolder::ReadFile(FMidi), "user's own");
}

}  // namespace
