/*
 * Turns a key event into an upper-case display name. A fixed table of single codes and code runs
 * is asked first; control codes and the typed character are the fallback when it has no name. The
 * modifier prefixes are then put in front, and the whole text is upper-cased at the end, so the
 * tables can keep mixed case.
 */
#include "skin/vocabulary/KeyNames.h"

#include <wx/string.h>

#include <cstdio>

#include "common/QVString.h"

namespace {

// A block of consecutive key codes, named either from a list or by a prefix with a running number.
struct KeyNameRun {
  int firstCode;
  int count;
  const char* const* names;  // null: prefix plus a two-digit or plain number
  const char* prefix;
  int firstNumber;
  bool twoDigits;
};

struct KeyName {
  int code;
  const char* name;
};
const KeyName kSingles[] = {{8, "Back"}, {9, "Tab"},    {13, "Enter"},
                            {27, "Esc"}, {32, "Space"}, {127, "Delete"}};

// The position gives the code: entry 0 is code 300, entry 23 is 323. Inserting a name would shift
// those after it.
const char* const kCodes300[] = {"Start",   "LeftButton", "RightButton", "Cancel",  "MiddleButton",
                                 "Clear",   "Shift",      "Alt",         "Control", "Menu",
                                 "Pause",   "Capital",    "End",         "Home",    "Left",
                                 "Up",      "Right",      "Down",        "Select",  "Print",
                                 "Execute", "Snapshot",   "Insert",      "Help"};
const char* const kCodes334[] = {"NMultiply", "Add", "Separator", "Substract", "Decimal", "Divide"};
const char* const kCodes364[] = {
    "NumLock", "Scroll",  "PageUp",    "PageDown",  "NSpace",     "NTab",       "NEnter",
    "NF1",     "NF2",     "NF3",       "NF4",       "NHome",      "NLeft",      "NUp",
    "NRight",  "NDown",   "NPageUp",   "NPageDown", "NEnd",       "NBegin",     "NInsert",
    "NDelete", "NEqual",  "NMultiply", "NAdd",      "NSeparator", "NSubstract", "NDecimal",
    "NDivide", "WinLeft", "WinRight",  "WinMenu"};

// For a run with a list, count must equal the list's length, or TableName would read past its end.
// The runs do not overlap, so their order does not matter.
const KeyNameRun kRuns[] = {
    {193, 20, nullptr, "Special", 1, true}, {300, 24, kCodes300, nullptr, 0, false},
    {324, 10, nullptr, "N", 0, false},      {334, 6, kCodes334, nullptr, 0, false},
    {340, 24, nullptr, "F", 1, false},      {364, 32, kCodes364, nullptr, 0, false},
};

// The table's name of code, or an empty text when the table has none.
wxString TableName(int code) {
  for (const auto& single : kSingles)
    if (single.code == code) return single.name;
  for (const auto& run : kRuns) {
    if (code < run.firstCode || code >= run.firstCode + run.count) continue;
    const int i = code - run.firstCode;
    if (run.names) return run.names[i];
    char text[32];
    // Code 193 gives "Special01", 324 gives "N0" and 340 gives "F1".
    std::snprintf(text, sizeof text, run.twoDigits ? "%s%02d" : "%s%d", run.prefix,
                  run.firstNumber + i);
    return text;
  }
  return wxString();
}

}  // namespace

void GetKeyName(int character, int keyCode, int modifiers, wxString& out) {
  wxString name = TableName(keyCode);
  if (name.empty()) {
    // Reached when the table has no name, so 8, 9 and 13 are already "Back", "Tab" and "Enter" and
    // not letters. Code 3 becomes character 67, "C", and with modifier 1 the result is "CTRL+C".
    // Without a positive character the name stays empty and just the prefixes remain.
    if (keyCode == 0)
      name = "nul";
    else if (keyCode >= 1 && keyCode <= 26)
      name = wxString(wxUniChar(keyCode + 64));
    else if (character > 0)
      name = wxString(wxUniChar(static_cast<unsigned>(character)));
  }
  out.clear();
  if (modifiers & 1) out += "CTRL+";
  if (modifiers & 2) out += "ALT+";
  if (modifiers & 4) out += "SHIFT+";
  if (modifiers & 8) out += "CMD+";
  out += name;
  // Upper case by the same mapping whatever the user's locale.
  QVString upper(out);
  upper.makeUpper();
  out = upper.toWxString();
}
