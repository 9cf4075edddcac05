/*
 * Builds, names and parses musical keys made of a tonic in semitones above A and a mode.
 * parseKeyName works out tonic, mode and detune from a text and asks MusicalKeyCache for the
 * shared key. The constructor brings the tonic into range, and KeyNote splits it into the nearest
 * note and a detune. The naming methods turn those parts back into text through the pitch-class
 * tables, and KeyCodeOf maps them to a wheel code. Callers get pointers to shared keys and must
 * not delete them.
 */
#include "analysis/MusicalKey.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "analysis/InternTable.h"
#include "analysis/KeyCode.h"
#include "common/TextHelpers.h"

namespace {

constexpr const char* kSharpNames[12] = {"A", "A#", "B", "C", "C#", "D",
                                         "D#", "E", "F", "F#", "G", "G#"};
constexpr const char* kSharpMinorNames[12] = {"Am", "A#m", "Bm", "Cm", "C#m", "Dm",
                                              "D#m", "Em", "Fm", "F#m", "Gm", "G#m"};
constexpr const char* kFlatNames[12] = {"A", "Bb", "B", "C", "Db", "D",
                                        "Eb", "E", "F", "Gb", "G", "Ab"};
constexpr const char* kFlatMinorNames[12] = {"Am", "Bbm", "Bm", "Cm", "Dbm", "Dm",
                                             "Ebm", "Em", "Fm", "Gbm", "Gm", "Abm"};
// ModeName indexes this by mode number, so the order must match the kMode constants.
constexpr const char* kModeNames[7] = {"ionian", "aeolian", "lydian", "mixolydian",
                                       "dorian", "phrygian", "locrian"};

// The notation this system names keys in: "sharp", "flat" or "keycode".
constexpr std::string_view kKeyNotation = "sharp";

// Wheel numbers by pitch class, for minor-type and for other modes.
constexpr int kWheelMinor[12] = {8, 3, 10, 5, 12, 7, 2, 9, 4, 11, 6, 1};
// Seven semitones up is one wheel number up: A (0) is 11 and E (7) is 12. A minor key has the
// number of the major key three semitones higher, so Am and C are both 8.
constexpr int kWheelMajor[12] = {11, 6, 1, 8, 3, 10, 5, 12, 7, 2, 9, 4};
// The aeolian tonic of each wheel number 1..12.
constexpr int kWheelTonic[12] = {11, 6, 1, 8, 3, 10, 5, 0, 7, 2, 9, 4};

// Detunes this far from the named note are not read: beyond an octave the
// text names some other key.
constexpr long kMaxDetuneSemitones = 12;

// The cast cuts toward zero, so a detune of less than one cent either way counts as none.
int Cents(float detune) { return static_cast<int>(detune * 100.0f); }

void AppendModeAndDetune(const MusicalKey& key, bool withMode, char* out) {
  const std::size_t used = std::strlen(out);
  char* end = out + used;
  const std::size_t room = kKeyNameSize - used;
  int written = 0;
  if (withMode) written = std::snprintf(end, room, " %s", key.ModeName());
  if (written < 0) written = 0;
  end += written;
  const int cents = Cents(key.Note().Detune());
  if (cents > 0)
    std::snprintf(end, room - written, " +%d", cents);
  else if (cents < 0)
    std::snprintf(end, room - written, " %d", cents);
}

void WriteName(const MusicalKey& key, const char* const* majorNames,
               const char* const* minorNames, bool withMode, char* out) {
  if (!out) return;
  out[0] = '\0';
  if (!key.IsKnown()) return;
  const int pitchClass = key.Note().PitchClass();
  if (pitchClass < 0 || pitchClass > 11) return;
  std::snprintf(out, kKeyNameSize, "%s",
                key.IsMinor() ? minorNames[pitchClass] : majorNames[pitchClass]);
  AppendModeAndDetune(key, withMode, out);
}

InternTable<std::string, MusicalKey>& KeyTable() { return ProcessWideTable<std::string, MusicalKey>(); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of decimal digits, saturating far above any value we accept.
long ReadDigits(const char*& p, int maxDigits) {
  // Once the value reaches 1,000,000 further digits are skipped but not added, so it stays below
  // 10,000,000 and cannot overflow. p is left behind the digits read.
  long value = 0;
  for (int n = 0; IsDigit(*p) && n < maxDigits; ++p, ++n)
    if (value < 1000000) value = value * 10 + (*p - '0');
  return value;
}

}  // namespace

float NormaliseTonic(float tonic) {
  // kNoTonic is a marker, not a pitch, and must pass through before the arithmetic below could
  // turn it into a note.
  if (tonic == kNoTonic) return tonic;
  if (!std::isfinite(tonic)) return kNoTonic;
  if (tonic >= -0.5f && tonic < 11.5f) return tonic;
  // fmod rather than stepping by 12: a huge tonic would never move.
  double reduced = std::fmod(static_cast<double>(tonic) + 0.5, 12.0);
  // fmod keeps the sign of its argument: a tonic of -3 gives -2.5, which becomes 9.5 here and 9 at
  // the end, while 14 gives 2.5 and ends at 2.
  if (reduced < 0.0) reduced += 12.0;
  float result = static_cast<float>(reduced - 0.5);
  // The conversion to float can round a value just below 11.5 up to 11.5, which is outside the
  // range and wraps to -0.5.
  if (result >= 11.5f) result -= 12.0f;
  if (result < -0.5f) result += 12.0f;
  return result;
}

bool IsMinorMode(int mode) {
  return mode == kModeAeolian || mode == kModeDorian || mode == kModePhrygian ||
         mode == kModeLocrian;
}

KeyNote::KeyNote(float tonic) {
  bool found = false;
  for (int pass = 0; pass < 2 && !found; ++pass) {
    // Later matches win, so a tonic halfway between two notes goes up.
    for (int i = 0; i < 12; ++i) {
      // A tonic of 12.25 wraps to 0.25 and becomes note 0 with detune 0.25. One of 30.25 matches
      // nothing in the first pass and is reduced to 6.25 for the second.
      float a = tonic - static_cast<float>(i);
      if (a >= 11.0f) a -= 12.0f;
      const float d = a <= -11.0f ? a + 12.0f : a;
      if (std::fabs(d) <= 0.5f) {
        FPitchClass = static_cast<uint8_t>(i);
        FDetune = d;
        found = true;
      }
    }
    // The single wrap above only reaches one octave either side; a tonic
    // further out is brought into range first.
    tonic = NormaliseTonic(tonic);
  }
}

MusicalKey::MusicalKey(float tonic, int mode)
    : FTonic(NormaliseTonic(tonic)), FMode(static_cast<uint8_t>(mode)) {
  if (FTonic != kNoTonic) FNote = KeyNote(tonic);
}

bool MusicalKey::IsMinor() const { return IsMinorMode(FMode); }

void MusicalKey::Normalise() { FTonic = NormaliseTonic(FTonic); }

const char* MusicalKey::ModeName() const {
  return FMode < 7 ? kModeNames[FMode] : "UNKNOWN";
}

const char* MusicalKey::NoteName() const {
  const int pitchClass = FNote.PitchClass();
  return pitchClass >= 0 && pitchClass < 12 ? kSharpNames[pitchClass] : "UNKNOWN";
}

void MusicalKey::SharpName(bool withMode, char* out) const {
  WriteName(*this, kSharpNames, kSharpMinorNames, withMode, out);
}

void MusicalKey::FlatName(bool withMode, char* out) const {
  WriteName(*this, kFlatNames, kFlatMinorNames, withMode, out);
}

void MusicalKey::NoteAndModeName(bool withMode, char* out) const {
  if (!out) return;
  // Unlike WriteName this does not test IsKnown, so a key without a tonic gets a text too.
  std::snprintf(out, kKeyNameSize, "%s%s", NoteName(), IsMinor() ? "m" : "");
  AppendModeAndDetune(*this, withMode, out);
}

void MusicalKey::Name(bool withMode, char* out) const {
  if (!out) return;
  if (kKeyNotation == "sharp") {
    SharpName(withMode, out);
  } else if (kKeyNotation == "flat") {
    FlatName(withMode, out);
  } else if (kKeyNotation == "keycode") {
    KeyCodeOf()->Text(withMode, out);
  }
}

void MusicalKey::CodeAndName(char* out) const {
  if (!out) return;
  out[0] = '\0';
  if (!IsKnown()) return;
  char code[kKeyNameSize];
  char name[kKeyNameSize];
  KeyCodeOf()->ShortText(code);
  SharpName(false, name);
  std::snprintf(out, kKeyNameSize, "%.15s %.40s", code, name);
}

void MusicalKey::DetuneText(char* out) const {
  if (!out) return;
  const int cents = Cents(FNote.Detune());
  if (cents == 0)
    std::snprintf(out, kKeyNameSize, "NONE");
  else
    std::snprintf(out, kKeyNameSize, cents > 0 ? "+%d" : "%d", cents);
}

const KeyCode* MusicalKey::KeyCodeOf() const {
  if (!IsKnown()) return NoKeyCode();
  const int pitchClass = FNote.PitchClass();
  if (pitchClass < 0 || pitchClass > 11) return NoKeyCode();
  // The number stands for a set of seven notes and the letter for the mode. A lydian has the notes
  // of E major, so 11 becomes 12 with letter 'L'. The shifts must mirror those in parseKeyName, or
  // a code would read back as another key.
  int number = IsMinor() ? kWheelMinor[pitchClass] : kWheelMajor[pitchClass];
  char letter = 'B';
  switch (FMode) {
    case kModeIonian: letter = 'I'; break;
    case kModeLydian: letter = 'L'; number += 1; break;
    case kModeMixolydian: letter = 'M'; number -= 1; break;
    case kModeDorian: letter = 'D'; number += 1; break;
    case kModePhrygian: letter = 'P'; number -= 1; break;
    case kModeLocrian: letter = 'C'; number -= 2; break;
    case kModeAeolian: letter = 'A'; break;
    default: break;
  }
  // The wheel is a circle: E lydian gives 12 + 1 = 13, which becomes 1.
  if (number <= 0) number += 12;
  if (number >= 13) number -= 12;
  return KeyCodeCache::GetOrCreate(number, letter, Cents(FNote.Detune()));
}

const MusicalKey* NoKey() {
  static const MusicalKey noKey(kNoTonic, kModeUnknown);
  return &noKey;
}

const MusicalKey* MusicalKeyCache::GetOrCreate(float tonic, int mode) {
  // Tonics an octave apart ("1B" and "B", "G##" and "A") are one key, so the
  // look-up uses the normal form; it also keeps the look-up text within an int.
  tonic = NormaliseTonic(tonic);
  char text[32];
  // The text holds hundredths of a semitone, cut toward zero, so tonics that agree in them share
  // one key. The mode passes through the same byte cast as in the constructor, so modes stored
  // alike also look up alike.
  std::snprintf(text, sizeof text, "%d,%d", static_cast<int>(static_cast<double>(tonic) * 100.0),
                static_cast<int>(static_cast<int8_t>(static_cast<uint8_t>(mode))));
  return KeyTable().GetOrCreate(std::string_view(text),
                                [&] { return std::make_unique<MusicalKey>(tonic, mode); });
}

const MusicalKey* parseKeyName(const char* text) {
  if (!text || !text[0]) return NoKey();
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%s", text);

  // Detune: the number after the first "+" (or else the first "-").
  long detune = 0;
  char* sign = std::strchr(buffer, '+');
  if (!sign) sign = std::strchr(buffer, '-');
  if (sign) {
    const char* p = sign + 1;
    while (*p && !IsDigit(*p)) ++p;
    detune = ReadDigits(p, 127);
    if (*sign == '-') detune = -detune;
    // The text ends after the sign from here on, so mode words count only in front of it.
    sign[1] = '\0';
  }

  ToLowerInPlace(buffer);
  TrimSpaces(buffer);

  bool hasTonic = false;
  float tonic = 0.0f;
  int mode = kModeUnknown;

  // Wheel code: digits followed by a mode letter.
  if (IsDigit(buffer[0])) {
    const char* p = buffer;
    const long number = ReadDigits(p, 127);
    // The range check protects the index number - 1. A number outside it leaves hasTonic false,
    // and since no note name starts with a digit, the result then has no tonic.
    if (*p && number >= 1 && number <= 12) {
      int shift = 0;
      switch (*p) {
        case 'a': mode = kModeAeolian; break;
        case 'b':
        case 'i': mode = kModeIonian; shift = 3; break;
        case 'c': mode = kModeLocrian; shift = 2; break;
        case 'd': mode = kModeDorian; shift = 5; break;
        case 'l': mode = kModeLydian; shift = -4; break;
        case 'm': mode = kModeMixolydian; shift = -2; break;
        case 'p': mode = kModePhrygian; shift = -5; break;
        default: break;
      }
      // The table gives the aeolian tonic of the number, and the shift leads to the tonic of the
      // letter's mode: "8B" is 0 + 3 = 3, C major. "1B" gives 11 + 3 = 14, which GetOrCreate
      // brings back to 2, B major.
      tonic = static_cast<float>(kWheelTonic[number - 1] + shift);
      hasTonic = true;
    }
  }

  // Note name: a letter, then every "#" raises and every "b" lowers.
  if (!hasTonic) {
    int note = -1;
    switch (buffer[0]) {
      case 'a': note = 0; break;
      case 'b': note = 2; break;
      case 'c': note = 3; break;
      case 'd': note = 5; break;
      case 'e': note = 7; break;
      case 'f': note = 8; break;
      case 'g': note = 10; break;
      default: break;
    }
    if (note >= 0) {
      for (const char* p = buffer + 1; *p; ++p) {
        if (*p == '#') ++note;
        if (*p == 'b') --note;
      }
      // "Ab" starts at 0 and drops to -1, which becomes 11.
      if (note < 0) note += 12;
      tonic = static_cast<float>(note);
      hasTonic = true;
      // "major" and "mix" contain an 'm' themselves, so they are ruled out before an 'm' can mean
      // minor.
      const bool major = !std::strchr(buffer, 'm') || std::strstr(buffer, "major") ||
                         std::strstr(buffer, "mix");
      mode = major ? kModeIonian : kModeAeolian;
    }
  }

  if (hasTonic && detune != 0) {
    if (detune > kMaxDetuneSemitones || detune < -kMaxDetuneSemitones) return NoKey();
    tonic = NormaliseTonic(tonic + static_cast<float>(detune));
  }

  // These words override the mode found so far, even that of a wheel code. "mix" must be tested
  // before "lyd", since "mixolydian" contains both.
  if (std::strstr(buffer, "dor"))
    mode = kModeDorian;
  else if (std::strstr(buffer, "phr"))
    mode = kModePhrygian;
  else if (std::strstr(buffer, "mix"))
    mode = kModeMixolydian;
  else if (std::strstr(buffer, "lyd"))
    mode = kModeLydian;
  else if (std::strstr(buffer, "loc"))
    mode = kModeLocrian;

  // A text without a tonic gives a cached key that is not the object NoKey() returns, so comparing
  // pointers with NoKey() does not detect it.
  return MusicalKeyCache::GetOrCreate(hasTonic ? tonic : kNoTonic, mode);
}

const MusicalKey* KeyFromPitchClass(int pitchClass, bool major, const char* /*modeName*/) {
  if (pitchClass < 0 || pitchClass > 11) return NoKey();
  char text[8];
  // Going through the parser returns the same shared key as parsing the name would. Pitch class 1
  // in minor becomes "A#m". As the mode name is not used, a dorian candidate comes out as aeolian.
  std::snprintf(text, sizeof text, "%s%s", kSharpNames[pitchClass], major ? "" : "m");
  return parseKeyName(text);
}

bool ContainsNoCase(const char* needle, const char* text) {
  return StrStrNoCase(text, needle) != 0;
}

float ModeTonic(int type) {
  static constexpr float kTonics[6] = {3, 7, 5, 10, 8, 1};
  // None of the six entries is 0, so 0 marks a type outside 1..6.
  return type >= 1 && type <= 6 ? kTonics[type - 1] : 0.0f;
}
