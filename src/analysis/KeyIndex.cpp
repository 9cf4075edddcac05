/*
 * Translates between the stored key index and its text forms. Three parallel tables give a note
 * name, a wheel code and a display name for each index. A lookup by text compares whole entries of
 * all three before it falls back to one half of a double name. Pitch class p, counted from A, sits
 * at p + 1 for major and p + 13 for minor, so the rows must stay in step.
 */
#include "analysis/KeyIndex.h"

#include "platform/Locale.h"

#include <cstring>
#include <strings.h>

const char* const KeyNameTable[kKeyIndexCount] = {
    " ",       "A",   "A#/Bb",   "B",  "C",       "C#/Db", "D",       "D#/Eb", "E",
    "F",       "F#/Gb", "G",     "G#/Ab", "Am",   "A#m/Bbm", "Bm",    "Cm",    "C#m/Dbm",
    "Dm",      "D#m/Ebm", "Em",  "Fm",  "F#m/Gbm", "Gm",     "G#m/Abm"};

const char* const KeyWheelCodeTable[kKeyIndexCount] = {
    " ",  "11B", "6B", "1B", "8B", "3B", "10B", "5B", "12B", "7B", "2B", "9B", "4B",
    "8A", "3A",  "10A", "5A", "12A", "7A", "2A", "9A", "4A", "11A", "6A", "1A"};

const char* const KeyDisplayNameTable[kKeyIndexCount] = {
    " ",      "11/A",   "06/Bb",  "01/B",    "08/C",   "03/Db",   "10/D",   "05/Eb",  "12/E",
    "07/F",   "02/Gb",  "09/G",   "04/Ab",   "08m/Am", "03m/Bbm", "10m/Bm", "05m/Cm", "12m/Dbm",
    "07m/Dm", "02m/Ebm", "09m/Em", "04m/Fm", "11m/Gbm", "06m/Gm", "01m/Abm"};

namespace {

// ASCII case rules whatever the user's locale.
int SameNoCase(const char* a, const char* b) { return strcasecmp_l(a, b, platform::Utf8CLocale()) == 0; }
int SamePrefixNoCase(const char* a, const char* b, int n) {
  return strncasecmp_l(a, b, n, platform::Utf8CLocale()) == 0;
}

// Index of the first double name in [first, last] (entries of at least
// minLength characters) whose front or back half, `width` characters long,
// equals the first `width` characters of text ignoring case.
int MatchHalf(const char* text, int width, int first, int last, size_t minLength) {
  for (int i = first; i <= last; ++i) {
    const char* name = KeyNameTable[i];
    if (std::strlen(name) < minLength) continue;
    const char* slash = std::strchr(name, '/');
    if (SamePrefixNoCase(name, text, width)) return i;
    if (slash && SamePrefixNoCase(slash + 1, text, width)) return i;
  }
  return 0;
}

}  // namespace

int KeyIndexFromName(const char* text) {
  if (!text || !*text) return 0;
  // The search starts at 1 because entry 0 is the " " placeholder for no key.
  for (int i = 1; i < kKeyIndexCount; ++i) {
    if (SameNoCase(text, KeyNameTable[i]) || SameNoCase(text, KeyWheelCodeTable[i]) ||
        SameNoCase(text, KeyDisplayNameTable[i]))
      return i;
  }
  const size_t length = std::strlen(text);
  if ((length == 2 || length == 3) && (text[1] == '#' || text[1] == 'b')) {
    // "Bbm" is sought among the minor rows and matches the back half of "A#m/Bbm", giving 14; "Db"
    // goes to the major rows and gives 5 through "C#/Db".
    if (length == 3 && text[2] == 'm') return MatchHalf(text, 3, 13, 24, 7);
    return MatchHalf(text, 2, 1, 12, 5);
  }
  return 0;
}

int KeyIndexToName(int index, char* out) {
  const bool known = index >= 0 && index < kKeyIndexCount;
  const char* name = known ? KeyDisplayNameTable[index] : " ";
  // The longest display names, such as "12m/Dbm", have 7 characters and just fit with the
  // terminator. out must not be null.
  std::strncpy(out, name, 8);
  out[7] = 0;
  return known ? 1 : 0;
}
