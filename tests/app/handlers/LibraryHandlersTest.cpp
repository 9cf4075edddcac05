// The library handlers on the real playlist view, browser and list model:
// search focus keys, media filters over every browser list, pre-listen,
// clearing the second view, saving a list under the chosen name, file drops
// and the remote helpers' refusals.
#include <gtest/gtest.h>
#include <wx/file.h>

#include <string>
#include <vector>

#include "app/AppHandlerFixture.h"
#include "app/core/AppGlobals.h"
#include "app/handlers/ControlWiringRows.h"
#include "app/handlers/LibraryHandlers.h"
#include "app/core/SkinControlAccess.h"
#include "audio/players/CQVPreviewPlayer.h"
#include "common/LanguageTexts.h"
#include "library/CQVAbstractList.h"
#include "library/CQVBrowser.h"
#include "library/CQVPlaylist.h"
#include "library/LibraryControls.h"
#include "library/PlaylistCoreHooks.h"
#include "library/TQVListElement.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVEditText.h"
#include "skin/controls/CQVSlider.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/loading/QVMainWindow.h"
#include "support/AnsweringDialogGateway.h"
#include "support/FfmpegTool.h"

namespace {

// The title is what follows the last slash: "/m/a.mp3" gives "a.mp3". Tests that only count,
// filter or save rows use made-up paths; those that play or load a song take theirs from
// WriteSong.
TQVListElement Row(const wxString& path, int mediaType) {
  TQVListElement element;
  element.SetText(kColumnFileName, path);
  element.SetText(kColumnTitle, path.AfterLast('/'));
  element.FMediaType = mediaType;
  return element;
}

// Every handler test runs with the library's real controls in the window and
// both wiring passes done.
class LibraryHandlersTest : public hmtest::AppHandlerFixture {
 protected:
  void SetUp() override {
    // The library's controls build their menus from the language texts.
    InstallSkinLanguageVocabulary();
    ASSERT_EQ(LoadLanguageFile(HM_SOURCE_DIR "/languages/english.xml"), 1);
    // The control types must be known before the base fixture sets up the window, or the two
    // lookups of the playlists below would find nothing.
    RegisterLibraryControls();
    AppHandlerFixture::SetUp();
    WireLibraryRows(kWiringFirstPass);
    // The second pass completes wiring that has to wait for the lists, so it must follow the
    // first.
    WireLibraryRows(kWiringAfterLists);
    FView = FindSkinControlAs<CQVPlaylist>("playlist", -1);
    FSecond = FindSkinControlAs<CQVPlaylist>("lh_playlist", -1);
    ASSERT_NE(FView, nullptr);
    ASSERT_NE(FSecond, nullptr);
    // Each view shows a list that belongs to the fixture, so a test can fill or count rows
    // directly and see what a handler did to them.
    FView->SetList(&FList, 1);
    FSecond->SetList(&FSecondList, 1);
  }
  void TearDown() override {
    SetLibraryDialogChooser(nullptr);
    SetPlaylistCoreHooks(nullptr);
    // Only the pre-listen test creates a player; for the others this deletes a null pointer, which
    // does nothing.
    delete g_previewPlayer;
    g_previewPlayer = nullptr;
    // The lists are members and die after TearDown, so the views let go of them while both still
    // exist.
    FView->SetList(nullptr, 1);
    FSecond->SetList(nullptr, 1);
    AppHandlerFixture::TearDown();
  }

  // A short stereo WAV file in the data folder.
  wxString WriteSong(const std::string& name) {
    const std::string path = FData / name;
    // One second at 44,100 Hz gives 44,100 frames. The check is not a fatal one because GoogleTest
    // allows those only in functions returning void.
    EXPECT_TRUE(hmtest::RunFfmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-ac", "2", "-ar", "44100", path}));
    return wxString::FromUTF8(path);
  }

  static void Press(const char* action) {
    CQVButton* button = FindSkinControlAs<CQVButton>(action, -1);
    ASSERT_NE(button, nullptr);
    QVInputEvent down{0, 0, 1, 1, 1, -1, 0, -1, -1, -1, 32, -1};
    button->HandleInput(down);
    // The release is a copy of the press with another kind, so position, button and deck are the
    // same in both events.
    QVInputEvent up = down;
    up.kind = 1;
    button->HandleInput(up);
  }

  CQVAbstractList FList;
  CQVAbstractList FSecondList;
  CQVPlaylist* FView = nullptr;
  CQVPlaylist* FSecond = nullptr;
};

TEST_F(LibraryHandlersTest, PlaylistKeysSendTheFocusToTheSearchField) {
  CQVEditText* field = FindSkinControlAs<CQVEditText>("et_search", -1);
  ASSERT_NE(field, nullptr);
  // Controls stay hidden until a skin places them: show the two involved.
  FMain->Show();
  FMain->Raise();
  field->Show();
  FView->Show();
  ProcessEvents();
  // Key 70 moves the focus with the command modifier but not alone, and 102 with shift does not;
  // key 6 needs no modifier and 32 does it with shift. The last case shows that the command
  // modifier is not enough for another key.
  const struct {
    int key, modifiers, focuses;
  } cases[] = {
      {70, kQVModCtrl | kQVModCommand, 1}, {102, kQVModCommand, 1}, {70, 0, 0},
      {102, kQVModShift, 0},               {6, 0, 1},               {32, kQVModShift, 1},
      {65, kQVModCommand, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " modifiers " << c.modifiers);
    // Every case starts from the playlist, and the assertion below confirms it, so focus left in
    // the search field by the previous case cannot pass for a success.
    FView->SetFocus();
    ProcessEvents();
    ASSERT_NE(wxWindow::FindFocus(), field->GetTextField());
    OnPlaylistKey(c.key, c.modifiers, -1);
    ProcessEvents();
    // Comparing two truth values covers both directions: the field must get the focus in some
    // cases and must not in the others.
    EXPECT_EQ(wxWindow::FindFocus() == field->GetTextField(), c.focuses != 0);
  }
}

TEST_F(LibraryHandlersTest, SearchFieldFiltersAndEscapeRestoresTheHint) {
  CQVEditText* field = FindSkinControlAs<CQVEditText>("et_search", -1);
  const wxString hint = GetLanguageText(GetTextIdByName("txt_search_song_msg"));
  // An empty hint would make the comparisons with the field's text meaningless, so the test stops
  // here if the text is missing.
  ASSERT_FALSE(hint.empty());
  EXPECT_EQ(field->GetText(), hint);
  FList.InsertElement(Row("/m/alpha.mp3", kMediaAudio), -1, "");
  FList.InsertElement(Row("/m/beta.mp3", kMediaAudio), -1, "");
  // Gaining the focus clears the hint, but only while no search is active; the second call below
  // shows the other case.
  OnSearchFocus(1, 0, -1);
  EXPECT_EQ(field->GetText(), "");
  field->SetText("beta");  // as typed: the text callback filters
  EXPECT_TRUE(FList.IsSearchActive());
  EXPECT_EQ(FList.GetCount(), 1);
  OnSearchFocus(1, 0, -1);  // a search is active: the field keeps its text
  EXPECT_EQ(field->GetText(), "beta");

  wxKeyEvent escape(wxEVT_CHAR);
  escape.m_keyCode = WXK_ESCAPE;
  // Escape ends the search and puts the hint back. The hint is text in the same field, so the
  // count of 2 also shows that it is not taken as a search word.
  OnSearchKey(escape);
  EXPECT_EQ(field->GetText(), hint);
  EXPECT_FALSE(FList.IsSearchActive());
  EXPECT_EQ(FList.GetCount(), 2);
  wxKeyEvent letter(wxEVT_CHAR);
  letter.m_keyCode = 'a';
  OnSearchKey(letter);
  // A skipped event goes on to the toolkit's own handling, without which the field would never
  // receive the letter.
  EXPECT_TRUE(letter.GetSkipped());  // typed into the field
}

TEST_F(LibraryHandlersTest, VideoFilterPressedTwiceShowsOnlyVideosThenEverything) {
  CQVBrowser* browser = GetBrowser();
  ASSERT_NE(browser, nullptr);
  int id = -1;
  const int slot = browser->NewPlaylist("other", &id);
  CQVAbstractList* other = browser->GetSlotList(slot);
  ASSERT_NE(other, nullptr);
  other->InsertElement(Row("/m/a.mp3", kMediaAudio), -1, "");
  other->InsertElement(Row("/m/v.mp4", kMediaVideo), -1, "");
  // The filter buttons work on the browser's lists, so the view is given one of those instead of
  // the fixture's own list.
  FView->SetList(other, 1);

  Press("list_filter_video");
  EXPECT_EQ(other->GetCount(), 1);
  // Count and index refer to the rows that pass the filter: the video was inserted second and is
  // now element 0.
  EXPECT_EQ(other->GetElement(0)->GetPath(), "/m/v.mp4");
  EXPECT_EQ(FindSkinControlAs<CQVButton>("list_filter_video", -1)->GetState(), 1);
  EXPECT_EQ(FindSkinControlAs<CQVButton>("list_filter_audio", -1)->GetState(), 0);

  // Audio now: the video button goes off, the lists show only audio.
  Press("list_filter_audio");
  // A new filter replaces the old one. Were the two added together, both rows would show.
  EXPECT_EQ(other->GetElement(0)->GetPath(), "/m/a.mp3");
  EXPECT_EQ(FindSkinControlAs<CQVButton>("list_filter_video", -1)->GetState(), 0);
  Press("list_filter_video");
  // The first of these presses switches from audio to video; the second finds the video button lit
  // and turns filtering off, so both rows return.
  Press("list_filter_video");
  EXPECT_EQ(other->GetCount(), 2);
  EXPECT_FALSE(other->IsCriteriaActive());
  for (const char* b : {"list_filter_audio", "list_filter_video", "list_filter_karaoke"})
    EXPECT_EQ(FindSkinControlAs<CQVButton>(b, -1)->GetState(), 0) << b;
}

TEST_F(LibraryHandlersTest, PreListenStartsAndStopsOnTheSameRow) {
  g_previewPlayer = new CQVPreviewPlayer(0, 1, 0, 0);
  const wxString song = WriteSong("song.wav");
  FList.InsertElement(Row(song, kMediaAudio), -1, "");
  FList.InsertElement(Row(WriteSong("other.wav"), kMediaAudio), -1, "");
  // The handler takes the song from the cursor row, so the cursor is set before the first press.
  FView->SetMainCursor(0);

  OnPreviewSongPress(0, -1, -1);
  EXPECT_EQ(g_previewPlayer->IsPlaying(), 1);
  EXPECT_EQ(g_previewPlayer->GetPath(), song);
  // The slider's range follows the song's length: 44,100 frames divided by 100 give 441.
  EXPECT_EQ(FindSkinControlAs<CQVSlider>("preview", -1)->GetMax(), 441);
  OnPreviewSongPress(0, -1, -1);
  EXPECT_EQ(g_previewPlayer->IsPlaying(), 0);

  // From the context menu: the row the player holds stops, another starts.
  OnPreviewSongPress(0, kPreviewFromContextMenu, -1);
  EXPECT_EQ(g_previewPlayer->IsPlaying(), 1);
  OnPreviewSongPress(0, kPreviewFromContextMenu, -1);
  EXPECT_EQ(g_previewPlayer->IsPlaying(), 0);
  OnPreviewSongPress(0, kPreviewFromContextMenu, -1);
  // The first song is playing when the cursor moves to the other row, so the next call must switch
  // songs instead of stopping.
  FView->SetMainCursor(1);
  OnPreviewSongPress(0, kPreviewFromContextMenu, -1);
  EXPECT_EQ(g_previewPlayer->IsPlaying(), 1);
  EXPECT_NE(g_previewPlayer->GetPath(), song);

  // The player's end event closes it; without a row a press closes it too.
  OnPreviewPlayerEvents(CQVPreviewPlayer::kEventEnd, -1, 0);
  EXPECT_EQ(g_previewPlayer->IsPlaying(), 0);
  // Playback is started again so that the press on the emptied list has something to stop.
  OnPreviewSongPress(0, -1, -1);
  FList.Clear();
  OnPreviewSongPress(0, -1, -1);
  EXPECT_EQ(g_previewPlayer->IsPlaying(), 0);
}

TEST_F(LibraryHandlersTest, ClearOfTheSecondViewLeavesThePlaylistAlone) {
  hmtest::AnsweringDialogGateway dialogs;
  FList.InsertElement(Row("/m/a.mp3", kMediaAudio), -1, "");
  FSecondList.InsertElement(Row("/m/b.mp3", kMediaAudio), -1, "");
  // The view carries its kind as user data; the clear handler uses the same value to tell the
  // second list from the main one.
  EXPECT_EQ(FSecond->GetUserData(), kLhPlaylistKind);

  dialogs.FConfirmAnswer = 0;
  OnClearClick(-1, kLhPlaylistKind, -1);  // as the second view's menu calls it
  EXPECT_EQ(FSecondList.GetCount(), 1);
  dialogs.FConfirmAnswer = 1;
  FSecond->RunMenuCommand(kMenuClearList);  // the second view's own menu
  EXPECT_EQ(FSecondList.GetCount(), 0);
  EXPECT_EQ(FList.GetCount(), 1);
  // The kind is accepted as the first argument as well as the second. The list is already empty,
  // so the call ends before asking and the count stays at two: one refusal and one consent.
  OnClearClick(kLhPlaylistKind, -1, -1);  // nothing left there: no question
  EXPECT_EQ(dialogs.FCalls.size(), 2u);
  OnClearClick(0, -1, -1);
  EXPECT_EQ(FList.GetCount(), 0);
}

TEST_F(LibraryHandlersTest, RemoveAsksOnlyForSelectedRows) {
  hmtest::AnsweringDialogGateway dialogs;
  for (const char* p : {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}) FList.InsertElement(Row(p, kMediaAudio), -1, "");
  FView->SetMainCursor(0);
  // With no row selected the cursor row is removed without a question, so a.mp3 goes and two rows
  // remain.
  OnRemovePress(0, -1, -1);
  EXPECT_TRUE(dialogs.FCalls.empty());
  ASSERT_EQ(FList.GetCount(), 2);
  EXPECT_EQ(FList.GetElement(0)->GetPath(), "/m/b.mp3");
  // Row 1 is now c.mp3. Being selected it needs consent: the refusal keeps both rows, and the
  // consent removes it and leaves b.mp3.
  FView->SelectElement(1, 1);
  dialogs.FConfirmAnswer = 0;
  OnRemovePress(0, -1, -1);
  EXPECT_EQ(FList.GetCount(), 2);
  dialogs.FConfirmAnswer = 1;
  OnRemovePress(0, -1, -1);
  ASSERT_EQ(FList.GetCount(), 1);
  EXPECT_EQ(FList.GetElement(0)->GetPath(), "/m/b.mp3");
  EXPECT_EQ(dialogs.FCalls.size(), 2u);
}

// What the next file dialog will return; an empty array stands for a cancelled one.
wxArrayString g_chosen;
// Replaces the file dialog for saving and loading alike. It ignores the request, and its result of
// 0 tells the handler that nothing was chosen.
int ChooseGiven(const TLibraryDialogRequest&, wxArrayString* paths) {
  *paths = g_chosen;
  return g_chosen.empty() ? 0 : 1;
}

TEST_F(LibraryHandlersTest, SaveAsKeepsTheChosenNameAndLoadReadsItBack) {
  SetLibraryDialogChooser(ChooseGiven);
  FList.InsertElement(Row("/m/A Song.mp3", kMediaAudio), -1, "");
  // The name has no suffix and has capitals: the handler must append ".zrl" and leave the case as
  // chosen.
  const wxString base = wxString::FromUTF8(FData.Path()) + "/My Set";
  g_chosen = wxArrayString(1, &base);
  OnListSaveasClick(0, -1, -1);
  EXPECT_TRUE(wxFileExists(base + ".zrl"));
  EXPECT_FALSE(wxFileExists(wxString::FromUTF8(FData.Path()) + "/my set.zrl"));
  const wxString upper = base + ".ZRL";  // the suffix test ignores case
  g_chosen = wxArrayString(1, &upper);
  OnListSaveasClick(0, -1, -1);
  EXPECT_TRUE(wxFileExists(upper));
  EXPECT_FALSE(wxFileExists(upper + ".zrl"));

  FList.Clear();
  const wxString saved = base + ".zrl";
  g_chosen = wxArrayString(1, &saved);
  OnListLoadClick(0, -1, -1);
  ASSERT_EQ(FList.GetCount(), 1);
  // The same one-row file is still the choice, so adding gives 1 + 1 = 2 rows and replacing gives
  // 1 again.
  OnListLoadClick(100, -1, -1);  // from the add-files dialog: added
  EXPECT_EQ(FList.GetCount(), 2);
  OnListLoadClick(0, -1, -1);  // from the button: replaced
  EXPECT_EQ(FList.GetCount(), 1);
  g_chosen.clear();  // cancelled
  // Cancelling must happen before the list is emptied, or the row loaded last would be lost.
  OnListLoadClick(0, -1, -1);
  EXPECT_EQ(FList.GetCount(), 1);
}

TEST_F(LibraryHandlersTest, FilesDroppedOnThePlaylistAreAdded) {
  const wxString song = WriteSong("dropped.wav");
  OnFilesDropped(wxArrayString(1, &song));
  // The files are read in the background and their rows enter the list only when the results are
  // collected. The loop tries 200 times with 5 ms between, about a second in all.
  for (int i = 0; i < 200 && FList.GetCount() == 0; ++i) {
    FList.CollectLoaderResults();
    wxMilliSleep(5);
  }
  ASSERT_EQ(FList.GetCount(), 1);
  EXPECT_EQ(FList.GetElement(0)->GetPath(), song);
}

TEST_F(LibraryHandlersTest, RemoteHelpersTakeOnlyPlayableFiles) {
  const wxString song = WriteSong("remote.wav");
  const wxString text = wxString::FromUTF8(FData / "notes.txt");
  // The temporary file object closes at the end of the statement, so the text file exists and is
  // complete when it is offered below.
  wxFile(text, wxFile::write).Write("x");
  const wxString folder = wxString::FromUTF8(FData.Path());
  for (const wxString& bad : {wxString("/no/such/file.mp3"), text, folder})
    EXPECT_EQ(PlayFileNowInDeck(bad), 0) << bad;
  // The refused files must not leave a request to play behind, since it would apply to whatever
  // the deck loads next.
  EXPECT_EQ(g_loadAndPlay[0] + g_loadAndPlay[1], 0);
  FindSkinControlAs<CQVSlider>("crossfader", -1)->SetValue(63, 0);
  EXPECT_EQ(PlayFileNowInDeck(song), 1);
  // This test creates no decks itself, so it checks the request flag instead of the playback.
  EXPECT_EQ(g_loadAndPlay[0], 1);  // 63 still counts as A's side
  // The flag is global and is cleared so that it does not reach a later test.
  g_loadAndPlay[0] = 0;
}

TEST_F(LibraryHandlersTest, RemoteAndScriptHelpersPickTheirDeckByTheCrossfader) {
  CreateDecksAndMixer(44100 * 30);
  CQVSlider* crossfader = FindSkinControlAs<CQVSlider>("crossfader", -1);
  crossfader->SetMax(127);
  // With a maximum of 127 the middle lies at 63.5, so 63 is the last value on A's side.
  crossfader->SetValue(63, 0);
  const wxString song = WriteSong("now.wav");
  ASSERT_EQ(PlayFileNowInDeck(song), 1);
  // The test drives the loader itself, one tick at a time; the limit of 64 keeps a failed load
  // from looping forever.
  for (int pass = 0; pass < 64 && !g_decks[0]->IsLoaded(); ++pass) g_decks[0]->LoaderTick();
  EXPECT_EQ(g_decks[0]->GetFilePath(), song);
  EXPECT_EQ(g_decks[0]->IsPlaying(), 1);
  EXPECT_EQ(g_decks[1]->IsLoadPending(), 0);

  // A plays and is heard; the loaded B starts while the crossfader swings.
  EXPECT_EQ(GetLeadingDeck(), g_decks[0]);
  EXPECT_EQ(GetTrailingDeck(), g_decks[1]);
  // PlayLoadedDeckNow starts a song that is already there, so B has to be loaded before the call.
  LoadAndSettle(1);
  EXPECT_EQ(PlayLoadedDeckNow(), 1);
  EXPECT_EQ(crossfader->GetValue(), 127);
  EXPECT_EQ(g_decks[1]->IsPlaying(), 1);
  EXPECT_EQ(GetLeadingDeck(), g_decks[1]);
  g_decks[1]->PlayPause(0);
  EXPECT_EQ(GetLeadingDeck(), g_decks[0]);  // B silent: A, which plays
  g_decks[0]->PlayPause(0);
  EXPECT_EQ(GetLeadingDeck(), g_decks[1]);  // nobody plays: B on its side

  // The script's load takes the playlist's cursor row and never plays it.
  FList.InsertElement(Row(song, kMediaAudio), -1, "");
  FView->SetMainCursor(0);
  // The flag is set on purpose: a load that left it standing would start the deck, as it did for
  // deck 0 above.
  g_loadAndPlay[2] = 1;
  ScriptDeckLBLoad(0, 0, 2);
  for (int pass = 0; pass < 64 && !g_decks[2]->IsLoaded(); ++pass) g_decks[2]->LoaderTick();
  EXPECT_EQ(g_decks[2]->GetFilePath(), song);
  EXPECT_EQ(g_decks[2]->IsPlaying(), 0);
}

TEST_F(LibraryHandlersTest, TheInfoWindowsCloseBoxHidesItAndTheNextClickShowsItAgain) {
  OnShowInfoWindowClick(0, 0, -1);
  ASSERT_NE(g_infoWindow, nullptr);
  wxFrame* first = g_infoWindow;
  EXPECT_TRUE(first->IsShown());
  // Without force the close can be vetoed, and false is the answer to a vetoed one: the window is
  // hidden and the pointer in g_infoWindow stays valid.
  EXPECT_FALSE(first->Close(false));  // the caption's close box
  ProcessEvents();
  EXPECT_FALSE(first->IsShown());
  OnShowInfoWindowClick(0, 0, -1);
  EXPECT_EQ(g_infoWindow, first);
  EXPECT_TRUE(first->IsShown());
  // Destroy only schedules a frame for deletion, so the events are processed once more to let it
  // happen, after the global has been cleared.
  first->Destroy();
  g_infoWindow = nullptr;
  ProcessEvents();
}

}  // namespace
