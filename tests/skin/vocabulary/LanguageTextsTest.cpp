/*
 * Writes small XML language files into temporary folders, passes them to the check, load, scan and
 * fill functions, and compares what the lookup functions then return. Loaded texts, labels, hints
 * and the list of scanned paths outlive the call that fills them, so one load or scan can be seen
 * by the next. The tests that load a file therefore install the skin vocabulary first, and the
 * notice test resets its texts at both ends. Failure is tested as closely as success: an
 * unreadable file or folder must leave earlier results standing.
 */
#include "common/LanguageTexts.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/string.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/FileNoticeTexts.h"
#include "common/QVFileNotices.h"
#include "common/QVFileSystem.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/vocabulary/SkinActions.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"
#include "support/WxUtf8.h"

using hmtest::TempFolder;

namespace {

// Attributes go into the root element as given, with no escaping, so a caller can leave one out or
// misspell it to build a faulty file. The body follows the start tag's newline directly and has to
// bring its own line breaks.
std::string LanguageFile(const std::string& attributes, const std::string& body = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<languagestrings " + attributes + ">\n" +
         body + "</languagestrings>\n";
}

// The default of 700 is the upper end of the accepted range 220 to 700. Callers that want a
// rejected file pass a number just outside it, 219 or 701.
std::string Valid(const char* language, const char* locale, int version = 700) {
  return LanguageFile(std::string("language=\"") + language + "\" locale=\"" + locale +
                      "\" targetversion=\"" + std::to_string(version) + "\"");
}

using hmtest::Wx;

// The copy into std::string is made while the temporary buffer of utf8_str() still exists.
// Comparing UTF-8 bytes keeps the expected values independent of the locale.
std::string Utf8(const wxString& text) { return std::string(text.utf8_str().data()); }

// Reads the scan's list from index 0 until an empty path comes back, which is how the lookup
// answers an index past the end. An empty entry in the middle would therefore cut the result
// short.
std::vector<std::string> ListedPaths() {
  std::vector<std::string> paths;
  for (int i = 0; !GetLanguageFilePath(i).empty(); ++i) paths.push_back(Utf8(GetLanguageFilePath(i)));
  return paths;
}

// A folder of language files in the order the scan should meet them.
void WriteFixtureFolder(const TempFolder& dir) {
  // Of the ten entries three are to be listed: this one, B_english.XML and j_nolocale.xml. 220 is
  // the lowest number still accepted.
  TempFolder::WriteFile(dir / "a_deutsch.xml", Valid("german", "Deutsch", 220));
  // The capital B and the upper-case extension show that case counts neither for the order nor for
  // the file type. In plain byte order "B" would come before "a".
  TempFolder::WriteFile(dir / "B_english.XML", Valid("english", "English"));
  // 219 and the 701 of the next file lie one step outside the range on either side.
  TempFolder::WriteFile(dir / "c_old.xml", Valid("old", "Old", 219));
  TempFolder::WriteFile(dir / "d_new.xml", Valid("new", "New", 701));
  TempFolder::WriteFile(dir / "e_root.xml", "<strings language=\"x\" targetversion=\"700\"/>");
  // A file without a language attribute is not listed, whereas j_nolocale.xml, which lacks only
  // the locale, is.
  TempFolder::WriteFile(dir / "f_nolanguage.xml", LanguageFile("locale=\"X\" targetversion=\"700\""));
  TempFolder::WriteFile(dir / "g_broken.xml", "<languagestrings language=\"x\"");
  // The nested path makes h_folder.xml a directory. It matches by name but is no language file,
  // and the file inside it must not be listed either.
  TempFolder::WriteFile(dir / "h_folder.xml/inner.xml", Valid("inner", "Inner"));
  TempFolder::WriteFile(dir / "i_notes.txt", Valid("text", "Text"));
  TempFolder::WriteFile(dir / "j_nolocale.xml", LanguageFile("language=\"plain\" targetversion=\"500\""));
}

}  // namespace

TEST(LanguageTexts, CheckAcceptsSupportedVersionsAndExplainsRejections) {
  TempFolder dir;
  // Expected for numbers outside the range and also for a root element with no targetversion at
  // all.
  const std::string version =
      "lang: xml targetversion is not correct - _ZR_VERSION_=700, "
      "_ZR_OLDEST_COMPATIBLE_VERSION__LANGUAGE_=220";
  struct Case {
    std::string content;
    int result;
    std::string logged;
  } cases[] = {
      {Valid("english", "English", 220), 1, ""},
      {Valid("english", "English", 700), 1, ""},
      {Valid("english", "English", 219), 0, version},
      {Valid("english", "English", 701), 0, version},
      {LanguageFile("language=\"english\""), 0, version},
      {"<languagestrings targetversion=\"500\"", 0, "lang: xml is bad formed"},
      {"", 0, "lang: xml is bad formed"},
      {"<strings targetversion=\"500\"/>", 0, "lang: xml root element is not languagestrings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    // The file is written anew in each pass, because the pass before may have deleted it. The log
    // capture is new as well, so exactly one message is expected for each rejection.
    for (int deleteWhenInvalid : {0, 1}) {
      const std::string path = dir / "language.xml";
      TempFolder::WriteFile(path, c.content);
      hmtest::LogCapture log;
      EXPECT_EQ(CheckLanguageFile(Wx(path), deleteWhenInvalid), c.result);
      const auto messages = log.Messages();
      if (c.logged.empty()) {
        EXPECT_TRUE(messages.empty());
      } else {
        EXPECT_EQ(messages, std::vector<std::string>{c.logged});
      }
      // Deletion needs both a rejection and the flag. It covers badly formed files and wrong root
      // elements too, not just unsupported numbers; an accepted file stays even with the flag set.
      const bool removed = c.result == 0 && deleteWhenInvalid;
      EXPECT_EQ(std::filesystem::exists(path), !removed);
    }
  }
  // A path that is missing or is a folder gives 0 without a message, unlike a file that was read
  // and rejected.
  hmtest::LogCapture log;
  EXPECT_EQ(CheckLanguageFile(Wx(dir / "missing.xml"), 1), 0);
  EXPECT_EQ(CheckLanguageFile(Wx(dir.Path()), 1), 0);
  EXPECT_TRUE(log.Messages().empty());
}

TEST(LanguageTexts, LoadFillsTextsLabelsAndHintsByName) {
  // Comes before the load because entries in the file are matched by text and action name.
  InstallSkinLanguageVocabulary();
  TempFolder dir;
  const std::string path = dir / "de.xml";
  // The targetversion of 5 would fail CheckLanguageFile, yet loading accepts it: the range is the
  // check's business alone. The entries marked "never" each break one rule, such as an unknown
  // name, wrong case, a missing action, a name of the wrong kind for its element, or nesting
  // inside a group. Where a name comes twice the later value wins, so txt_cancel ends as
  // "Abbrechen". The split literal before "ffnen" is needed because f is a hex digit and would be
  // taken into the escape.
  TempFolder::WriteFile(path, LanguageFile(
      "language=\"german\" locale=\"Deutsch\" targetversion=\"5\"",
      "\t<string action=\"txt_ok\" value=\"Gut\" />\n"
      "\t<string action=\"txt_cancel\" value=\"Abbruch\" />\n"
      "\t<string action=\"txt_cancel\" value=\"Abbrechen\" />\n"
      "\t<string action=\"txt_month3\" value=\"M\xC3\xA4rz &amp; &#x2603;\" />\n"
      "\t<string action=\"txt_yes\" />\n"
      "\t<string action=\"_txt_none\" value=\"never\" />\n"
      "\t<string action=\"txt_unknown\" value=\"never\" />\n"
      "\t<string action=\"TXT_NO\" value=\"never\" />\n"
      "\t<string value=\"never\" />\n"
      "\t<string action=\"deck_play_pause\" value=\"never\" />\n"
      "\t<label action=\"deck_play_pause\" value=\"Start\" />\n"
      "\t<hint action=\"deck_play_pause\" value=\"Spielen oder anhalten\" />\n"
      "\t<label action=\"action_none\" value=\"never\" />\n"
      "\t<label action=\"txt_ok\" value=\"never\" />\n"
      "\t<hint action=\"crossfader\" />\n"
      "\t<label action=\"cfg\" value=\"Optionen\" />\n"
      "\t<hint action=\"cfg\" value=\"Einstellungen \xC3\xB6" "ffnen\" />\n"
      "\t<other action=\"txt_no\" value=\"never\" />\n"
      "\t<group><string action=\"txt_no\" value=\"never\" /></group>\n"));
  // Entries that cannot be used are skipped and do not make the load fail.
  ASSERT_EQ(LoadLanguageFile(Wx(path)), 1);

  // The three getters share one signature, so a row can name the function to ask. The file gives
  // label and hint for cfg only, and the cfg2 rows expect the same words. Ids outside the tables,
  // such as -1, text 246 and action 424, give an empty string.
  struct Expect {
    wxString (*get)(int);
    int id;
    const char* text;
  } expected[] = {
      {GetLanguageText, GetTextIdByName("txt_ok"), "Gut"},
      {GetLanguageText, GetTextIdByName("txt_cancel"), "Abbrechen"},
      {GetLanguageText, GetTextIdByName("txt_month3"), "M\xC3\xA4rz & \xE2\x98\x83"},
      {GetLanguageText, GetTextIdByName("txt_yes"), ""},
      {GetLanguageText, GetTextIdByName("txt_no"), ""},
      {GetLanguageText, 0, ""},
      {GetActionLabel, GetActionIdByName("deck_play_pause"), "Start"},
      {GetActionHint, GetActionIdByName("deck_play_pause"), "Spielen oder anhalten"},
      {GetActionLabel, 0, ""},
      {GetActionLabel, 1, ""},
      {GetActionHint, GetActionIdByName("crossfader"), ""},
      {GetActionLabel, GetActionIdByName("cfg"), "Optionen"},
      {GetActionLabel, GetActionIdByName("cfg2"), "Optionen"},
      {GetActionHint, GetActionIdByName("cfg2"), "Einstellungen \xC3\xB6" "ffnen"},
      {GetLanguageText, -1, ""},
      {GetLanguageText, 246, ""},
      {GetActionLabel, 424, ""},
      {GetActionHint, -1, ""},
  };
  for (const auto& e : expected) EXPECT_EQ(Utf8(e.get(e.id)), e.text) << e.id;

  // Files that cannot be read leave every table as it was.
  TempFolder::WriteFile(dir / "root.xml", "<strings><string action=\"txt_ok\" value=\"x\"/></strings>");
  // The txt_ok entry is complete and only the closing root tag is missing. A loader that stored
  // entries while still reading would overwrite "Gut" before it met the error.
  TempFolder::WriteFile(dir / "broken.xml", "<languagestrings><string action=\"txt_ok\" value=\"x\"/>");
  hmtest::LogCapture log;
  for (const char* name : {"root.xml", "broken.xml", "missing.xml"}) {
    EXPECT_EQ(LoadLanguageFile(Wx(dir / name)), 0) << name;
  }
  EXPECT_EQ(LoadLanguageFile(Wx(dir.Path())), 0);
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_EQ(Utf8(GetLanguageText(GetTextIdByName("txt_ok"))), "Gut");
}

TEST(LanguageTexts, ScanListsSupportedFilesInNameOrder) {
  TempFolder dir;
  WriteFixtureFolder(dir);
  // Passed with a trailing slash, while the expected paths come from joining without one, so the
  // scan must not double the separator. With no choice control only the path list is filled.
  ScanLanguageFiles(Wx(dir.Path() + "/"), nullptr);
  EXPECT_EQ(ListedPaths(), (std::vector<std::string>{dir / "a_deutsch.xml", dir / "B_english.XML",
                                                     dir / "j_nolocale.xml"}));
  // Index -1 and index 3, one past the three listed files, both give an empty path.
  EXPECT_TRUE(GetLanguageFilePath(-1).empty());
  EXPECT_TRUE(GetLanguageFilePath(3).empty());

  // A folder that is not there leaves the list alone.
  ScanLanguageFiles(Wx(dir / "missing"), nullptr);
  EXPECT_EQ(ListedPaths().size(), 3u);

  TempFolder many;
  for (int i = 0; i < 40; ++i) {
    char name[32];
    // Two digits make name order equal number order; without the padding lang10 would come before
    // lang2.
    std::snprintf(name, sizeof name, "lang%02d.xml", i);
    TempFolder::WriteFile(many / name, Valid(name, name));
  }
  ScanLanguageFiles(Wx(many.Path()), nullptr);
  const auto paths = ListedPaths();
  // The list holds at most 32 files. Of the 40 written, lang00 to lang31 stay and the last eight
  // in name order are dropped.
  ASSERT_EQ(paths.size(), 32u);
  EXPECT_EQ(paths.front(), many / "lang00.xml");
  EXPECT_EQ(paths.back(), many / "lang31.xml");
}

TEST(LanguageTexts, ShippedEnglishFileNamesEveryTextAndAction) {
  InstallSkinLanguageVocabulary();
  const wxString folder = wxString::FromUTF8(HM_SOURCE_DIR "/languages");
  const wxString path = folder + "/english.xml";
  ASSERT_EQ(CheckLanguageFile(path, 0), 1);
  ASSERT_EQ(LoadLanguageFile(path), 1);
  // Id 0 stands for no text and is left out. Ids with an empty name are gaps in the numbering and
  // have nothing to translate.
  for (int id = 1; id < kTextIdCount; ++id) {
    if (g_textIdNames[id][0] == '\0') continue;
    EXPECT_FALSE(GetLanguageText(id).empty()) << g_textIdNames[id];
  }
  // Both ends of the table are left out, id 0 and the last id, as neither needs a label or hint.
  for (int id = 1; id < kSkinActionCount - 1; ++id) {
    if (GetActionName(id)[0] == '\0') continue;
    EXPECT_FALSE(GetActionLabel(id).empty()) << GetActionName(id);
    EXPECT_FALSE(GetActionHint(id).empty()) << GetActionName(id);
  }
  ScanLanguageFiles(folder, nullptr);
  // Holds as long as english.xml comes first by name among the accepted files in the folder. A
  // translation that sorts before it would move it from index 0.
  EXPECT_EQ(GetLanguageFilePath(0), path);
}

TEST(LanguageTexts, FillTakesTheValuesInTurnAndInterpretsNothingElse) {
  // Values are used up by %s and %d alike, and %% becomes a single percent sign. In "%d%% of %s"
  // the 5 goes to %d, and %s stays as written since no value is left. %x and %n take nothing, so
  // in the third row "v" still reaches %s.
  const struct {
    const char* text;
    std::vector<wxString> values;
    const char* filled;
  } cases[] = {
      {"'%s' as '%s'", {"a", "b"}, "'a' as 'b'"},
      {"%d%% of %s", {"5"}, "5% of %s"},
      {"%x %n %s %", {"v"}, "%x %n v %"},
      {"Deck %c", {}, "Deck %c"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(FillLanguageText(c.text, c.values)), c.filled) << c.text;
}

// The notices about damaged and unsaved files take their texts from the
// language file; a file that gives none (every older translation) or gives
// one empty leaves the English text.
TEST(LanguageTexts, FileNoticesSpeakTheLanguageFilesWords) {
  InstallSkinLanguageVocabulary();
  // Notice texts persist between tests, so they are reset here and again at the end.
  ResetFileNoticeTexts();
  TempFolder dir;
  const std::string attributes = "language=\"deutsch\" locale=\"Deutsch\" targetversion=\"700\"";
  TempFolder::WriteFile(dir / "old.xml", LanguageFile(attributes, "\t<string action=\"txt_no\" value=\"Nein\" />\n"));
  ASSERT_EQ(LoadLanguageFile(Wx(dir / "old.xml")), 1);
  EXPECT_EQ(Utf8(GetFileNoticeText(TQVFileNoticeText::kFilesNotSaved)), "Some files could not be saved:");

  // Three cases in one file: a plain text, one with two placeholders, and an empty one that counts
  // as not given. %% must shrink to one sign while %n stays as it is.
  TempFolder::WriteFile(
      dir / "de.xml",
      LanguageFile(attributes,
                   "\t<string action=\"txt_files_not_saved\" value=\"Nicht gespeichert:\" />\n"
                   "\t<string action=\"txt_file_set_aside\" value=\"Â»%sÂ« ist beschÃ¤" "digt, jetzt "
                   "Â»%sÂ« (100%% %n)\" />\n"
                   "\t<string action=\"txt_file_not_saved\" value=\"\" />\n"));
  ASSERT_EQ(LoadLanguageFile(Wx(dir / "de.xml")), 1);
  EXPECT_EQ(Utf8(GetFileNoticeText(TQVFileNoticeText::kFilesNotSaved)), "Nicht gespeichert:");
  EXPECT_EQ(Utf8(FormatFileNotice(TQVFileNoticeText::kNotSaved, {"a", "b"})),
            "'a' could not be saved (b). The previous file was kept.");

  // What the set-aside of a damaged file tells the user.
  TakeFileProblems();
  QVFileSystem::SetOwnDataFolder(dir.Path().c_str());
  const std::string damaged = dir / "db.zrx";
  TempFolder::WriteFile(damaged, "<songdatabase");
  std::string aside;
  ASSERT_EQ(QVFileSystem::SetAsideBadFile(damaged.c_str(), &aside), 1);
  const std::vector<wxString> lines = TakeFileProblems();
  ASSERT_EQ(lines.size(), 1u);
  // The damaged file's path fills the first %s and the path it was moved to fills the second.
  EXPECT_EQ(Utf8(lines[0]), "Â»" + damaged + "Â« ist beschÃ¤" "digt, jetzt Â»" + aside +
                                "Â« (100% %n)");
  // The temporary folder goes away with this test, so it must not remain set as the data folder.
  QVFileSystem::SetOwnDataFolder(nullptr);
  ResetFileNoticeTexts();
}

// wxWidgets windows need a running application object, which the base fixture is there for.
class LanguageChoiceTest : public hmtest::WxAppTest {};

TEST_F(LanguageChoiceTest, ChoiceShowsEveryFileAndSelectsEnglish) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "languages");
  wxChoice* choice = new wxChoice(frame, wxID_ANY);
  TempFolder dir;
  WriteFixtureFolder(dir);
  // Each line reads "locale (language)". Without a locale the language takes its place, giving
  // "plain (plain)".
  ScanLanguageFiles(Wx(dir.Path()), choice);
  ASSERT_EQ(choice->GetCount(), 3u);
  EXPECT_EQ(choice->GetString(0), "Deutsch (german)");
  EXPECT_EQ(choice->GetString(1), "English (english)");
  EXPECT_EQ(choice->GetString(2), "plain (plain)");
  EXPECT_EQ(choice->GetSelection(), 1);

  // An English file that is not offered must not decide the selection.
  TempFolder other;
  TempFolder::WriteFile(other / "a.xml", Valid("german", "Deutsch"));
  TempFolder::WriteFile(other / "b.xml", Valid("english", "English", 701));
  TempFolder::WriteFile(other / "c.xml", Valid("french", "Fran\xC3\xA7" "ais"));
  ScanLanguageFiles(Wx(other.Path()), choice);
  ASSERT_EQ(choice->GetCount(), 2u);
  EXPECT_EQ(choice->GetString(1), Wx("Fran\xC3\xA7" "ais (french)"));
  EXPECT_EQ(choice->GetSelection(), 0);

  ScanLanguageFiles(Wx(other / "missing"), choice);
  EXPECT_EQ(choice->GetCount(), 2u);
  // An existing folder without language files empties both list and control, whereas the missing
  // folder above changed neither.
  TempFolder empty;
  ScanLanguageFiles(Wx(empty.Path()), choice);
  EXPECT_EQ(choice->GetCount(), 0u);
  EXPECT_TRUE(GetLanguageFilePath(0).empty());
  // Destroying the frame also deletes the choice, which is its child.
  frame->Destroy();
}
