// Every dialog of the started program, opened as the user opens it, shows
// its texts whole: no label, button, field or list entry is cut by the
// control that holds it (each text measured in its control's font).
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/notebook.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/StartedProgramFixture.h"
#include "app/core/SkinControlAccess.h"
#include "app/handlers/LibraryHandlers.h"
#include "app/startup/HalvorsmereApp.h"
#include "common/QVPreferencesDialog.h"
#include "dialogs/AddFilesDialog.h"
#include "dialogs/BpmDialog.h"
#include "dialogs/CCatchEventsDialog.h"
#include "dialogs/DialogModal.h"
#include "dialogs/KaraokeSingersListFrame.h"
#include "dialogs/PreferencePages.h"
#include "dialogs/PreferencesSetup.h"
#include "dialogs/TagEditorDialog.h"
#include "library/CQVPlaylist.h"
#include "library/MediaFixtures.h"
#include "skin/controls/CQVButton.h"
#include "skin/windows/QVCustomControl.h"
#include "support/ClippedTexts.h"

namespace {

using namespace std::chrono_literals;

std::string g_song;
std::vector<std::string> g_seen;  // the dialogs met, by title
std::vector<std::string> g_clipped;

int ChooseTheSong(const TLibraryDialogRequest& request, wxArrayString* paths) {
  if (request.kind != LibraryDialogKind::kOpenFiles) return 0;
  paths->Add(wxString::FromUTF8(g_song));
  return 1;
}

void Inspect(wxWindow* window, const std::string& name) {
  g_seen.push_back(name);
  for (const std::string& cut : hmtest::FindClippedTexts(window)) g_clipped.push_back(name + ": " + cut);
}

class DialogTextsProgramTest : public hmtest::StartedProgramFixture {
 protected:
  void TearDown() override {
    SetLibraryDialogChooser(nullptr);
    StartedProgramFixture::TearDown();
  }
  // The modal dialogs: measured as the user would first see them; the
  // add-files dialog then adds the song, the others are cancelled.
  static int InspectModal(wxDialog& dialog) {
    dialog.Show();
    ProcessEvents();
    Inspect(&dialog, dialog.GetTitle().utf8_string());
    dialog.Hide();
    if (wxWindow* addFiles = dialog.FindWindow(kAddFilesButtonId)) {
      wxCommandEvent click(wxEVT_BUTTON, kAddFilesButtonId);
      click.SetEventObject(addFiles);
      addFiles->GetEventHandler()->ProcessEvent(click);
      return wxID_OK;
    }
    return wxID_CANCEL;
  }
  void Press(const char* action, int deck) {
    auto* control = FindSkinControl(action, deck);
    ASSERT_NE(control, nullptr) << action;
    PressAndRelease(control);
  }
};

TEST_F(DialogTextsProgramTest, EveryDialogShowsItsTextsWhole) {
  g_song = hmtest::WriteSilentMp3(FMusic / "Song.mp3");
  hmtest::AddId3v2Frames(g_song, {}, "12m");  // a key the editor's list shows
  g_seen.clear();
  g_clipped.clear();
  SetLibraryDialogChooser(&ChooseTheSong);
  SetDialogModalRunner(&InspectModal);
  ASSERT_NE(StartApplication(), nullptr);
  auto* playlist = FindSkinControlAs<CQVPlaylist>("playlist", -1);
  ASSERT_NE(playlist, nullptr);

  Press("add", -1);
  ASSERT_TRUE(RunUntil([&] { return playlist->GetElementCount() == 1; }, 30s));
  playlist->SetMainCursor(0);
  Press("list_tag_edit", -1);

  Press("deck_edit_bpm", 0);
  ASSERT_TRUE(RunUntil([] { return IsBpmDialogOpen() == 1; }, 10s));
  Inspect(g_bpmDialog, "tempo");
  CloseBpmDialog();

  Press("cfg", -1);
  ASSERT_NE(g_preferencesDialog, nullptr);
  auto* pages = wxDynamicCast(g_preferencesDialog->FindWindow(kPrefNotebookId), wxNotebook);
  ASSERT_NE(pages, nullptr);
  for (size_t page = 0; page < pages->GetPageCount(); ++page) {
    pages->SetSelection(page);
    ProcessEvents();
    Inspect(pages->GetPage(page), "preferences " + pages->GetPageText(page).utf8_string());
  }
  g_preferencesDialog->Close();

  Press("karaoke_singers", -1);
  ASSERT_NE(GetKaraokeSingersListFrame(), nullptr);
  ProcessEvents();
  Inspect(GetKaraokeSingersListFrame(), "karaoke singers");
  GetKaraokeSingersListFrame()->Close();

  EXPECT_EQ(g_seen.size(), 7u) << "a dialog did not open";
  EXPECT_TRUE(g_clipped.empty()) << ::testing::PrintToString(g_clipped);
}

}  // namespace
