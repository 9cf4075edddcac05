/*
 * Exercises the preference store against real files in a temporary folder, from loading and type
 * rules to text limits, exact output, failed writes and unreadable input. Where notifications
 * matter, a test gives the store a callback: RecordPrefChange appends to the shared g_prefChanges,
 * which has to be cleared just before the calls under check. Round trips use a second store on the
 * same path, so the values compared come from the file and not from memory. The stores that save
 * or load with a null argument use the path given to their constructor.
 */
#include "common/QVPreferences.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/ScopedLocale.h"
#include "support/TempFolder.h"

using hmtest::TempFolder;

namespace {

// The one file in dir whose name starts with prefix (the set-aside copy).
std::string SetAsideCopy(const TempFolder& dir, const std::string& prefix) {
  // The checks are EXPECT and not ASSERT because a function that returns a value cannot use the
  // ASSERT forms. With no match the test fails and the caller gets an empty path.
  std::string found;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    if (e.path().filename().string().rfind(prefix, 0) == 0) {
      EXPECT_TRUE(found.empty()) << "more than one set-aside copy";
      found = e.path().string();
    }
  EXPECT_FALSE(found.empty()) << "no set-aside copy";
  return found;
}

// A byte-order mark, the XML declaration and one comment line. The save test compares whole files,
// so this text must match the writer byte for byte.
constexpr char kFileStart[] =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
    "<!-- Halvorsmere data file -->\n";

// One callback call with its arguments. Fields that do not belong to the entry's type are expected
// as zero or empty. Floats are compared exactly, which works because the tests use values such as
// 0.25 and 1.5 that binary floats hold without rounding.
struct Change {
  std::string name;
  int type;
  int intValue;
  float floatValue;
  std::string text;
  int notifyArg;
  bool operator==(const Change& o) const {
    return name == o.name && type == o.type && intValue == o.intValue &&
           floatValue == o.floatValue && text == o.text && notifyArg == o.notifyArg;
  }
};

// GoogleTest picks this up by argument lookup and prints readable records when two lists differ,
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Change& c) {
  return out << "{" << c.name << ", " << c.type << ", " << c.intValue << ", " << c.floatValue
             << ", \"" << c.text << "\", " << c.notifyArg << "}";
}

// Filled in call order and shared by the tests, so entries from set-up calls stay in it until a
// test clears it.
std::vector<Change> g_prefChanges;

// The text is copied into a std::string, so a record stays valid after the callback returns. It
// must not be null; number entries are expected to pass an empty text.
int RecordPrefChange(QVPreferences*, const char* name, int type, int intValue, float floatValue,
           const char* text, int notifyArg) {
  g_prefChanges.push_back({name, type, intValue, floatValue, text, notifyArg});
  return 0;
}

std::string Text(const QVPreferences& prefs, const char* name) {
  char out[kPrefTextSize];
  // The fill makes an empty result meaningful: it can only come from a terminator that GetString
  // wrote, not from memory that happened to be zero.
  std::memset(out, 'x', sizeof out);
  prefs.GetString(name, out);
  return out;
}

}  // namespace

TEST(QVPreferences, LoadReplaysEveryEntryInFileOrderThenDefaultsFillOnlyTheGaps) {
  TempFolder dir;
  const std::string path = dir / "preferences.xml";
  // Thirteen children, of which seven are to reach the callback. The rest have another element
  // name, an unknown or missing type, an empty or missing name, or a text entry without a value.
  // Version 42 differs from the 100 that saving writes and does not stop the load.
  TempFolder::WriteFile(path, std::string(kFileStart) +
      "<preferences version=\"42\">\n"
      "\t<pref name=\"Zeta\" value=\"7\" type=\"1\" />\n"
      "\t<pref name=\"Alpha\" value=\"0.25\" type=\"2\" />\n"
      "\t<comment name=\"Skipped\" value=\"1\" type=\"1\" />\n"
      "\t<pref name=\"Skin\" value=\"Dark &amp; &quot;Wide&quot;\" type=\"3\" />\n"
      "\t<pref name=\"NoInt\" type=\"1\" />\n"
      "\t<pref name=\"NoFloat\" type=\"2\" />\n"
      "\t<pref name=\"NoText\" type=\"3\" />\n"
      "\t<pref name=\"Weird\" value=\"1\" type=\"7\" />\n"
      "\t<pref name=\"Untyped\" value=\"1\" />\n"
      "\t<pref name=\"\" value=\"1\" type=\"1\" />\n"
      "\t<pref value=\"1\" type=\"1\" />\n"
      "\t<pref name=\"Junk\" value=\"12abc\" type=\"1\" />\n"
      "\t<pref name=\"Zeta\" value=\"-8\" type=\"1\" />\n"
      "</preferences>\n");

  g_prefChanges.clear();
  QVPreferences prefs(path.c_str(), RecordPrefChange);
  prefs.SetInt("Gone", 1, 0, 0);  // loading replaces the whole store
  // Drops the notification for "Gone", so the list below holds only what Load reports.
  g_prefChanges.clear();
  ASSERT_EQ(prefs.Load(nullptr), 1);
  // A missing value gives -1 for an integer and 0 for a float, while "12abc" is read up to its
  // first non-digit as 12. "Zeta" is reported twice, and its later value, -8, is the one that
  // stays.
  const std::vector<Change> expected = {
      {"Zeta", 1, 7, 0.0f, "", 0},
      {"Alpha", 2, 0, 0.25f, "", 0},
      {"Skin", 3, 0, 0.0f, "Dark & \"Wide\"", 0},
      {"NoInt", 1, -1, 0.0f, "", 0},
      {"NoFloat", 2, 0, 0.0f, "", 0},
      {"Junk", 1, 12, 0.0f, "", 0},
      {"Zeta", 1, -8, 0.0f, "", 0},
  };
  EXPECT_EQ(g_prefChanges, expected);
  EXPECT_EQ(prefs.IsDirty(), 1);
  for (const char* dropped : {"Gone", "NoText", "Weird", "Untyped", "Skipped", ""})
    EXPECT_EQ(prefs.GetType(dropped), 0) << dropped;

  g_prefChanges.clear();
  // A third argument of 1 sets a value only if the name has no entry yet, whatever type that entry
  // has: the string default for "Alpha" does not replace its float. Skipped defaults raise no
  // notification, so only "Fresh" shows up.
  prefs.SetInt("Zeta", 100, 1, 0);
  prefs.SetString("Alpha", "default", 1, 0);
  prefs.SetFloat("Fresh", 1.5f, 1, 0);
  EXPECT_EQ(g_prefChanges, (std::vector<Change>{{"Fresh", 2, 0, 1.5f, "", 0}}));
  int zeta = 0;
  EXPECT_EQ(prefs.GetInt("Zeta", &zeta), 1);
  EXPECT_EQ(zeta, -8);
}

TEST(QVPreferences, CallbackMaySetOtherValuesWhileItRuns) {
  TempFolder dir;
  const std::string path = dir / "preferences.xml";
  TempFolder::WriteFile(path, std::string(kFileStart) +
      "<preferences version=\"100\">\n"
      "\t<pref name=\"Skin\" value=\"classic\" type=\"3\" />\n"
      "\t<pref name=\"Volume\" value=\"80\" type=\"1\" />\n"
      "</preferences>\n");

  // Applying "Skin" rewrites it as a number and derives another setting, the
  // way start-up reacts to some values; it then reports what it was given.
  static std::vector<std::string> seen;
  // The list is static because the lambda has to convert to a plain function pointer and so cannot
  // capture. Being static, it would also keep entries if the test ran again in the same process.
  seen.clear();
  auto react = [](QVPreferences* store, const char* name, int type, int, float,
                  const char* text, int) -> int {
    // The type check ends the recursion: the SetInt below calls back with the same name but an
    // integer type, which skips this branch.
    if (std::strcmp(name, "Skin") == 0 && type == kPrefTypeString) {
      store->SetInt("Skin", 3, 0, 1);
      // The text is used after "Skin" has already become an integer, so it must stay valid even
      // though the entry it came from was replaced.
      store->SetString("SkinApplied", text, 0, 1);
      store->SetInt("Volume", 5, 1, 1);  // absent while "Skin" loads
    }
    // Recorded after the nested calls, so their entries come before the outer one.
    seen.push_back(std::string(name) + "=" + text);
    return 0;
  };
  QVPreferences prefs(path.c_str(), react);
  ASSERT_EQ(prefs.Load(nullptr), 1);

  // Loading "Skin" first yields the three nested calls, then its own record with the original
  // text. The last "Volume=" is the file's entry; numbers carry an empty text.
  EXPECT_EQ(seen, (std::vector<std::string>{"Skin=", "SkinApplied=classic", "Volume=",
                                            "Skin=classic", "Volume="}));
  EXPECT_EQ(prefs.GetType("Skin"), kPrefTypeInt);
  EXPECT_EQ(Text(prefs, "SkinApplied"), "classic");
  int volume = 0;
  EXPECT_EQ(prefs.GetInt("Volume", &volume), 1);
  EXPECT_EQ(volume, 80);  // the file's value comes after the derived one
}

TEST(QVPreferences, OneTypePerNameAndNoConversion) {
  TempFolder dir;
  QVPreferences prefs((dir / "p.xml").c_str(), RecordPrefChange);
  prefs.SetFloat("Pitch", 2.5f, 0, 0);
  // Saving clears the dirty flag, so the check after the next SetInt can show that a skipped
  // default leaves the store clean.
  ASSERT_EQ(prefs.Save(nullptr), 1);
  g_prefChanges.clear();

  prefs.SetInt("Pitch", 5, 1, 0);
  EXPECT_EQ(prefs.IsDirty(), 0);
  float f = 0.0f;
  EXPECT_EQ(prefs.GetFloat("Pitch", &f), 1);
  EXPECT_EQ(f, 2.5f);
  EXPECT_TRUE(g_prefChanges.empty());

  // Without the default flag the call replaces the float by an integer, and the last argument
  // reaches the callback unchanged as notifyArg.
  prefs.SetInt("Pitch", 5, 0, 1);
  EXPECT_EQ(g_prefChanges, (std::vector<Change>{{"Pitch", 1, 5, 0.0f, "", 1}}));
  // Starting from 9 shows that a getter of the wrong type writes zero and does not leave the
  // variable alone.
  f = 9.0f;
  EXPECT_EQ(prefs.GetFloat("Pitch", &f), 0);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(Text(prefs, "Pitch"), "");
  // A null output is accepted here, where the entry is not a string and the answer is 0.
  EXPECT_EQ(prefs.GetString("Pitch", nullptr), 0);
  int i = 0;
  EXPECT_EQ(prefs.GetInt("Pitch", &i), 1);
  EXPECT_EQ(i, 5);

  // The same value again still counts as a change.
  prefs.SetInt("Pitch", 5, 0, 0);
  EXPECT_EQ(g_prefChanges.size(), 2u);

  // A null text is stored as an empty string entry, so the type changes and GetString then
  // succeeds with "".
  prefs.SetString("Pitch", nullptr, 0, 0);
  EXPECT_EQ(prefs.GetType("Pitch"), kPrefTypeString);
  EXPECT_EQ(prefs.GetInt("Pitch", &i), 0);
  EXPECT_EQ(i, 0);
  char out[kPrefTextSize] = "x";
  EXPECT_EQ(prefs.GetString("Pitch", out), 1);
  EXPECT_STREQ(out, "");

  // Getters never create entries.
  wxString wx = "keep?";
  EXPECT_EQ(prefs.GetWxString("Absent", &wx), 0);
  EXPECT_TRUE(wx.empty());
  EXPECT_EQ(prefs.GetType("Absent"), 0);
  EXPECT_EQ(prefs.GetType(nullptr), 0);
  // Null and empty names are refused with one message each and create no entry.
  hmtest::LogCapture log;
  prefs.SetInt(nullptr, 1, 0, 0);
  prefs.SetInt("", 1, 0, 0);
  EXPECT_EQ(prefs.GetType(""), 0);
  EXPECT_EQ(log.Messages().size(), 2u);
}

TEST(QVPreferences, LongTextsAreCutAtACharacterBoundaryAndReadBack) {
  TempFolder dir;
  const std::string path = dir / "preferences.xml";
  const std::string euro = "\xE2\x82\xAC";  // 3 bytes
  const std::string clef = "\xF0\x9D\x84\x9E";  // 4 bytes
  // At most 127 bytes are kept, and a character that would cross that limit is dropped whole. For
  // 125 letters and a 3-byte sign the total is 128, so only the 125 letters stay; with 124 letters
  // the sign ends exactly at 127 and is kept.
  struct Case {
    std::string given;
    std::string stored;
  } cases[] = {
      {std::string(200, 'a'), std::string(127, 'a')},
      {std::string(127, 'b'), std::string(127, 'b')},
      {std::string(126, 'c') + "\xC3\xA9", std::string(126, 'c')},
      {std::string(125, 'd') + "\xC3\xA9", std::string(125, 'd') + "\xC3\xA9"},
      {std::string(125, 'e') + euro, std::string(125, 'e')},
      {std::string(124, 'f') + euro + "g", std::string(124, 'f') + euro},
      {std::string(124, 'h') + clef, std::string(124, 'h')},
      {std::string(42, 'i') + euro + euro + std::string(100, 'j'),
       std::string(42, 'i') + euro + euro + std::string(79, 'j')},
  };
  QVPreferences prefs(path.c_str(), RecordPrefChange);
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    g_prefChanges.clear();
    const std::string name = "Text" + std::to_string(n);
    prefs.SetString(name.c_str(), cases[n].given.c_str(), 0, 0);
    EXPECT_EQ(Text(prefs, name.c_str()), cases[n].stored) << n;
    ASSERT_EQ(g_prefChanges.size(), 1u);
    // The callback must see the shortened text, the same one the getter returns.
    EXPECT_EQ(g_prefChanges[0].text, cases[n].stored) << n;
  }
  // 120 letters and four 2-byte characters make 128 bytes. The fourth character would end past
  // 127, so 126 bytes remain.
  const std::string wideGiven = std::string(120, 'k') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
  prefs.SetWxString("Wide", wxString::FromUTF8(wideGiven.c_str()), 0, 0);
  ASSERT_EQ(prefs.Save(nullptr), 1);

  QVPreferences again(path.c_str(), nullptr);
  ASSERT_EQ(again.Load(nullptr), 1);
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const std::string name = "Text" + std::to_string(n);
    EXPECT_EQ(Text(again, name.c_str()), cases[n].stored) << n;
  }
  wxString wide;
  EXPECT_EQ(again.GetWxString("Wide", &wide), 1);
  EXPECT_EQ(wide, wxString::FromUTF8(wideGiven.substr(0, 126).c_str()));
}

TEST(QVPreferences, SaveWritesTheExactFileOnlyWhenDirty) {
  // Entries are expected in byte order of their names, not in the order they were set, which puts
  // the accented name after "Z". Floats have four decimals, and a tab is written as a character
  // reference so that XML attribute normalization does not turn it into a space.
  const std::string expected = std::string(kFileStart) +
      "<preferences version=\"100\">\n"
      "\t<pref name=\"AudioDevice\" value=\"Card &lt;1&gt; &amp; &quot;more&quot;\" type=\"3\" />\n"
      "\t<pref name=\"AudioDevice2\" value=\"-3\" type=\"1\" />\n"
      "\t<pref name=\"AutoMixFadeTime\" value=\"-1.5000\" type=\"2\" />\n"
      "\t<pref name=\"Gain\" value=\"0.5000\" type=\"2\" />\n"
      "\t<pref name=\"Tab\" value=\"a&#x09;b\" type=\"3\" />\n"
      "\t<pref name=\"Z&amp;Z\" value=\"1234567\" type=\"1\" />\n"
      "\t<pref name=\"\xC3\xA9t\xC3\xA9\" value=\"\" type=\"3\" />\n"
      "</preferences>\n";
  // German number formatting uses a decimal comma, so the second pass shows that the file keeps
  // its decimal point under any such setting.
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(locale);
    HM_USE_LOCALE(use, locale);
    TempFolder dir;
    const std::string path = dir / "preferences.xml";
    QVPreferences prefs(path.c_str(), nullptr);
    EXPECT_EQ(prefs.Save(nullptr), 1);
    EXPECT_FALSE(TempFolder::ReadFile(path).size());  // nothing to write: no file

    prefs.SetInt("Z&Z", 1234567, 0, 0);
    prefs.SetFloat("Gain", 0.5f, 0, 0);
    prefs.SetString("\xC3\xA9t\xC3\xA9", "", 0, 0);
    prefs.SetString("Tab", "a\tb", 0, 0);
    prefs.SetFloat("AutoMixFadeTime", -1.5f, 0, 0);
    prefs.SetInt("AudioDevice2", -3, 0, 0);
    prefs.SetString("AudioDevice", "Card <1> & \"more\"", 0, 0);
    ASSERT_EQ(prefs.Save(nullptr), 1);
    EXPECT_EQ(prefs.IsDirty(), 0);
    EXPECT_EQ(TempFolder::ReadFile(path), expected);

    // Clean: a second save leaves the file alone.
    TempFolder::WriteFile(path, "edited elsewhere");
    EXPECT_EQ(prefs.Save(nullptr), 1);
    EXPECT_EQ(TempFolder::ReadFile(path), "edited elsewhere");

    // A loaded store is dirty even when nothing changed, and writes the same.
    TempFolder::WriteFile(dir / "copy.xml", expected);
    // Load reads copy.xml, but the save still goes to the constructor's path. That file holds
    // other text at this point, so a match proves it was written.
    QVPreferences loaded(path.c_str(), nullptr);
    ASSERT_EQ(loaded.Load((dir / "copy.xml").c_str()), 1);
    EXPECT_EQ(loaded.Save(nullptr), 1);
    EXPECT_EQ(TempFolder::ReadFile(path), expected);
  }
}

TEST(QVPreferences, FailedSaveKeepsTheOldFileAndStaysDirty) {
  TempFolder dir;
  const std::string path = dir / "preferences.xml";
  TempFolder::WriteFile(path, "old settings");
  QVPreferences prefs(path.c_str(), nullptr);
  // 200 entries come to several thousand bytes, well over the 1024-byte limit set below, so the
  // write has to fail partway.
  for (int i = 0; i < 200; ++i) prefs.SetString(("Name" + std::to_string(i)).c_str(), "value", 0, 0);
  {
    hmtest::LogCapture log;
    // The limit lasts only for this block; the last save below needs it lifted.
    hmtest::FileSizeLimit full(1024);
    EXPECT_EQ(prefs.Save(nullptr), 0);
  }
  EXPECT_EQ(prefs.IsDirty(), 1);
  EXPECT_EQ(TempFolder::ReadFile(path), "old settings");
  {
    hmtest::LogCapture log;
    EXPECT_EQ(prefs.Save((dir / "no/such/folder.xml").c_str()), 0);
  }
  EXPECT_EQ(prefs.IsDirty(), 1);
  // This works only because both failures left the store dirty; a clean store would return 1
  // without writing.
  EXPECT_EQ(prefs.Save(nullptr), 1);
  EXPECT_EQ(prefs.IsDirty(), 0);
  QVPreferences again(path.c_str(), nullptr);
  ASSERT_EQ(again.Load(nullptr), 1);
  EXPECT_EQ(Text(again, "Name199"), "value");
}

TEST(QVPreferences, UnreadableFileIsSetAsideAndTheStoreKept) {
  // A cut-off document and an empty file fail in the parser, while the third is well-formed XML
  // with the wrong root element and gets its own message.
  struct Case {
    const char* content;
    const char* logged;
  } cases[] = {
      {"<preferences><pref name=\"A\"", "error: XML not parsed successfully '"},
      {"", "error: XML not parsed successfully '"},
      {"<settings version=\"100\"/>", "error: XML root node is NOT 'preferences' in '"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    TempFolder dir;
    const std::string path = dir / "preferences.xml";
    TempFolder::WriteFile(path, c.content);
    QVPreferences prefs(path.c_str(), nullptr);
    prefs.SetInt("Kept", 1, 0, 0);
    hmtest::LogCapture log;
    EXPECT_EQ(prefs.Load(nullptr), 0);
    EXPECT_TRUE(log.Contains(std::string(c.logged) + path + "'"));
    EXPECT_TRUE(log.Contains("'" + path + "' could not be read; set aside as '" + path + ".bad-"));
    // A failed load keeps the entries already in the store, whereas a successful one replaces
    // them.
    EXPECT_EQ(prefs.GetType("Kept"), kPrefTypeInt);
    const std::string aside = SetAsideCopy(dir, "preferences.xml.bad-");
    EXPECT_EQ(TempFolder::ReadFile(aside), c.content);

    // The defaults then saved do not touch what the user had.
    ASSERT_EQ(prefs.Save(nullptr), 1);
    EXPECT_EQ(TempFolder::ReadFile(aside), c.content);
  }

  TempFolder dir;
  // A missing file also returns 0, but nothing is logged or set aside and the store stays clean.
  QVPreferences prefs((dir / "missing.xml").c_str(), nullptr);
  hmtest::LogCapture log;
  EXPECT_EQ(prefs.Load(nullptr), 0);
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_EQ(prefs.IsDirty(), 0);
}
