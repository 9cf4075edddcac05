/*
 * Checks how key names are read, written, ordered and shared. Text goes through parseKeyName to a
 * MusicalKey, from there through KeyCodeOf to a KeyCode, and both write their texts into buffers
 * supplied by the caller. Parsed keys and their codes are shared objects, so many checks compare
 * pointers instead of contents. A key or code that is missing is a shared object as well, never a
 * null pointer.
 */
#include "analysis/MusicalKey.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "analysis/KeyCode.h"

namespace {

std::string Sharp(const MusicalKey* key, bool withMode = false) {
  char out[kKeyNameSize];
  key->SharpName(withMode, out);
  return out;
}

// With `full` the text keeps the letter of the mode, otherwise it shows only A or B: D dorian is
// 08D or 08A.
std::string CodeText(const KeyCode* code, bool full = false) {
  char out[KeyCode::kTextSize];
  code->Text(full, out);
  return out;
}

}  // namespace

TEST(MusicalKey, ParseKeyName) {
  // Tonics count semitones up from A, so C is 3 and F# is 9. A detune is added to the note and
  // wrapped into one octave: "A -1" gives 11 and "C +12" gives 3 again.
  struct Case {
    const char* text;
    float tonic;  // kNoTonic: no tonic
    int mode;
  } cases[] = {
      {"Am", 0, kModeAeolian},
      {"a minor", 0, kModeAeolian},
      {"a moll", 0, kModeAeolian},
      {"8A", 0, kModeAeolian},
      {"8a", 0, kModeAeolian},
      {"Amaj", 0, kModeAeolian},  // only the whole word "major" marks major
      {"a", 0, kModeIonian},
      {"A major", 0, kModeIonian},
      {"F#", 9, kModeIonian},
      {"Gb major", 9, kModeIonian},
      {"2B", 9, kModeIonian},
      {"C dorian", 3, kModeDorian},
      {"Cm dorian", 3, kModeDorian},
      {"6D", 3, kModeDorian},
      {"Bb", 1, kModeIonian},  // the first b is the note, the second lowers it
      {"b", 2, kModeIonian},
      {"Abm", 11, kModeAeolian},
      {"A +1", 1, kModeIonian},
      {"A -1", 11, kModeIonian},
      {"C +12", 3, kModeIonian},
      {"12M", 2, kModeMixolydian},
      {"5L", 11, kModeLydian},
      {"  E PHRYGIAN ", 7, kModePhrygian},
      {"G mixolydian", 10, kModeMixolydian},
      {"8", kNoTonic, kModeUnknown},  // no character after the digits
      {"13A", kNoTonic, kModeUnknown},
      {"x", kNoTonic, kModeUnknown},
      // Detunes of more than an octave are refused.
      {"A +13", kNoTonic, kModeUnknown},
      {"A -99999999999999999999999999999999999999", kNoTonic, kModeUnknown},
  };
  for (const auto& c : cases) {
    const MusicalKey* key = parseKeyName(c.text);
    // The key is dereferenced right after this, so a null pointer has to end the test here. Text
    // that cannot be read still yields an object, one without a tonic.
    ASSERT_NE(key, nullptr) << c.text;
    EXPECT_FLOAT_EQ(key->Tonic(), c.tonic) << c.text;
    EXPECT_EQ(key->Mode(), c.mode) << c.text;
  }
  EXPECT_EQ(parseKeyName(""), NoKey());
  EXPECT_EQ(parseKeyName(nullptr), NoKey());
  EXPECT_EQ(Sharp(parseKeyName("x"), true), "");

  // Text beyond 511 characters is cut, never overrun.
  const std::string longText = "C" + std::string(2000, '#');
  // The C at the front survives the cut, so the key stays known. Its tonic is left unchecked,
  // since it depends on how many sharps are kept.
  EXPECT_TRUE(parseKeyName(longText.c_str())->IsKnown());
}

TEST(MusicalKey, Names) {
  // The tonic is rounded to the nearest semitone and the rest is written in hundredths: 2.75
  // becomes C with -25. Both half cases move away from A, 0.5 to A# with -50 and -0.5 to G# with
  // +50. The "m" of a minor mode appears even when the mode name is left out. Without a tonic the
  // sharp and flat names are empty, while the note-and-mode name still shows the mode.
  struct Case {
    float tonic;
    int mode;
    bool withMode;
    const char* sharp;
    const char* flat;
    const char* noteAndMode;
  } cases[] = {
      {1.0f, kModeAeolian, false, "A#m", "Bbm", "A#m"},
      {3.25f, kModeDorian, true, "Cm dorian +25", "Cm dorian +25", "Cm dorian +25"},
      {2.75f, kModeIonian, false, "C -25", "C -25", "C -25"},
      {0.5f, kModeIonian, false, "A# -50", "Bb -50", "A# -50"},  // halfway goes up
      {-0.5f, kModeIonian, false, "G# +50", "Ab +50", "G# +50"},
      {6.0f, kModeLocrian, true, "D#m locrian", "Ebm locrian", "D#m locrian"},
      {14.0f, kModeLydian, true, "B lydian", "B lydian", "B lydian"},
      {4.0f, 200, true, "C# UNKNOWN", "Db UNKNOWN", "C# UNKNOWN"},
      {kNoTonic, kModeAeolian, true, "", "", "UNKNOWNm aeolian"},
  };
  for (const auto& c : cases) {
    const MusicalKey key(c.tonic, c.mode);
    char out[kKeyNameSize];
    key.SharpName(c.withMode, out);
    EXPECT_STREQ(out, c.sharp) << c.tonic;
    key.FlatName(c.withMode, out);
    EXPECT_STREQ(out, c.flat) << c.tonic;
    key.NoteAndModeName(c.withMode, out);
    EXPECT_STREQ(out, c.noteAndMode) << c.tonic;
    key.Name(c.withMode, out);  // this system names keys with sharps
    EXPECT_STREQ(out, c.sharp) << c.tonic;
  }

  // The code stands before the name and is padded to two digits. The detune text carries its sign,
  // and an exact semitone gives the word NONE.
  char out[kKeyNameSize];
  parseKeyName("Am")->CodeAndName(out);
  EXPECT_STREQ(out, "08A Am");
  NoKey()->CodeAndName(out);
  EXPECT_STREQ(out, "");
  MusicalKey(3.25f, kModeDorian).DetuneText(out);
  EXPECT_STREQ(out, "+25");
  MusicalKey(2.75f, kModeDorian).DetuneText(out);
  EXPECT_STREQ(out, "-25");
  MusicalKey(3.0f, kModeDorian).DetuneText(out);
  EXPECT_STREQ(out, "NONE");
}

TEST(MusicalKey, PitchClassesAndHelpers) {
  const char* major[12] = {"A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"};
  for (int pc = 0; pc < 12; ++pc) {
    // The mode names passed here do not show up in the result: the flag alone decides between
    // ionian and aeolian.
    const MusicalKey* maj = KeyFromPitchClass(pc, true, "lydian");
    const MusicalKey* min = KeyFromPitchClass(pc, false, "phrygian");
    EXPECT_EQ(Sharp(maj, true), std::string(major[pc]) + " ionian");
    EXPECT_EQ(Sharp(min, true), std::string(major[pc]) + "m aeolian");
    EXPECT_EQ(std::string(maj->NoteName()), major[pc]);
  }
  // Pitch classes outside 0 to 11 are refused, not wrapped as tonics are.
  EXPECT_EQ(KeyFromPitchClass(12, true, nullptr), NoKey());
  EXPECT_EQ(KeyFromPitchClass(-1, false, nullptr), NoKey());
  EXPECT_STREQ(NoKey()->NoteName(), "UNKNOWN");
  EXPECT_FALSE(NoKey()->IsKnown());

  MusicalKey key(25.25f, kModeIonian);  // far above the octave: normalised
  EXPECT_FLOAT_EQ(key.Tonic(), 1.25f);
  EXPECT_EQ(Sharp(&key), "A# +25");

  // Types 0 and 7 lie outside the modes and give 0. The condition below also keeps type 7 from
  // reading past the seven entries.
  const float tonics[7] = {0, 3, 7, 5, 10, 8, 1};
  for (int type = 0; type <= 7; ++type)
    EXPECT_FLOAT_EQ(ModeTonic(type), type >= 1 && type <= 6 ? tonics[type] : 0.0f) << type;
  for (char c : std::string("abidpmlcABIDPMLC")) EXPECT_TRUE(IsWheelLetter(c)) << c;
  // The explicit length of 8 takes the embedded zero character into the string, so it is tested
  // too.
  for (char c : std::string("efghx1 \0", 8)) EXPECT_FALSE(IsWheelLetter(c)) << int(c);
  // The first argument is searched for in the second, ignoring case; a null on either side means
  // not found.
  EXPECT_TRUE(ContainsNoCase("DOR", "C Dorian"));
  EXPECT_FALSE(ContainsNoCase("lyd", "C dorian"));
  EXPECT_FALSE(ContainsNoCase(nullptr, "C dorian"));
  EXPECT_FALSE(ContainsNoCase("dor", nullptr));
}

TEST(KeyCode, Texts) {
  // A mode shares its number with the major or minor key that has the same notes: C lydian has the
  // notes of G major and gets 09, D dorian those of A minor and gets 08. A detune of a whole
  // semitone moves the key itself, so "D dorian -1" is C# dorian, 01, with no detune left in the
  // text.
  struct Case {
    const char* key;
    const char* shortText;
    const char* fullText;
  } cases[] = {
      {"Am", "08A", "08A"},     {"C lydian", "09B", "09L"}, {"C", "08B", "08B"},
      {"D dorian", "08A", "08D"}, {"E phrygian", "08A", "08P"}, {"F lydian", "08B", "08L"},
      {"G mixolydian", "08B", "08M"}, {"B locrian", "08A", "08C"}, {"G#m", "01A", "01A"},
      {"E", "12B", "12B"},      {"D dorian -1", "01A", "01D"},
  };
  for (const auto& c : cases) {
    const KeyCode* code = parseKeyName(c.key)->KeyCodeOf();
    EXPECT_EQ(CodeText(code), c.shortText) << c.key;
    EXPECT_EQ(CodeText(code, true), c.fullText) << c.key;
  }

  // Detuned: D ionian with tonic 5.25.
  const MusicalKey detuned(5.25f, kModeIonian);
  // 5.25 rounds to 5, which is D and so 10B; the remaining 0.25 semitone is written as +25.
  EXPECT_EQ(CodeText(detuned.KeyCodeOf()), "10B +25");
  EXPECT_EQ(detuned.KeyCodeOf()->Detune(), 25);
  // A mode outside the table writes 'B' in both styles.
  EXPECT_EQ(CodeText(MusicalKey(3.0f, 99).KeyCodeOf(), true), "08B");

  // The missing code has an empty normal text but a padded text of "0", so the two must not be
  // mixed up.
  EXPECT_EQ(NoKey()->KeyCodeOf(), NoKeyCode());
  EXPECT_FALSE(NoKeyCode()->IsValid());
  EXPECT_EQ(CodeText(NoKeyCode()), "");
  char out[KeyCode::kTextSize];
  NoKeyCode()->PaddedText(out);
  EXPECT_STREQ(out, "0");
  parseKeyName("Am")->KeyCodeOf()->PaddedText(out);
  EXPECT_STREQ(out, "08A");

  // Kept texts are rebuilt after clearing.
  KeyCode local(3, 'L', -7);
  EXPECT_EQ(CodeText(&local, true), "03L -7");
  // Clearing drops only the texts. Number, letter and detune remain, and the short style turns the
  // L into B.
  local.ClearTexts();
  EXPECT_EQ(CodeText(&local), "03B -7");
}

// The number counts first (8B before 9A), then the letter, then the detune: 8A +10 still comes
// before 8D. A code that is not valid sorts after the valid one it is compared with.
TEST(KeyCode, CompareOrder) {
  const KeyCode* a8 = KeyCodeCache::GetOrCreate(8, 'A', 0);
  const KeyCode* b8 = KeyCodeCache::GetOrCreate(8, 'B', 0);
  const KeyCode* a9 = KeyCodeCache::GetOrCreate(9, 'A', 0);
  const KeyCode* d8 = KeyCodeCache::GetOrCreate(8, 'D', 0);
  const KeyCode* m8 = KeyCodeCache::GetOrCreate(8, 'M', 0);
  const KeyCode* a8up = KeyCodeCache::GetOrCreate(8, 'A', 10);
  // Each pair in ascending order.
  const KeyCode* ascending[][2] = {{a8, b8}, {b8, a9},   {a8, d8},         {d8, m8},
                                   {b8, m8}, {a8, a8up}, {a9, NoKeyCode()}, {a8up, d8}};
  for (const auto& pair : ascending) {
    // Checking both directions shows that swapping the operands flips the sign.
    EXPECT_EQ(pair[0]->Compare(*pair[1]), -1) << CodeText(pair[0], true) << " " << CodeText(pair[1], true);
    EXPECT_EQ(pair[1]->Compare(*pair[0]), 1) << CodeText(pair[0], true) << " " << CodeText(pair[1], true);
  }
  EXPECT_EQ(a8->Compare(*a8), 0);
  const KeyCode invalid;
  // Two separate objects compare as equal here, so the order goes by content and not by address.
  EXPECT_EQ(invalid.Compare(*NoKeyCode()), 0);
}

TEST(MusicalKey, InterningIdentity) {
  // Equal after times 100 and truncation: one object, the first one made.
  const MusicalKey* first = MusicalKeyCache::GetOrCreate(0.001f, kModeLocrian);
  // 0.001 and 0.009 become 0.1 and 0.9 after the multiplication and both truncate to 0. The tonic
  // check below needs the request above to be the first for this key in the whole process, because
  // the object keeps the tonic it was made with.
  const MusicalKey* second = MusicalKeyCache::GetOrCreate(0.009f, kModeLocrian);
  EXPECT_EQ(first, second);
  EXPECT_FLOAT_EQ(second->Tonic(), 0.001f);
  // One key however its tonic is written: an octave up or down is the same key.
  const MusicalKey* twelve = MusicalKeyCache::GetOrCreate(12.0f, kModeLocrian);
  EXPECT_EQ(twelve, first);
  EXPECT_EQ(twelve, MusicalKeyCache::GetOrCreate(-24.0f, kModeLocrian));
  // 25 less two octaves is 1, and the object holds the reduced tonic even when it is asked for as
  // 25.
  const MusicalKey* high = MusicalKeyCache::GetOrCreate(25.0f, kModeDorian);
  EXPECT_EQ(high, MusicalKeyCache::GetOrCreate(1.0f, kModeDorian));
  EXPECT_FLOAT_EQ(high->Tonic(), 1.0f);
  // Accidentals wrap at both ends of the octave: G## is 10 + 2 = 12, which is A again, and Abb is
  // 0 - 2, which is G.
  struct Same {
    const char* a;
    const char* b;
  } same[] = {{"1B", "B"}, {"G##", "A"}, {"Abb", "G"}, {"12B", "E"}, {"Cb", "B"},
              {"7A", "Dm"}, {"B#m", "Cm"}, {"A +12", "A"}, {"8A", "Am"}};
  for (const auto& c : same) EXPECT_EQ(parseKeyName(c.a), parseKeyName(c.b)) << c.a << " " << c.b;

  EXPECT_EQ(parseKeyName("Am"), parseKeyName("a minor"));
  EXPECT_EQ(parseKeyName("Am"), KeyFromPitchClass(0, false, "aeolian"));
  EXPECT_EQ(parseKeyName("8A")->KeyCodeOf(), KeyCodeCache::GetOrCreate(8, 'A', 0));
  // The mode is part of the identity, so an equal tonic alone does not give the same object.
  EXPECT_NE(parseKeyName("Am"), parseKeyName("A"));
}

TEST(MusicalKey, ConcurrentGetOrCreate) {
  constexpr int kThreads = 8;
  constexpr int kKeys = 200;
  std::vector<std::vector<const MusicalKey*>> keys(kThreads, std::vector<const MusicalKey*>(kKeys));
  std::vector<std::vector<const KeyCode*>> codes(kThreads, std::vector<const KeyCode*>(kKeys));
  std::vector<std::vector<std::string>> texts(kThreads, std::vector<std::string>(kKeys));
  // Holds the threads until all eight have arrived, so that their first requests overlap as much
  // as possible.
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      // Every thread walks the same fresh keys, from a different starting point.
      for (int i = 0; i < kKeys; ++i) {
        // Eight starting points 25 apart spread over the 200 keys, so threads both create entries
        // and meet ones made by others. Results are stored under k, not i, to be comparable
        // afterwards. Each thread writes only to its own row, which needs no lock.
        const int k = (i + t * 25) % kKeys;
        // The tonic repeats after 96 steps (12 / 0.125), but the mode has then moved on by 96 % 7
        // = 5, so all 200 keys differ.
        keys[t][k] = MusicalKeyCache::GetOrCreate(100.0f + k * 0.125f, k % 7);
        codes[t][k] = KeyCodeCache::GetOrCreate(1 + k % 12, "ABCDILMP"[k % 8], k / 12 - 8);
        texts[t][k] = CodeText(codes[t][k], true);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int k = 0; k < kKeys; ++k) {
    for (int t = 1; t < kThreads; ++t) {
      EXPECT_EQ(keys[t][k], keys[0][k]) << k;
      EXPECT_EQ(codes[t][k], codes[0][k]) << k;
      EXPECT_EQ(texts[t][k], texts[0][k]) << k;
    }
  }
}
