/*
 * Wires the library's controls to their handlers and carries out what those handlers are asked:
 * list editing, search, media-type filters, pre-listening, the info window and loading songs into
 * decks. WireLibraryRows runs once per wiring pass, and after that the callbacks drive everything.
 * Controls are looked up by action name at the moment of use, so a skin may leave some out and the
 * handlers skip them. Search, preview and clearing share state: OnSearchStopPress is the common
 * way out of a search, and g_previewPlayer holds the one song being previewed. Drops, scripts and
 * remote commands end in LoadFileIntoDeck.
 */
#include "app/handlers/LibraryHandlers.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include "app/core/AppFolders.h"
#include "app/core/AppGlobals.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/core/AppSettings.h"
#include "app/handlers/AutoMix.h"
#include "app/handlers/ControlWiringRows.h"
#include "app/handlers/DeckLoading.h"
#include "app/handlers/DeckTransportHandlers.h"
#include "app/handlers/MixerHandlers.h"
#include "app/core/SkinControlAccess.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/players/CQVPreviewPlayer.h"
#include "audio/deck/SoundSource.h"
#include "common/DebugLog.h"
#include "common/LanguageTexts.h"
#include "common/QVFileSystem.h"
#include "common/QVPreferences.h"
#include "library/CQVAbstractList.h"
#include "library/CQVBrowser.h"
#include "library/CQVDropTarget.h"
#include "library/CQVPlaylist.h"
#include "library/PlaylistCoreHooks.h"
#include "library/TQVListElement.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVEditText.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/windows/QVCustomControl.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/SkinCoreHooks.h"
#include "skin/windows/StandardDialogs.h"

// While nonzero, ScriptDeckLBLoad opens the selected browser node instead of loading the
// playlist's cursor row.
int g_browserFocus = 0;
// Created by the first OnShowInfoWindowClick and reused by later clicks; null until then.
wxFrame* g_infoWindow = nullptr;
// A relative path is looked up in the images folder of the installation, an absolute one is used
// as it stands.
wxString g_infoImagePath = wxGetTranslation("info.png");

namespace {

constexpr int kMediaTypeCount = 3;
// The index is also the media type handed to SetCriteriaFilter and the user data of the button, so
// reordering the names changes what each button filters.
constexpr const char* kFilterButtons[kMediaTypeCount] = {"list_filter_audio", "list_filter_video",
                                                         "list_filter_karaoke"};
// The column whose text the preview handlers open as a file path.
constexpr int kFileNameColumn = 11;
// Key codes of the playlist that send the focus to the search field.
constexpr int kKeyCtrlF = 6;
constexpr int kKeySpace = 32;


CQVPlaylist* MainPlaylist() { return FindSkinControlAs<CQVPlaylist>("playlist", -1); }
CQVPlaylist* SecondPlaylist() { return FindSkinControlAs<CQVPlaylist>("lh_playlist", -1); }
// Any kind other than kLhPlaylistKind means the main playlist, so callers can pass a raw control
// value such as 0 or -1.
CQVPlaylist* PlaylistOfKind(int kind) {
  return kind == kLhPlaylistKind ? SecondPlaylist() : MainPlaylist();
}
CQVEditText* SearchField() { return FindSkinControlAs<CQVEditText>("et_search", -1); }
CQVButton* LibraryButton(const char* action) { return FindSkinControlAs<CQVButton>(action, -1); }

// The playlist of the handlers, or null while the main window or the view is
// missing.
CQVPlaylist* ActivePlaylist() { return g_mainWindow ? MainPlaylist() : nullptr; }

// A missing view or a view without a list counts as not searching, so callers may pass the result
// of a failed lookup.
int IsSearching(const CQVPlaylist* view) {
  return view && view->GetList() && view->GetList()->IsSearchActive();
}

// The view must not be null here. A cursor of -1, as used for "no row", fails the first test.
int IsValidRow(const CQVPlaylist* view, int row) { return row >= 0 && row < view->GetElementCount(); }

// The crossfader as the user sees it: its slider, else the mixer's position.
int CrossfaderPosition() {
  if (auto* slider = FindSkinControlAs<CQVSlider>("crossfader", -1)) return slider->GetValue();
  // Without slider and mixer the result is 63, which the deck choices below treat as the left
  // side, since they switch over at 64.
  return g_mixer ? g_mixer->GetCrossfader() : 63;
}

// ---------------------------------------------------------------- dialogs

int ChooseWithToolkit(const TLibraryDialogRequest& request, wxArrayString* paths) {
  // The default chooser: runs the modal toolkit dialog and returns 1 only when at least one path
  // was added to paths; Cancel returns 0 and adds nothing.
  wxWindow* parent = g_mainWindow;
  if (request.kind == LibraryDialogKind::kFolder) {
    wxDirDialog dialog(parent, request.title, request.startFolder);
    LocalizeDialogButtons(&dialog);
    if (dialog.ShowModal() != wxID_OK) return 0;
    paths->Add(dialog.GetPath());
    return 1;
  }
  // wxFD_CHANGE_DIR moves the working directory of the whole process to the chosen folder, so
  // relative paths resolve differently after a file dialog. The folder dialog above does not use
  // it.
  long style = wxFD_CHANGE_DIR;
  switch (request.kind) {
    case LibraryDialogKind::kOpenFile: style |= wxFD_OPEN | wxFD_FILE_MUST_EXIST; break;
    case LibraryDialogKind::kOpenFiles: style |= wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE; break;
    default: style |= wxFD_SAVE | wxFD_OVERWRITE_PROMPT; break;
  }
  wxFileDialog dialog(parent, request.title, request.startFolder, wxEmptyString, request.wildcard, style);
  LocalizeDialogButtons(&dialog);
  if (dialog.ShowModal() != wxID_OK) return 0;
  // A dialog with wxFD_MULTIPLE has to be read with GetPaths; GetPath is meant for single
  // selection only.
  if (request.kind == LibraryDialogKind::kOpenFiles)
    dialog.GetPaths(*paths);
  else
    paths->Add(dialog.GetPath());
  return paths->empty() ? 0 : 1;
}

LibraryDialogChooser g_dialogChooser = ChooseWithToolkit;

// Goes through g_dialogChooser, so a replaced chooser serves all the dialogs here. A nonzero
// result guarantees a non-empty array even if the chooser reports success without a path, which is
// why callers may read paths[0] unchecked.
int AskForPaths(LibraryDialogKind kind, const char* titleName, const wxString& wildcard,
                const wxString& startFolder, wxArrayString* paths) {
  const TLibraryDialogRequest request{kind, GetLanguageTextByName(titleName), wildcard, startFolder};
  return g_dialogChooser(request, paths) && !paths->empty();
}

// ---------------------------------------------------------------- pre-listen

void ShowPreviewState() {
  // The button follows the player rather than the press, so it is dark after a file that failed to
  // start. No player counts as not playing.
  if (auto* button = LibraryButton("ss_preview")) button->SetState(g_previewPlayer ? g_previewPlayer->IsPlaying() : 0, 0);
}

// The player must exist; the callers check it. It is closed first so that the button then shows
// the stopped state.
void ClosePreview() {
  g_previewPlayer->Close();
  ShowPreviewState();
}

// Opens path (the player starts it), shows the playing state and resets the
// position slider to the new length.
void StartPreview(const wxString& path) {
  g_previewPlayer->OpenFileName(path);
  ShowPreviewState();
  if (auto* slider = FindSkinControlAs<CQVSlider>("preview", -1)) {
    // One slider step is 100 units of the player's length: a length of 180000 gives a maximum of
    // 1800. OnPreviewChange multiplies by the same 100, so the two must change together.
    slider->SetMax(g_previewPlayer->GetLength() / 100);
    slider->SetValue(0, 0);
  }
}

// ---------------------------------------------------------------- filters

CQVAbstractList* BrowserSlotList(int slot) {
  CQVBrowser* browser = GetBrowser();
  return browser ? browser->GetSlotList(slot) : nullptr;
}

void RedrawPlaylist() {
  if (CQVPlaylist* view = MainPlaylist()) view->RedrawNow();
}

// Lights the button of type shown and darkens the others, so at most one is on. A value outside 0
// to 2, such as -1, darkens all three.
void SetFilterButtons(int shown) {
  for (int type = 0; type < kMediaTypeCount; ++type)
    if (auto* button = LibraryButton(kFilterButtons[type])) button->SetState(type == shown ? 1 : 0, 0);
}

// Removes the media-type filter from the list in each browser slot, not just the visible one, so
// switching lists later shows no leftover filter. Empty slots are skipped and the view is redrawn
// once at the end.
void ApplyListFilterToAll() {
  for (int slot = 0; slot < kBrowserSlotCount; ++slot)
    if (CQVAbstractList* list = BrowserSlotList(slot)) list->ClearCriteriaFilter();
  RedrawPlaylist();
}

// The counterpart of ApplyListFilterToAll: sets the type on all slot lists, with the other
// criteria left null, zero or empty.
void ShowOnlyMediaType(int type) {
  for (int slot = 0; slot < kBrowserSlotCount; ++slot)
    if (CQVAbstractList* list = BrowserSlotList(slot))
      list->SetCriteriaFilter(nullptr, type, 0, 0, 0, 0, wxString(), wxString(), 0);
  RedrawPlaylist();
}

// ---------------------------------------------------------------- wiring

void WireLibraryButton(const char* action, QVControlCallback press, QVControlCallback rightPress,
                QVControlCallback release, int userData = -1) {
  // A null callback leaves the button's present one in place, so a button can be wired in several
  // calls. Likewise userData -1 means "do not set": list_color_clear and list_filter_all, wired
  // with -1, keep the user data they already have.
  CQVButton* button = LibraryButton(action);
  if (!button) return;
  if (userData != -1) button->SetUserData(userData);
  if (press) button->FPressCallback = press;
  if (rightPress) button->FRightPressCallback = rightPress;
  if (release) button->FReleaseCallback = release;
}
void WirePress(const char* action, QVControlCallback press, int userData = -1) {
  WireLibraryButton(action, press, nullptr, nullptr, userData);
}
void WireLibraryRelease(const char* action, QVControlCallback release) { WireLibraryButton(action, nullptr, nullptr, release); }

void WireSearchField() {
  CQVEditText* field = SearchField();
  if (!field) return;
  // The hint goes in before the text callback: it is no search, and a list
  // filtered by it would hide every row added later.
  field->SetText(GetLanguageTextByName("txt_search_song_msg"));
  field->SetTextCallback(OnSearchTextChanged);
  field->SetFocusCallback(OnSearchFocus);
  field->SetKeyCallback(OnSearchKey);
}

void WirePlaylists() {
  if (CQVPlaylist* view = MainPlaylist()) {
    view->FActivateCallback = OnPlaylistActivate;
    view->FKeyCallback = OnPlaylistKey;
  }
  // OnClearClick compares the user data it receives with this kind to tell the second view from
  // the main one.
  if (CQVPlaylist* second = SecondPlaylist()) second->SetUserData(kLhPlaylistKind);
}

// The playlist view's context menu and search-stop reach these handlers
// through its hook table; the other entries stay as their owners set them.
void InstallPlaylistHooks() {
  TPlaylistCoreHooks hooks = GetPlaylistCoreHooks();
  hooks.onPreviewSongPress = OnPreviewSongPress;
  hooks.onClearClick = OnClearClick;
  hooks.onSearchStopPress = OnSearchStopPress;
  SetPlaylistCoreHooks(&hooks);
}

void WireFirstPassControls() {
  InstallPlaylistHooks();
  WireLibraryButton("autodj", OnAutoDjPress, OnAutoDjPress, nullptr);
  WirePress("random", OnRandomPress);
  WireLibraryRelease("shuffle", OnShuffleClick);
  WireLibraryRelease("list_new", OnListNewClick);
  WireLibraryRelease("list_delete", OnListDeleteClick);
  WireLibraryRelease("list_load", OnListLoadClick);
  WireLibraryRelease("list_saveas", OnListSaveasClick);
  WireLibraryRelease("add_dir", OnAddDirClick);
  WirePress("remove", OnRemovePress);
  WireLibraryRelease("clear", OnClearClick);
  WirePress("drag_up", OnDragUpPress);
  WirePress("drag_down", OnDragDownPress);
  WirePress("playlist_sel", OnPlaylistSelPress);
  WireLibraryButton("ss_preview", OnPreviewSongPress, OnPreviewSongPress, nullptr);
  if (auto* slider = FindSkinControlAs<CQVSlider>("preview", -1)) slider->OnReleaseCallback = OnPreviewChange;
  WirePress("search_stop", OnSearchStopPress);
  WireSearchField();
  WirePlaylists();
}

void WireAfterListsControls() {
  WireLibraryRelease("show_info_window", OnShowInfoWindowClick);
  if (CQVButton* hints = LibraryButton("show_hints")) {
    // Stays 0 when there are no preferences. The saved state is shown before the press callback is
    // attached, so restoring it cannot write the setting back.
    int show = 0;
    if (g_preferences) g_preferences->GetInt("ShowHints", &show);
    hints->SetState(show, 0);
    hints->FPressCallback = OnShowHintsPress;
  }
  static const char* const kColourButtons[] = {"list_color_clear", "list_color_1", "list_color_2",
                                               "list_color_3",     "list_color_4", "list_color_5",
                                               "list_color_6",     "list_color_7"};
  // User data is the colour index minus one: list_color_1 passes 0 and list_color_7 passes 6,
  // which OnListColorPress hands to SetHighlight.
  for (int i = 0; i < 8; ++i) WirePress(kColourButtons[i], OnListColorPress, i - 1);
  WirePress("list_filter_all", OnListFilterPress, -1);
  for (int type = 0; type < kMediaTypeCount; ++type) {
    // The handler reads these buttons' on/off state, so they must switch.
    if (CQVButton* button = LibraryButton(kFilterButtons[type])) button->SetSwitchMode(1);
    WirePress(kFilterButtons[type], OnListFilterPress, type);
  }
}

// ---------------------------------------------------------------- deck drops

// The drop target's id is the deck the control belongs to.
void DeckElementDropCallback(TQVListElement* element, void*, int deck, int, int, int, CQVPlaylist*) {
  OnDeckElementDropped(element, deck);
}

void DeckFilesDropCallback(const wxArrayString& names, void*, int deck) { OnDeckFilesDropped(names, deck); }

// Gives a deck control a drop target for list elements and files. A control
// that already has one keeps it (wiring runs once, but never stack two).
void SetDeckDropTarget(const char* action, int deck) {
  QVCustomControl* control = FindSkinControl(action, deck);
  if (!control || control->FOwnDropTarget) return;
  // The deck number given here comes back as the id argument of both drop callbacks, so one pair
  // of functions serves all decks.
  auto* target = new CQVDropTarget(control, deck);
  target->FElementCallback = DeckElementDropCallback;
  target->FFilesCallback = DeckFilesDropCallback;
  control->SetDropTarget(target);
  // Marks the control as served; the test at the top relies on it to refuse a second target.
  control->FOwnDropTarget = target;
}

// The deck's name labels invite a drop until a song is loaded.
void ShowDropInvitation(int deck) {
  const wxString invitation = GetLanguageTextByName("txt_drag_file_here_to_load");
  if (auto* name = FindSkinControlAs<CQVStaticText>("deck_songname", deck)) {
    name->SetText(invitation.utf8_str());
    name->SetScrollEnabled(1);
  }
  if (auto* title = FindSkinControlAs<CQVStaticText>("deck_titlename", deck)) title->SetText(invitation.utf8_str());
  if (auto* artist = FindSkinControlAs<CQVStaticText>("deck_artistname", deck)) artist->SetText("");
}

// The first pass covers the controls listed here and writes the invitation; the later pass only
// adds deck_jw. Keeping the invitation out of the later pass stops it from overwriting label texts
// set in between.
void WireDeckDrops(int pass) {
  static const char* const kFirstPass[] = {"deck_songname", "deck_artistname", "deck_titlename",
                                           "sd_deck",       "sd_deck_alt",     "deck_wheel",
                                           "dz_deck",       "deck_pos",        "deck_playlive"};
  for (int deck = 0; deck < kDeckCount; ++deck) {
    if (pass == kWiringFirstPass) {
      for (const char* action : kFirstPass) SetDeckDropTarget(action, deck);
      ShowDropInvitation(deck);
    } else {
      SetDeckDropTarget("deck_jw", deck);
    }
  }
}

}  // namespace

// The first pass must come first: it installs the playlist hooks and the search and playlist
// callbacks. Any other pass value wires the second group.
void WireLibraryRows(int pass) {
  WireDeckDrops(pass);
  if (pass == kWiringFirstPass)
    WireFirstPassControls();
  else
    WireAfterListsControls();
}

void SetLibraryDialogChooser(LibraryDialogChooser chooser) {
  // Null brings the toolkit dialogs back, so g_dialogChooser is never null and AskForPaths calls
  // it without a test.
  g_dialogChooser = chooser ? chooser : ChooseWithToolkit;
}

// ---------------------------------------------------------------- lists

void OnListNewClick(int, int, int) {
  if (!g_mainWindow) return;
  if (CQVBrowser* browser = GetBrowser()) browser->NewPlaylist(wxString(), nullptr);
}

void OnListDeleteClick(int, int, int) {
  if (!g_mainWindow) return;
  CQVBrowser* browser = GetBrowser();
  if (!browser) return;
  const TQVFlatEntry* entry = browser->FindEntry(-1);
  // Only a playlist node is deleted. With no entry found, or another type of node, the click does
  // nothing.
  if (entry && entry->FRow.FType == kNodePlaylist) browser->DeleteList(entry->FId, 1);
}

void OnListLoadClick(int value, int, int) {
  CQVPlaylist* view = ActivePlaylist();
  if (!view || !view->GetList()) return;
  // The search ends before the dialog opens, so it stays ended even if the user then cancels.
  if (IsSearching(view)) OnSearchStopPress(-1, -1, -1);
  wxArrayString paths;
  if (!AskForPaths(LibraryDialogKind::kOpenFile, "txt_load_list_title", "List (*.zrl, *.m3u, *.m3u8)|*.zrl;*.m3u;*.m3u8",
                   GetPlaylistsFolder(), &paths))
    return;
  // From the add-files dialog the list's rows are added to the playlist.
  view->GetList()->LoadListContents(paths[0], value == 100 ? 0 : 1);
  view->RedrawNow();
}

void OnListSaveasClick(int, int, int) {
  CQVPlaylist* view = ActivePlaylist();
  if (!view || !view->GetList()) return;
  // With a search active the user must confirm before the file dialog appears; a refusal saves
  // nothing.
  if (IsSearching(view) && !ShowConfirmDialog(GetLanguageTextByName("txt_confirm_save_searching"), GetLanguageTextByName("txt_confirm_save")))
    return;
  wxArrayString paths;
  if (!AskForPaths(LibraryDialogKind::kSaveFile, "txt_saveas_list_title", "List (*.zrl)|*.zrl",
                   GetPlaylistsFolder(), &paths))
    return;
  // The path keeps its case: file systems here tell "A.zrl" from "a.zrl".
  wxString path = paths[0];
  // The extension test ignores case: "Party.ZRL" stays as it is, "Party" becomes "Party.zrl" and
  // "Party.m3u" becomes "Party.m3u.zrl".
  if (!QVFileSystem::WxEndsWithNoCase(path, ".zrl")) path += ".zrl";
  view->SaveList(path);
}

void OnAddDirClick(int, int, int) {
  CQVPlaylist* view = ActivePlaylist();
  if (!view) return;
  wxArrayString paths;
  if (!AskForPaths(LibraryDialogKind::kFolder, "txt_addfolder_title", wxString(), wxString(), &paths)) return;
  view->AddFolder(paths[0], 1, 1);
}

void AddFilesFromDialog() {
  CQVPlaylist* view = ActivePlaylist();
  if (!view) return;
  const wxString wildcard =
      GetLanguageTextByName("txt_all_supported_files") +
      "|*.mp3;*.wav;*.wma;*.ogg;*.m4a;*.mp4;*.aif;*.aiff;*.flac;*.cda;*.mpg;*.mpe;*.m4v;*.avi;*.asf;*.wmv;"
      "*.m2v;*.mkv;*.flv;*.mpeg;*.zip;*.aac|MPEG Layer 3 (*.mp3)|*.mp3";
  wxArrayString paths;
  if (!AskForPaths(LibraryDialogKind::kOpenFiles, "txt_addfile_title", wildcard, wxString(), &paths)) return;
  for (const wxString& path : paths) view->AddFile(path, 1);
}

void OnRemovePress(int, int, int) {
  CQVPlaylist* view = ActivePlaylist();
  if (!view) return;
  // The question is asked only when rows are selected. With none selected, RemoveElement(-1) is
  // called straight away.
  if (view->GetSelectedCount() > 0 &&
      !ShowConfirmDialog(GetLanguageTextByName("txt_confirm_remove_items"), GetLanguageTextByName("txt_confirm_remove")))
    return;
  view->RemoveElement(-1);
}

void OnDragUpPress(int, int, int) {
  if (CQVPlaylist* view = ActivePlaylist()) view->MoveElementUp();
}
void OnDragDownPress(int, int, int) {
  if (CQVPlaylist* view = ActivePlaylist()) view->MoveElementDown();
}
void MoveCursorRowToTop(int, int, int) {
  if (CQVPlaylist* view = ActivePlaylist()) view->MoveElementToTop();
}
void MoveCursorRowToBottom(int, int, int) {
  if (CQVPlaylist* view = ActivePlaylist()) view->MoveElementToBottom();
}

// Either value or user data may name the second view, because the callers differ in where they put
// the kind. An empty or missing view returns before any question is asked.
void OnClearClick(int value, int userData, int) {
  if (!g_mainWindow) return;
  // The second view clears its own list, never the main playlist's.
  const int second = value == kLhPlaylistKind || userData == kLhPlaylistKind;
  CQVPlaylist* view = PlaylistOfKind(second ? kLhPlaylistKind : 0);
  if (!view || view->GetElementCount() <= 0) return;
  const int searching = IsSearching(view);
  if (!ShowConfirmDialog(GetLanguageTextByName(searching ? "txt_confirm_clear_list_searching" : "txt_confirm_clear_list"),
                         GetLanguageTextByName("txt_confirm_clear")))
    return;
  // The filter is lifted before the list is cleared. The second view drops its own filter
  // directly, since OnSearchStopPress works on the main playlist and the search field and would
  // end the wrong search.
  if (searching) {
    if (second)
      view->ClearSearchFilter();
    else
      OnSearchStopPress(-1, -1, -1);
  }
  view->ClearList();
}

void OnShuffleClick(int, int, int) {
  if (CQVPlaylist* view = ActivePlaylist()) view->Shuffle();
}

void OnRandomPress(int value, int, int) { WriteSettingInt("Random", value); }
void OnAutoDjPress(int value, int, int) { WriteSettingInt("AutoMixOn", value); }
void OnShowHintsPress(int value, int, int) { WriteSettingInt("ShowHints", value); }
// The library tab: the page with the browser and the playlist, the page
// buttons of the effects and samplers dark.
void OnPlaylistSelPress(int, int, int) { ShowLibraryPage(); }

void OnListColorPress(int, int colour, int) {
  if (CQVPlaylist* view = ActivePlaylist()) view->SetHighlight(-1, colour);
}

// The type buttons switch, so their state tells the two presses apart: pressing the audio button
// on shows type 0 alone and darkens the other two, pressing it again finds it off and falls
// through to showing everything. A filter outside 0 to 2 goes there directly.
void OnListFilterPress(int, int filter, int) {
  if (!g_mainWindow) return;
  if (filter >= 0 && filter < kMediaTypeCount) {
    CQVButton* button = LibraryButton(kFilterButtons[filter]);
    if (button && button->GetState()) {
      ShowOnlyMediaType(filter);
      SetFilterButtons(filter);
      return;
    }
  }
  ApplyListFilterToAll();
  SetFilterButtons(-1);
}

// ---------------------------------------------------------------- search

void OnSearchTextChanged(const char* text, int, int) {
  // A null text becomes an empty filter string.
  if (CQVPlaylist* view = ActivePlaylist()) view->SetSearchFilter(wxString::FromUTF8(text ? text : ""));
}

// On gaining focus the hint is emptied so that typing starts clean, but the text of a running
// search is kept for editing. Losing focus with an empty field ends the search, which puts the
// hint back.
void OnSearchFocus(int gained, int, int) {
  CQVEditText* field = SearchField();
  if (!g_mainWindow || !field) return;
  if (gained) {
    if (!IsSearching(MainPlaylist())) field->SetText(wxString());
  } else if (field->GetText().empty()) {
    OnSearchStopPress(-1, -1, -1);
  }
}

void OnSearchKey(wxKeyEvent& event) {
  CQVPlaylist* view = ActivePlaylist();
  if (!view) {
    event.Skip();
    return;
  }
  // Keys the field does not keep go on to the application, where the
  // shortcuts (and in learn mode the learning) take them.
  auto passOn = [&event] {
    // The event belongs to the caller and is gone after the handler returns, so a clone is queued;
    // QueueEvent takes ownership of it.
    if (wxTheApp) wxTheApp->QueueEvent(event.Clone());
  };
  // In learn mode no key reaches the field: the hint is restored, any filter is dropped and the
  // key goes to the application only.
  if (SkinIsLearnMode()) {
    if (CQVEditText* field = SearchField()) field->SetText(GetLanguageTextByName("txt_search_song_msg"));
    view->ClearSearchFilter();
    passOn();
    return;
  }
  switch (event.GetKeyCode()) {
    case WXK_TAB:
    case WXK_UP:
    case WXK_DOWN:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
      // Navigation keys leave the field for the playlist, keeping the filter, so the results can
      // be browsed. They are not skipped, so the field does not act on them too.
      view->SetFocus();
      passOn();
      return;
    case WXK_ESCAPE:
      OnSearchStopPress(-1, -1, -1);
      return;
    default:
      // Skip lets the field handle the key as ordinary typing; without it no text could be
      // entered.
      event.Skip();
  }
}

// Returns the search to rest. The filter is cleared after the hint is written, so a filter taken
// from the hint text cannot remain. Focus then goes to the playlist, so its keys work again.
void OnSearchStopPress(int, int, int) {
  CQVPlaylist* view = ActivePlaylist();
  if (!view) return;
  if (CQVEditText* field = SearchField()) field->SetText(GetLanguageTextByName("txt_search_song_msg"));
  view->ClearSearchFilter();
  view->SetFocus();
}

void OnPlaylistKey(int key, int modifiers, int) {
  if (!g_mainWindow) return;
  // Ctrl+F may arrive as control code 6 or as the letter with the command modifier, so both forms
  // are accepted; a plain F is not.
  const int toSearch =
      key == kKeyCtrlF || key == kKeySpace || ((key == 'F' || key == 'f') && (modifiers & kQVModCommand));
  if (!toSearch) return;
  if (CQVEditText* field = SearchField()) field->SetFocus();
}

// ---------------------------------------------------------------- pre-listen

void OnPlaylistActivate(int row, int, int) {
  CQVPlaylist* view = ActivePlaylist();
  if (!view || !g_previewPlayer) return;
  wxString path;
  view->GetElementText(row, kFileNameColumn, path);
  StartPreview(path);
}

// Value selects the playlist, user data the origin. A button press stops a running preview
// whatever the cursor is on, and starts the cursor row otherwise. The context menu compares songs:
// choosing the held one stops it, choosing another moves the preview there. Without a valid cursor
// row the preview is closed.
void OnPreviewSongPress(int value, int userData, int) {
  if (!g_mainWindow || !g_previewPlayer) return;
  CQVPlaylist* view = PlaylistOfKind(value);
  const int row = view ? view->GetMainCursor() : -1;
  if (!view || !IsValidRow(view, row)) {
    ClosePreview();
    return;
  }
  wxString path;
  view->GetElementText(row, kFileNameColumn, path);
  if (userData == kPreviewFromContextMenu) {
    // Compared before Close, since the player may no longer know its path afterwards.
    const int holdsIt = g_previewPlayer->GetPath() == path;
    g_previewPlayer->Close();
    if (holdsIt) {
      ShowPreviewState();
      return;
    }
  }
  if (g_previewPlayer->IsPlaying()) {
    ClosePreview();
    return;
  }
  // Opening the file the player holds would switch it off: start afresh.
  g_previewPlayer->Close();
  StartPreview(path);
}

void OnPreviewChange(int value, int, int) {
  // Turns slider steps back into player units: step 600 becomes position 60000.
  if (g_previewPlayer) g_previewPlayer->SetPosition(value * 100);
}

// The event number is not examined: any event from the player closes the preview and darkens the
// button.
void OnPreviewPlayerEvent(int) {
  if (!g_mainWindow || !g_previewPlayer) return;
  ClosePreview();
}

void OnPreviewPlayerEvents(int events, int, int) { OnPreviewPlayerEvent(events); }

// ---------------------------------------------------------------- info window

// Where the dialogs are not installed: a plain frame with the picture. It is
// kept for the next click, so its close box only hides it.
static wxFrame* MakePlainInfoWindow(const wxString& path) {
  auto* window = new wxFrame(g_mainWindow, wxID_ANY, "Info");
  wxImage image;
  // Silences log messages until the function returns, so an unreadable picture gives an empty
  // frame and no error box.
  wxLogNull quiet;
  if (wxFileExists(path) && image.LoadFile(path)) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticBitmap(window, wxID_ANY, wxBitmap(image)));
    window->SetSizerAndFit(sizer);
  }
  window->Bind(wxEVT_CLOSE_WINDOW, [window](wxCloseEvent& event) {
    // A close that cannot be vetoed, such as a forced one, is passed on so that the frame is
    // really destroyed; only an ordinary click on the close box is turned into hiding.
    if (!event.CanVeto()) {
      event.Skip();
      return;
    }
    event.Veto();
    window->Hide();
  });
  return window;
}

void OnShowInfoWindowClick(int, int, int) {
  if (!g_mainWindow) return;
  if (!g_infoWindow) {
    wxString path = g_infoImagePath;
    // "info.png" becomes the install folder plus "/images/info.png".
    if (!path.empty() && !wxIsAbsolutePath(path)) path = GetInstallFolder() + "/images/" + path;
    if (auto make = GetAppSubsystemHooks().createInfoWindow)
      g_infoWindow = wxDynamicCast(make(g_mainWindow, "Info", path), wxFrame);
    else
      g_infoWindow = MakePlainInfoWindow(path);
  }
  if (!g_infoWindow) return;
  g_infoWindow->Show();
  g_infoWindow->Raise();
}

// ---------------------------------------------------------------- drops

void OnFilesDropped(const wxArrayString& paths) {
  CQVPlaylist* view = ActivePlaylist();
  if (!view) return;
  for (const wxString& path : paths) {
    // Folders and files need different calls, so a mixed drop is sorted path by path, in the order
    // dropped.
    if (QVFileSystem::IsFolder(path.utf8_str()))
      view->AddFolder(path, 1, 1);
    else
      view->AddFile(path, 1);
  }
}

void OnDeckElementDropped(const TQVListElement* element, int deck) {
  if (!element) return;
  // Passing the element along with its path hands the loader the list's own entry; files dropped
  // from outside come with null instead.
  LoadFileIntoDeck(element->GetPath(), element, deck);
}

// A deck holds one song, so the first regular file is loaded and the rest ignored. Folders are
// skipped: dropping a folder and then two songs loads the first song.
void OnDeckFilesDropped(const wxArrayString& paths, int deck) {
  for (const wxString& path : paths) {
    if (!QVFileSystem::IsRegularFile(path.utf8_str())) continue;
    LoadFileIntoDeck(path, nullptr, deck);
    return;
  }
}

// ---------------------------------------------------------------- scripts and remote commands

void ScriptDeckLBLoad(int, int, int deck) {
  if (deck < 0 || deck >= kDeckCount) return;
  if (g_browserFocus) {
    if (CQVBrowser* browser = GetBrowser()) browser->OpenSelectedNode();
    return;
  }
  CQVPlaylist* view = MainPlaylist();
  if (!view) return;
  const int row = view->GetMainCursor();
  if (!IsValidRow(view, row)) return;
  const TQVListElement* element = view->GetElement(row);
  if (!element) return;
  // Set before the load starts, so that a leftover 1 from PlayFileNowInDeck does not make this
  // song play by itself.
  g_loadAndPlay[deck] = 0;
  LoadFileIntoDeck(element->GetPath(), element, deck);
}

int PlayFileNowInDeck(const wxString& path) {
  // A remote command names the file: only an existing, playable file of our
  // own kinds is taken.
  if (!QVFileSystem::IsRegularFile(path.utf8_str()) || !IsPlayableMediaFile(path, 1)) {
    DebugLog("PlayFileNowInDeck -- not a playable file: '%s'", static_cast<const char*>(path.utf8_str()));
    return 0;
  }
  // Picks the deck on the crossfader's side, so the file is heard at once: position 100 gives deck
  // 1, while 63 or less gives deck 0. Compare PlayLoadedDeckNow, which takes the opposite deck.
  const int deck = CrossfaderPosition() > 63 ? 1 : 0;
  g_loadAndPlay[deck] = 1;
  LoadFileIntoDeck(path, nullptr, deck);
  DebugLog("playing new file now in deck %d", deck);
  return 1;
}

int PlayLoadedDeckNow() {
  // Switches to the other side: at position 100 deck 0 is started and the crossfader goes to 0; at
  // 20 deck 1 is started and it goes to 127. The return value is 1 even when the deck is missing.
  const int toA = CrossfaderPosition() >= 64;
  const int deck = toA ? 0 : 1;
  const int position = toA ? 0 : 127;
  if (g_mainWindow)
    if (auto* slider = FindSkinControlAs<CQVSlider>("crossfader", -1)) slider->SetValue(position, 1);
  if (g_decks[deck]) g_decks[deck]->PlayPause(1);
  DebugLog("playing already loaded file now in deck %d, new cfpos=%d", deck, position);
  return 1;
}

// The deck on the crossfader's side leads if it plays. If it does not, the other one leads when
// playing; if both are stopped, the crossfader's side wins. At position 100 with only deck 0
// playing, deck 0 leads. Null unless both decks exist.
CSoundSource* GetLeadingDeck() {
  CSoundSource* a = g_decks[0];
  CSoundSource* b = g_decks[1];
  if (!a || !b) return nullptr;
  if (CrossfaderPosition() >= 64) {
    if (b->IsPlaying()) return b;
    return a->IsPlaying() ? a : b;
  }
  if (a->IsPlaying()) return a;
  return b->IsPlaying() ? b : a;
}

// Simply the deck GetLeadingDeck did not choose, so the two never name the same deck for the same
// state.
CSoundSource* GetTrailingDeck() {
  CSoundSource* leading = GetLeadingDeck();
  if (!leading) return nullptr;
  return leading == g_decks[0] ? g_decks[1] : g_decks[0];
}

void FList_FirstItemChanged(CQVAbstractList*, int pair) {
  const TAppSubsystemHooks& hooks = GetAppSubsystemHooks();
  // Ignored while the zone auto-mix is on or the next track is being loaded, so that this does not
  // start a competing load. A missing hook counts as off.
  if ((hooks.isZoneAutoMixOn && hooks.isZoneAutoMixOn()) || IsLoadingNextTrack()) return;
  DebugLog("FList_FirstItemChanged");
  // Takes the deck of the pair away from the crossfader, so the audible side is left alone: pair 0
  // at position 100 gives deck 0, at 20 deck 1; pair 1 gives decks 2 and 3 in the same way.
  const int deck = DeckCrossfaderValue() > 63 ? 2 * pair : 2 * pair + 1;
  CQVBrowser* browser = GetBrowser();
  CQVAbstractList* list = browser ? browser->GetShownList() : nullptr;
  if (!list || list->GetCount() == 0) {
    // An empty or missing list has no next song, so the deck is unloaded rather than left with the
    // previous one.
    OnDeckUnloadClick(1, 0, deck);
    return;
  }
  // A local copy of row 0, valid only until this function returns.
  TQVListElement first;
  list->GetElementCopy(0, first);
  LoadFileIntoDeck(first.GetPath(), &first, deck);
}
