#pragma once
// The two shortcut files of the Settings folder: "shortcuts_kb.xml" (the
// keys of every control with key slots) and "shortcuts_midi.xml" (the MIDI
// message every MIDI-learnable control shows). Both are read at start-up,
// after the skin controls exist, since reading shows the mappings on the
// controls, and written at shutdown from what the controls hold.
//
// Threads: GUI thread only (the readers fill the tables of Shortcuts.h).
// The file texts are outside input: parsed without network access or entity
// expansion, a damaged file set aside and the user told.
#include <array>
#include <string>
#include <vector>

// One element of a shortcut file: a skin action on a deck (-1 global) and
// its child lines, four integers each: a key's code, shift and ch (the
// fourth unused), or a MIDI line's channel, iskey, keyorcc and togglemode.
// A missing child attribute reads -1.
struct TShortcutFileElement {
  int controlId = 0;
  int deck = -1;
  std::vector<std::array<int, 4>> children;
};

enum class TShortcutFileKind { kKeyboard, kMidi };

enum TShortcutFileOutcome { kShortcutFileMissing = 0, kShortcutFileRead = 1, kShortcutFileDamaged = 2 };

// Reads the elements of the file at path (UTF-8). Elements whose deck is
// outside -1..3 or whose action is no skin action are left out. A damaged
// file (not XML, no root, another root) is logged and gives no elements.
int ReadShortcutFile(const char* path, TShortcutFileKind kind, std::vector<TShortcutFileElement>& out);
// The file's text after the common XML file start: one element per line,
// a tab before each child line, LF line ends.
std::string FormatShortcutFile(TShortcutFileKind kind, const std::vector<TShortcutFileElement>& elements);

// Start-up: empty the tables, then fill them and the controls from the files.
// A missing file leaves them empty; a damaged one is set aside
// (QVFileSystem::SetAsideBadFile). Key codes below 1 or above 7,999, modifier
// bits outside 0..31, channels outside 0..15 and numbers outside 0..255 map
// nothing.
void LoadKeyboardShortcuts(const char* path);
void LoadMidiShortcuts(const char* path);
// Shutdown: write the files atomically. Only the file of the same path that
// the last load read (or found missing, or set aside) is written, so a
// session that never read the user's file cannot replace it.
void SaveKeyboardShortcuts(const char* path);
void SaveMidiShortcuts(const char* path);
