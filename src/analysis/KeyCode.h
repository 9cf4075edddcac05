#pragma once
// A key written as a wheel code: a number 1..12 on which neighbouring numbers
// are keys a fifth apart, a mode letter and a detune in cents. Codes are
// interned like keys; their texts are built on first use and kept.
#include <cstdint>

class KeyCode {
 public:
  static constexpr int kTextSize = 512;
  static constexpr int8_t kNone = -128;

  KeyCode() = default;  // the invalid code
  KeyCode(int number, char letter, int detune);
  KeyCode(const KeyCode&) = delete;
  KeyCode& operator=(const KeyCode&) = delete;

  int Number() const { return FNumber; }
  char Letter() const { return FLetter; }
  int Detune() const { return FDetune; }

  bool IsValid() const;
  bool IsMinorLetter() const;

  // The full ("08L") or short ("08B") text; `out` must hold the text (a
  // code's text never exceeds kKeyNameSize bytes). Empty for invalid codes.
  void Text(bool full, char* out) const;
  void ShortText(char* out) const { Text(false, out); }
  // The short text, with "0" in front when it is shorter than 3 characters.
  void PaddedText(char* out) const;
  void ClearTexts();

  // -1, 0 or 1: valid codes first, then by number, minor-type letters before
  // major-type ones, letter, detune.
  int Compare(const KeyCode& other) const;

 private:
  int8_t FNumber = kNone;
  char FLetter = 0;
  int8_t FDetune = kNone;
  // Kept texts; several threads may ask for the same code's text, so they are
  // filled and cleared under the cache's lock.
  mutable char FShortText[kTextSize] = {};
  mutable char FFullText[kTextSize] = {};
};

bool IsMinorLetter(char letter);
// True when `c`, lower-cased, is one of a, b, i, d, p, m, l, c.
bool IsWheelLetter(char c);

// The shared invalid code.
const KeyCode* NoKeyCode();

namespace KeyCodeCache {
const KeyCode* GetOrCreate(int number, char letter, int detune);
}  // namespace KeyCodeCache
