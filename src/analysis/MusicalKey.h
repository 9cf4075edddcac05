#pragma once
// Musical keys as the key detector sees them: a tonic in semitones above A
// (possibly detuned) plus a mode. Keys are interned in a process-wide cache,
// so equal keys are one shared object that lives until the process exits;
// callers never release them. Pitch classes count from 0 = A to 11 = G#.
#include <cstdint>

class KeyCode;

// Mode values (8-bit). Any other value names as "UNKNOWN".
enum : uint8_t {
  kModeIonian = 0,
  kModeAeolian = 1,
  kModeLydian = 2,
  kModeMixolydian = 3,
  kModeDorian = 4,
  kModePhrygian = 5,
  kModeLocrian = 6,
  kModeUnknown = 255,
};

// The tonic value of a key without tonic.
constexpr float kNoTonic = -1000000.0f;

// The nearest pitch class of a tonic and the detune from it (-0.5..0.5).
class KeyNote {
 public:
  KeyNote() = default;
  explicit KeyNote(float tonic);
  int PitchClass() const { return FPitchClass; }
  float Detune() const { return FDetune; }

 private:
  uint8_t FPitchClass = 255;  // unset: no pitch class
  float FDetune = 0.0f;
};

class MusicalKey {
 public:
  MusicalKey(float tonic, int mode);

  float Tonic() const { return FTonic; }
  int Mode() const { return FMode; }
  const KeyNote& Note() const { return FNote; }

  bool IsKnown() const { return FTonic != kNoTonic; }
  bool IsMinor() const;
  void Normalise();

  const char* ModeName() const;
  const char* NoteName() const;

  // Name writers: `out` must hold at least kKeyNameSize bytes.
  void SharpName(bool withMode, char* out) const;
  void FlatName(bool withMode, char* out) const;
  void NoteAndModeName(bool withMode, char* out) const;
  // The name in this system's notation (sharp names).
  void Name(bool withMode, char* out) const;
  void Name(char* out) const { Name(false, out); }
  // Short wheel code, a blank and the sharp name ("08A Am").
  void CodeAndName(char* out) const;
  // Detune in cents: "NONE", "+25" or "-25".
  void DetuneText(char* out) const;

  const KeyCode* KeyCodeOf() const;

 private:
  float FTonic;
  uint8_t FMode;
  KeyNote FNote;
};

constexpr int kKeyNameSize = 64;

// Normalises a tonic into -0.5 <= tonic < 11.5; kNoTonic stays as it is.
float NormaliseTonic(float tonic);
bool IsMinorMode(int mode);

// The shared key without tonic (mode 255).
const MusicalKey* NoKey();

namespace MusicalKeyCache {
// The interned key for (tonic, mode); equal keys are looked up by the
// normalised tonic times 100 (truncated) and the mode, so the first one made
// is kept and tonics an octave apart give one object.
const MusicalKey* GetOrCreate(float tonic, int mode);
}  // namespace MusicalKeyCache

// Reads key names ("Am", "a minor", "F#", "Gb major", "C dorian", "A +1")
// and wheel codes ("8A", "12M"). Never fails: unreadable text gives a key
// without tonic, empty text `NoKey`.
const MusicalKey* parseKeyName(const char* text);
// The ionian (major) or aeolian key of a pitch class; `NoKey` outside 0..11.
// The mode name is accepted for the caller's convenience and not used.
const MusicalKey* KeyFromPitchClass(int pitchClass, bool major, const char* modeName);
// True when `needle` occurs in `text`, ignoring case; false when either is null.
bool ContainsNoCase(const char* needle, const char* text);
// Semitones from the tonic of mode `type` up to the ionian tonic of its scale.
float ModeTonic(int type);
