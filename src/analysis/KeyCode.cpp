/*
 * Turns wheel codes into text, orders them and hands out one shared object per number, letter and
 * detune. GetOrCreate narrows the values, then finds or builds the code in a process-wide table.
 * Texts are built lazily inside the shared objects, so one lock guards the kept texts of all
 * codes.
 */
#include "analysis/KeyCode.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "analysis/InternTable.h"

namespace {

// Not recursive: a method that calls Text, as PaddedText does through ShortText, must not hold it
// already.
std::mutex& TextLock() {
  static std::mutex lock;
  return lock;
}

InternTable<std::string, KeyCode>& CodeTable() { return ProcessWideTable<std::string, KeyCode>(); }

// Number 8, letter L and detune -15 give "08L -15" in full and "08B -15" in short. A detune of 0
// adds nothing, and a negative one brings its own sign.
void BuildText(const KeyCode& code, bool full, char* out) {
  out[0] = '\0';
  if (!code.IsValid()) return;
  char letter = code.IsMinorLetter() ? 'A' : 'B';
  if (full) letter = code.Letter() == 'I' ? 'B' : code.Letter();
  int n = std::snprintf(out, KeyCode::kTextSize, "%s%d%c", code.Number() < 10 ? "0" : "",
                        code.Number(), letter);
  if (n < 0) return;
  if (code.Detune() > 0)
    std::snprintf(out + n, KeyCode::kTextSize - n, " +%d", code.Detune());
  else if (code.Detune() < 0)
    std::snprintf(out + n, KeyCode::kTextSize - n, " %d", code.Detune());
}

int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

}  // namespace

bool IsMinorLetter(char letter) {
  return letter == 'A' || letter == 'C' || letter == 'D' || letter == 'P';
}

bool IsWheelLetter(char c) {
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // strchr also matches the terminating zero, so a zero character has to be ruled out first.
  return lower != 0 && std::strchr("abidpmlc", lower) != nullptr;
}

KeyCode::KeyCode(int number, char letter, int detune)
    : FNumber(static_cast<int8_t>(number)), FLetter(letter), FDetune(static_cast<int8_t>(detune)) {}

bool KeyCode::IsValid() const { return FNumber != kNone && FLetter != 0 && FDetune != kNone; }

bool KeyCode::IsMinorLetter() const { return ::IsMinorLetter(FLetter); }

void KeyCode::Text(bool full, char* out) const {
  if (!out) return;
  std::lock_guard<std::mutex> guard(TextLock());
  char* kept = full ? FFullText : FShortText;
  // An empty buffer means not built yet, so an invalid code, whose text is empty, comes through
  // here on every call.
  if (!kept[0]) BuildText(*this, full, kept);
  std::memcpy(out, kept, std::strlen(kept) + 1);
}

void KeyCode::PaddedText(char* out) const {
  if (!out) return;
  char text[kTextSize];
  ShortText(text);
  const std::size_t length = std::strlen(text);
  // BuildText already pads numbers below 10, so this mainly serves the empty text of an invalid
  // code, which becomes "0".
  if (length < 3) *out++ = '0';
  std::memcpy(out, text, length + 1);
}

void KeyCode::ClearTexts() {
  std::lock_guard<std::mutex> guard(TextLock());
  FShortText[0] = '\0';
  FFullText[0] = '\0';
}

// Mode is compared before the letter itself, so with equal numbers P, a minor letter, sorts before
// B. All invalid codes are equal, whatever their fields hold.
int KeyCode::Compare(const KeyCode& other) const {
  const bool valid = IsValid();
  if (valid != other.IsValid()) return valid ? -1 : 1;
  if (!valid) return 0;
  if (FNumber != other.FNumber) return Sign(FNumber - other.FNumber);
  const bool minor = IsMinorLetter();
  if (minor != other.IsMinorLetter()) return minor ? -1 : 1;
  if (FLetter != other.FLetter) return Sign(FLetter - other.FLetter);
  return Sign(FDetune - other.FDetune);
}

const KeyCode* NoKeyCode() {
  static const KeyCode noCode;
  return &noCode;
}

const KeyCode* KeyCodeCache::GetOrCreate(int number, char letter, int detune) {
  // Look up by the values the code will hold.
  number = static_cast<int8_t>(number);
  // Without the narrowing, 300 and 44 would get separate entries although both are stored as 44.
  detune = static_cast<int8_t>(detune);
  char text[48];
  std::snprintf(text, sizeof text, "%d,%c,%d", number, letter, detune);
  // The table compares keys transparently, so a hit needs no std::string.
  return CodeTable().GetOrCreate(std::string_view(text), [&] {
    return std::make_unique<KeyCode>(number, letter, detune);
  });
}
