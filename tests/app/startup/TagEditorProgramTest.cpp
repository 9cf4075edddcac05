// The add-files dialog and the tag editor in the started program: the `add`
// button's dialog puts a song into the playlist, and a title typed into the
// editor opened by `list_tag_edit` shows in the playlist row and in the file.
// A song shown in the Folders view (a row built from its file name) keeps
// every tag the user did not edit; long texts are stored whole; working
// copies a stopped save left behind go when the folder is shown.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <sys/time.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/StartedProgramFixture.h"
#include "app/core/SkinControlAccess.h"
#include "app/handlers/LibraryHandlers.h"
#include "app/startup/HalvorsmereApp.h"
#include "dialogs/AddFilesDialog.h"
#include "dialogs/DialogModal.h"
#include "dialogs/TagEditorDialog.h"
#include "library/CQVBrowser.h"
#include "library/CQVPlaylist.h"
#include "library/MediaFixtures.h"
#include "library/PlaylistCoreHooks.h"
#include "library/SongTagInfo.h"
#include "library/SongTagSaving.h"
#include "library/TQVListElement.h"
#include "skin/controls/CQVButton.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/windows/QVCustomControl.h"

namespace {

using namespace std::chrono_literals;

class TagEditorProgramTest : public hmtest::StartedProgramFixture {
 protected:
  void TearDown() override {
    SetLibraryDialogChooser(nullptr);
    StartedProgramFixture::TearDown();
  }
};

std::string g_song;
int g_addDialogs = 0;
int g_tagDialogs = 0;

int ChooseTheSong(const TLibraryDialogRequest& request, wxArrayString* paths) {
  if (request.kind != LibraryDialogKind::kOpenFiles) return 0;
  paths->Add(wxString::FromUTF8(g_song));
  return 1;
}

// Acts as the user in front of each dialog: "Add files" in the add-files
// dialog, a new title and Update in the tag editor.
int ActAsUser(wxDialog& dialog) {
  if (wxWindow* addFiles = dialog.FindWindow(kAddFilesButtonId)) {
    ++g_addDialogs;
    wxCommandEvent click(wxEVT_BUTTON, kAddFilesButtonId);
    click.SetEventObject(addFiles);
    addFiles->GetEventHandler()->ProcessEvent(click);
    return wxID_OK;
  }
  auto* title = wxDynamicCast(dialog.FindWindow(kTagTitleId), wxTextCtrl);
  if (!title) return wxID_CANCEL;
  ++g_tagDialogs;
  EXPECT_EQ(title->GetValue(), "Before");
  title->SetValue(wxString::FromUTF8("Après l'édition"));
  return wxID_OK;
}

TEST_F(TagEditorProgramTest, TitleEditedInTheEditorShowsInTheListAndTheFile) {
  g_song = hmtest::WriteSilentMp3(FMusic / "Upper Case.MP3");
  {
    TagLib::MPEG::File file(g_song.c_str());
    ASSERT_TRUE(file.isValid());
    file.tag()->setTitle("Before");
    file.tag()->setArtist("Someone");
    ASSERT_TRUE(file.save());
  }
  g_addDialogs = g_tagDialogs = 0;
  SetLibraryDialogChooser(&ChooseTheSong);
  SetDialogModalRunner(&ActAsUser);
  ASSERT_NE(StartApplication(), nullptr);
  EXPECT_EQ(g_addDialogs, 0) << "the start-up greeting is switched off";

  auto* playlist = FindSkinControlAs<CQVPlaylist>("playlist", -1);
  auto* add = FindSkinControlAs<CQVButton>("add", -1);
  auto* edit = FindSkinControlAs<CQVButton>("list_tag_edit", -1);
  ASSERT_NE(playlist, nullptr);
  ASSERT_NE(add, nullptr);
  ASSERT_NE(edit, nullptr);
  // The playlist's context menu opens the same two dialogs.
  EXPECT_EQ(GetPlaylistCoreHooks().runAddFilesDialog, &RunAddFilesDialog);
  EXPECT_EQ(GetPlaylistCoreHooks().runTagEditorDialog, &RunTagEditorDialog);

  PressAndRelease(add);
  EXPECT_EQ(g_addDialogs, 1);
  ASSERT_TRUE(RunUntil([&] { return playlist->GetElementCount() == 1; }, 10s));
  wxString shown;
  ASSERT_TRUE(RunUntil(
      [&] {
        playlist->GetElementText(0, kColumnTitle, shown);
        return shown == "Before";
      },
      10s));

  playlist->SetMainCursor(0);
  PressAndRelease(edit);
  EXPECT_EQ(g_tagDialogs, 1);
  playlist->GetElementText(0, kColumnTitle, shown);
  EXPECT_EQ(shown, wxString::FromUTF8("Après l'édition"));
  TagLib::MPEG::File file(g_song.c_str());
  ASSERT_TRUE(file.isValid() && file.tag());
  EXPECT_EQ(file.tag()->title().to8Bit(true), "Après l'édition");
  EXPECT_EQ(file.tag()->artist().to8Bit(true), "Someone");
}

// What the user does in the next tag editor: types into fields, presses Update.
std::function<void(wxDialog&)> g_typing;

int TypeAndUpdate(wxDialog& dialog) {
  if (!dialog.FindWindow(kTagYearId)) return wxID_CANCEL;
  ++g_tagDialogs;
  if (g_typing) g_typing(dialog);
  return wxID_OK;
}

void Type(wxDialog& dialog, int id, const wxString& text) {
  auto* field = wxDynamicCast(dialog.FindWindow(id), wxTextCtrl);
  ASSERT_NE(field, nullptr) << id;
  field->SetValue(text);
}

TEST_F(TagEditorProgramTest, FoldersViewEditsKeepTheTagsTheRowNeverRead) {
  const std::string desktop = FHome / "Desktop";
  const std::string v2 = hmtest::WriteTaggedSong(desktop + "/First Song.mp3", hmtest::kId3v2Only);
  const std::string v1 = hmtest::WriteTaggedSong(desktop + "/Second Song.mp3", hmtest::kId3v1Only);
  const std::string leftBehind = desktop + "/.First Song.mp3.tagedit-Ab12Cd.mp3";
  hmtest::TempFolder::WriteFile(leftBehind, "half a copy");
  const long old = static_cast<long>(std::time(nullptr)) - kStaleTagEditCopySeconds - 60;
  const timeval times[2] = {{old, 0}, {old, 0}};
  ASSERT_EQ(utimes(leftBehind.c_str(), times), 0);
  g_tagDialogs = 0;
  SetDialogModalRunner(&TypeAndUpdate);
  ASSERT_NE(StartApplication(), nullptr);
  auto* browser = FindSkinControlAs<CQVBrowser>("browser", -1);
  auto* playlist = FindSkinControlAs<CQVPlaylist>("playlist", -1);
  auto* edit = FindSkinControlAs<CQVButton>("list_tag_edit", -1);
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(playlist, nullptr);
  ASSERT_NE(edit, nullptr);

  // A click on the Desktop folder in the browser shows its songs.
  browser->RefreshRows();
  int row = -1;
  for (int r = 0; r < browser->FRowCount; ++r)
    if (browser->RowEntry(r).FRow.FCaption == GetLanguageTextByName("txt_desktop")) row = r;
  ASSERT_GE(row, 0);
  const int y = row * (browser->FLineHeight + browser->FLineSpacing) + browser->FRowsTop + browser->FLineHeight / 2;
  browser->HandleInput({0, 0, 20, y, 1, -1, 0, -1, -1, -1, 32, -1});
  browser->HandleInput({1, 0, 20, y, 1, -1, 0, -1, -1, -1, 32, -1});
  ASSERT_TRUE(RunUntil([&] { return playlist->GetElementCount() == 2; }, 10s));
  EXPECT_FALSE(std::filesystem::exists(leftBehind)) << "the copy a stopped save left stays";

  for (const std::string& song : {v2, v1}) {
    SCOPED_TRACE(song);
    std::vector<std::string> expected = hmtest::StoredTagTexts(song);
    int index = -1;
    for (int i = 0; i < playlist->GetElementCount(); ++i) {
      wxString path;
      playlist->GetElementText(i, kColumnFileName, path);
      if (path.utf8_string() == song) index = i;
    }
    ASSERT_GE(index, 0);
    wxString artist;
    playlist->GetElementText(index, kColumnArtist, artist);
    EXPECT_EQ(artist, "") << "the Folders view reads no tags";
    playlist->SetMainCursor(index);
    g_typing = [](wxDialog& dialog) { Type(dialog, kTagYearId, "2001"); };
    PressAndRelease(edit);
    expected.back() = "2001";
    EXPECT_EQ(hmtest::StoredTagTexts(song), expected);
  }

  // A comment far longer than the field shows is stored whole.
  wxString comment;  // words, as a user writes them
  while (comment.length() < 10000) comment += wxString::FromUTF8("\u0416\u0436\u0418\u0438\u041a words, ");
  comment.Truncate(10000);
  g_typing = [&comment](wxDialog& dialog) { Type(dialog, kTagCommentId, comment); };
  PressAndRelease(edit);
  EXPECT_EQ(g_tagDialogs, 3);
  wxString edited;
  playlist->GetElementText(playlist->GetMainCursor(), kColumnFileName, edited);
  SongTagInfo tags;
  ASSERT_EQ(tags.Open(edited, 1, 0), 1);
  wxString stored;
  tags.GetField(kColumnComment, stored);
  EXPECT_EQ(stored.length(), 10000u);
  EXPECT_TRUE(stored == comment);
  g_typing = nullptr;
}

}  // namespace
