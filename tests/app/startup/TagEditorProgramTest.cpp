// The add-files dialog and the tag editor in the started program: the `add`
// button's dialog puts a song into the playlist, and a title typed into the
// editor opened by `list_tag_edit` shows in the playlist row and in the file.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <chrono>
#include <string>

#include "app/StartedProgramFixture.h"
#include "app/core/SkinControlAccess.h"
#include "app/handlers/LibraryHandlers.h"
#include "app/startup/HalvorsmereApp.h"
#include "dialogs/AddFilesDialog.h"
#include "dialogs/DialogModal.h"
#include "dialogs/TagEditorDialog.h"
#include "library/CQVPlaylist.h"
#include "library/MediaFixtures.h"
#include "library/PlaylistCoreHooks.h"
#include "library/TQVListElement.h"
#include "skin/controls/CQVButton.h"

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

}  // namespace
