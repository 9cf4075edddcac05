#pragma once
// Display names of keys for the learn overlay and the shortcut lists, in the
// toolkit's key-code numbering.
class wxString;

// Modifier bits of a key name: CTRL 1, ALT 2, SHIFT 4, CMD 8 (0x10 adds
// nothing).
// The prefixes of the set modifiers ("CTRL+", "ALT+", "SHIFT+", "CMD+") and
// the key's name, all upper case: the table's name for keyCode; 0 "NUL";
// 1 to 26 the letters A to Z (control characters); any other code the
// character itself. keyCode 366 with Ctrl gives "CTRL+PAGEUP".
void GetKeyName(int character, int keyCode, int modifiers, wxString& out);
