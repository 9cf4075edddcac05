// The add-files dialog and the tag editor, run through their modal runner so
// each test fills the controls and answers without a modal loop.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/KeyIndex.h"
#include "common/LanguageTexts.h"
#include "common/SongDatabase.h"
#include "dialogs/AddFilesDialog.h"
#include "dialogs/DialogModal.h"
#include "dialogs/TagEditorDialog.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/windows/MainWindowLookup.h"
#include "support/AnsweringDialogGateway.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

namespace {

// Global because the main window lookup is a lambda without captures.
wxFrame* g_frame = nullptr;
// Plays the user: fills or clicks the controls and returns the id the dialog is to end with.
std::function<int(wxDialog&)> g_answer;
// Counts the dialogs run, which shows when one was refused before it opened.
int g_runs = 0;

// Takes the place of the modal loop; its return value is the dialog's result. With no answer set,
// the dialog is cancelled.
int AnswerDialog(wxDialog& dialog) {
  ++g_runs;
  return g_answer ? g_answer(dialog) : wxID_CANCEL;
}

// A failed ASSERT leaves only this helper, so the test itself goes on with the field unfilled.
void Type(wxDialog& dialog, int id, const wxString& text) {
  auto* field = wxDynamicCast(dialog.FindWindow(id), wxTextCtrl);
  ASSERT_NE(field, nullptr) << id;
  field->SetValue(text);
}

class DialogsWithRunner : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    WxAppTest::SetUp();
    InstallSkinLanguageVocabulary();
    // Tests compare labels and messages with language texts, so these have to be loaded before a
    // dialog is built.
    ASSERT_EQ(LoadLanguageFile(HM_SOURCE_DIR "/languages/english.xml"), 1);
    g_frame = new wxFrame(nullptr, wxID_ANY, "main");
    SetMainWindowLookup([]() -> wxWindow* { return g_frame; });
    SetDialogModalRunner(&AnswerDialog);
    g_runs = 0;
    g_answer = nullptr;
  }
  void TearDown() override {
    SetDialogModalRunner(nullptr);
    SetMainWindowLookup(nullptr);
    SetAddFilesServices(nullptr);
    SetTagEditorServices(nullptr);
    // One test switches the startup greeting off; without this the setting would carry over to
    // later tests.
    SetStartupGreetingEnabled(-1);
    // Destroy only queues a top-level window for deletion, so events are processed once more to
    // let it go before the base class tears down.
    g_frame->Destroy();
    ProcessEvents();
    WxAppTest::TearDown();
  }
};

// ---- tag editor ----

TTagEditorRow g_row;
// The services are plain functions, so what they return and what they were given is kept in
// globals: g_hasRow and g_saveResult steer them, g_written, g_saved and g_savedChanges record the
// calls.
int g_hasRow = 1;
std::vector<TTagEditorRow> g_written;
std::vector<TTagEditorRow> g_saved;
std::vector<unsigned> g_savedChanges;
int g_saveResult = 1;

// Hands out the fixed index 3, which WriteRow expects back: the edit must go to the row it was
// read from.
int ReadRow(int* index, TTagEditorRow* row) {
  *index = 3;
  *row = g_row;
  return g_hasRow;
}
void WriteRow(int index, const TTagEditorRow& row) {
  EXPECT_EQ(index, 3);
  g_written.push_back(row);
}
// Records the call even when g_saveResult is 0, so a refused write can be told from one that was
// not tried.
int SaveTags(const TTagEditorRow& row, unsigned changed) {
  g_saved.push_back(row);
  g_savedChanges.push_back(changed);
  return g_saveResult;
}

// Starts each test with an empty song database and the same row, whose path the test fills in
// itself.
class TagEditor : public DialogsWithRunner {
 protected:
  void SetUp() override {
    DialogsWithRunner::SetUp();
    LoadSongDatabase(wxString(FFolder / "db.zrx"));  // missing: an empty database
    ClearSongDatabase();
    TTagEditorServices services;
    services.readCursorRow = &ReadRow;
    services.writeRow = &WriteRow;
    services.saveMp3Tags = &SaveTags;
    SetTagEditorServices(&services);
    g_written.clear();
    g_saved.clear();
    g_hasRow = 1;
    g_saveResult = 1;
    g_row = TTagEditorRow{};
    g_row.title = "Old Title";
    g_row.artist = "Artist";
    g_row.key = "11/a";  // found without regard to case
    g_row.year = "1999";
  }
  hmtest::TempFolder FFolder;
};

TEST_F(TagEditor, OpensWithTheRowsTextsAndItsKeySelected) {
  g_row.path = wxString(FFolder / "song.mp3");
  g_answer = [](wxDialog& dialog) {
    EXPECT_EQ(wxDynamicCast(dialog.FindWindow(kTagPathId), wxTextCtrl)->GetValue(), g_row.path);
    EXPECT_EQ(wxDynamicCast(dialog.FindWindow(kTagTitleId), wxTextCtrl)->GetValue(), "Old Title");
    // Entry 0 of the key list is "-", and the row's "11/a" is found at 1.
    EXPECT_EQ(wxDynamicCast(dialog.FindWindow(kTagKeyId), wxComboBox)->GetSelection(), 1);
    EXPECT_EQ(dialog.FindWindow(wxID_OK)->GetLabel(), GetLanguageTextByName("txt_update"));
    EXPECT_EQ(dialog.GetTitle(), GetLanguageTextByName("txt_taginfo"));
    return wxID_CANCEL;
  };
  RunTagEditorDialog(-1, 0, -1);
  EXPECT_EQ(g_runs, 1);

  g_hasRow = 0;  // no row under the cursor: no dialog
  RunTagEditorDialog(-1, 0, -1);
  EXPECT_EQ(g_runs, 1);
}

// An update has three destinations, the playlist row, the song database and the tags in the file,
// and each has its own conditions.
TEST_F(TagEditor, UpdateGoesToTheRowTheDatabaseAndTheFileByKind) {
  // In the expectations, saved means the tag writer was called, written that the row was updated,
  // and message that an error was shown. The FLAC file skips the writer yet updates the row and
  // shows the message; a refused write calls the writer, keeps the old row and shows it too. The
  // year "12a" is dropped and the row keeps 1999, while "-5" is taken.
  const struct {
    const char* what;
    const char* file;      // created in the folder unless missing is set
    bool missing;
    int answer;
    const char* title;     // typed title
    const char* year;      // typed year
    int key;               // key list selection, -1: unchanged
    int saveResult;
    // expected
    bool saved, written, message;
    const char* rowYear;
  } cases[] = {
      {"cancel", "a.mp3", false, wxID_CANCEL, "New", "1999", -1, 1, false, false, false, "1999"},
      {"nothing changed", "b.mp3", false, wxID_OK, "Old Title", "1999", -1, 1, false, false, false, "1999"},
      {"key only", "c.mp3", false, wxID_OK, "Old Title", "1999", 4, 1, true, true, false, "1999"},
      {"upper-case extension", "D.MP3", false, wxID_OK, "New", "1999", -1, 1, true, true, false, "1999"},
      {"not an MP3", "e.flac", false, wxID_OK, "New", "1999", -1, 1, false, true, true, "1999"},
      {"write refused", "f.mp3", false, wxID_OK, "New", "1999", -1, 0, true, false, true, "1999"},
      {"missing file", "g.mp3", true, wxID_OK, "New", "1999", -1, 1, false, false, true, "1999"},
      {"year not a number", "h.mp3", false, wxID_OK, "New", "12a", -1, 1, true, true, false, "1999"},
      {"negative year", "i.mp3", false, wxID_OK, "Old Title", "-5", -1, 1, true, true, false, "-5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_row.path = wxString(FFolder / c.file);
    // The content does not matter, as the tag writer is replaced; the file only has to exist.
    if (!c.missing) hmtest::TempFolder::WriteFile(FFolder / c.file, "x");
    g_written.clear();
    g_saved.clear();
    g_savedChanges.clear();
    g_saveResult = c.saveResult;
    // Emptied for each case, so a record found further down comes from this case alone.
    ClearSongDatabase();
    hmtest::AnsweringDialogGateway gateway;
    g_answer = [&c](wxDialog& dialog) {
      Type(dialog, kTagTitleId, c.title);
      Type(dialog, kTagYearId, c.year);
      if (c.key >= 0) wxDynamicCast(dialog.FindWindow(kTagKeyId), wxComboBox)->SetSelection(c.key);
      return c.answer;
    };
    RunTagEditorDialog(-1, 0, -1);

    EXPECT_EQ(g_saved.size(), c.saved ? 1u : 0u);
    ASSERT_EQ(g_written.size(), c.written ? 1u : 0u);
    if (c.written) {
      EXPECT_EQ(g_written[0].title, c.title);
      EXPECT_EQ(g_written[0].year, c.rowYear);
      // With the key list untouched, the row keeps its own spelling "11/a" and does not take over
      // the one in the list.
      EXPECT_EQ(g_written[0].key, c.key >= 0 ? wxString(TagKeyEntries[c.key]) : g_row.key);
    }
    if (!g_saved.empty()) {
      EXPECT_EQ(g_saved[0].title, c.title);
      // The file is given only what was changed, so a text the row never
      // read is never written over the file's own.
      const unsigned changed = (wxString(c.title) != "Old Title" ? kTagEditTitle : 0) |
                               (wxString(c.year) != "1999" && IsTagNumberText(c.year) ? kTagEditYear : 0) |
                               (c.key >= 0 ? kTagEditKey : 0);
      EXPECT_EQ(g_savedChanges[0], changed);
    }
    ASSERT_EQ(gateway.FCalls.size(), c.message ? 1u : 0u);
    if (c.message) {
      // Only the beginning is compared, so the message may go on after this text.
      EXPECT_TRUE(gateway.FCalls[0].message.StartsWith(GetLanguageTextByName("txt_tag_saving_error")));
    }
    // The key reaches the database whenever the file exists and something changed.
    TQVSongRecord record;
    // The record is looked up by the bare file name, without the folder.
    const bool stored = GetSongRecord(wxString(c.file), record) == 1;
    const bool changed = c.answer == wxID_OK && (wxString(c.title) != "Old Title" || c.key >= 0 ||
                                                 wxString(c.year) != "1999");
    // This holds for the FLAC file and the refused write too: the database does not depend on the
    // tags reaching the file. A cancelled dialog stores nothing, even with a new title typed.
    EXPECT_EQ(stored, changed && !c.missing);
    if (stored) {
      // An unchanged key is stored as well, here as the index of "11/A", although the row spells
      // it in lower case.
      EXPECT_EQ(record.FPitchKey, KeyIndexFromName(c.key >= 0 ? TagKeyEntries[c.key] : "11/A"));
    }
  }
}

TEST(TagEditorTexts, NumbersAndKeyLookup) {
  // An empty text passes, so a number can be cleared. A sign needs a digit after it, and blanks
  // are refused on either side.
  for (const char* yes : {"", "7", "-5", "+12", "0012"}) EXPECT_TRUE(IsTagNumberText(yes)) << yes;
  for (const char* no : {"12a", "-", "+", " 7", "7 ", "1.5"}) EXPECT_FALSE(IsTagNumberText(no)) << no;
  EXPECT_EQ(FindTagKeyEntry("01M/ABM"), 24);
  EXPECT_EQ(FindTagKeyEntry("-"), 0);
  // A text that is no entry of the list gives -1, which differs from 0, the place of "-".
  EXPECT_EQ(FindTagKeyEntry("Am"), -1);
}

// ---- add-files dialog ----

std::vector<std::string> g_actions;

// Replaces the actions behind the buttons with recorders. g_actions keeps them in the order of the
// calls together with their arguments, so comparing the list checks all of these at once.
class AddFiles : public DialogsWithRunner {
 protected:
  void SetUp() override {
    DialogsWithRunner::SetUp();
    g_actions.clear();
    TAddFilesServices services;
    services.addFiles = [] { g_actions.push_back("files"); };
    services.addFolder = [](int v, int u, int d) { g_actions.push_back("folder " + Args(v, u, d)); };
    services.loadList = [](int v, int u, int d) { g_actions.push_back("list " + Args(v, u, d)); };
    services.stopSearch = [](int v, int u, int d) { g_actions.push_back("stop " + Args(v, u, d)); };
    services.importITunes = [] { g_actions.push_back("itunes"); };
    services.hasPlaylist = [] { return 1; };
    // FSearching is static because the services take lambdas without captures, which cannot reach
    // the fixture object.
    services.isSearchActive = [] { return FSearching; };
    services.enablePlaylistRedraw = [](int on) { g_actions.push_back(on ? "redraw on" : "redraw off"); };
    SetAddFilesServices(&services);
    FSearching = 0;
  }
  static std::string Args(int v, int u, int d) {
    return std::to_string(v) + "," + std::to_string(u) + "," + std::to_string(d);
  }
  // Hands a click straight to the button. Command events travel up to the parent, so a handler
  // bound on the dialog gets it as well.
  static void Click(wxDialog& dialog, int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog.FindWindow(id));
    dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(click);
  }
  static int FSearching;
};
int AddFiles::FSearching = 0;

TEST_F(AddFiles, GreetingDependsOnWhereItOpensAndTheStartupOfferCanBeSwitchedOff) {
  wxString greeting;
  g_answer = [&greeting](wxDialog& dialog) {
    greeting = dialog.FindWindow(kAddGreetingId)->GetLabel();
    greeting.Replace("\n", " ");  // it wraps over as many lines as it needs
    EXPECT_EQ(dialog.GetDefaultItem(), dialog.FindWindow(kAddFolderButtonId));  // Enter adds a folder
    EXPECT_EQ(dialog.FindWindow(kImportITunesButtonId)->GetLabel(), GetLanguageTextByName("txt_import_itunes"));
    return wxID_CANCEL;  // the close box: nothing is added
  };
  const wxString third = GetLanguageTextByName("txt_add_dialog_msg3");
  // If this text were missing, the comparisons below would pass without showing that it is
  // appended.
  ASSERT_FALSE(third.empty());
  RunAddFilesDialog(0, kAddFilesStartupUserData, -1);
  EXPECT_EQ(greeting, GetLanguageTextByName("txt_add_dialog_msg1") + third);
  RunAddFilesDialog(0, 0, -1);
  EXPECT_EQ(greeting, GetLanguageTextByName("txt_add_dialog_msg2") + third);
  EXPECT_EQ(g_runs, 2);

  // Switched off, only the startup offer stays away: the count remains 2, then the opening with 0
  // raises it to 3.
  SetStartupGreetingEnabled(0);
  RunAddFilesDialog(0, kAddFilesStartupUserData, -1);
  EXPECT_EQ(g_runs, 2);
  RunAddFilesDialog(0, 0, -1);  // the `add` button still opens it
  EXPECT_EQ(g_runs, 3);
  // Three dialogs were closed without a choice, and none of them started an action.
  EXPECT_TRUE(g_actions.empty());
}

TEST_F(AddFiles, EachButtonRunsItsActionAndASearchIsClearedFirst) {
  // The import has to be enclosed by switching the playlist redraw off and on again, in that
  // order. The list is loaded with 100 as first argument, where adding a folder passes 0.
  const struct {
    int button;
    std::vector<std::string> actions;
  } cases[] = {
      {kAddFilesButtonId, {"files"}},
      {kAddFolderButtonId, {"folder 0,0,-1"}},
      {kLoadListButtonId, {"list 100,0,-1"}},
      {kImportITunesButtonId, {"redraw off", "itunes", "redraw on"}},
  };
  for (const auto& c : cases) {
    g_actions.clear();
    g_answer = [&c](wxDialog& dialog) {
      Click(dialog, c.button);
      // No modal loop runs that a click could end, so the result is returned here.
      return wxID_OK;
    };
    RunAddFilesDialog(0, 0, -1);
    EXPECT_EQ(g_actions, c.actions) << c.button;
  }
  g_actions.clear();
  FSearching = 1;
  // Without an answer the dialog can only be cancelled, so the recorded stop does not come from a
  // button. The 2 given to RunAddFilesDialog arrives as its last argument.
  g_answer = nullptr;
  RunAddFilesDialog(0, 0, 2);
  EXPECT_EQ(g_actions, std::vector<std::string>{"stop -1,-1,2"});
}

}  // namespace
