#pragma once
// Library handlers, drops and search, and the helpers scripts and remote
// commands call. Control callbacks take (value, user data, deck). GUI thread.
#include <wx/arrstr.h>
#include <wx/string.h>

class CQVAbstractList;
class CSoundSource;
class wxFrame;
class wxKeyEvent;
class wxWindow;
struct TQVListElement;

// The user data of the second playlist view, `lh_playlist`: handlers that
// receive it act on that view's list.
constexpr int kLhPlaylistKind = 111;
// The user data the playlist's context menu passes to the pre-listen.
constexpr int kPreviewFromContextMenu = 10;

// 1 while keyboard and controller navigation goes to the browser tree.
extern int g_browserFocus;
// The information window (created on first use) and the image it shows.
extern wxFrame* g_infoWindow;
extern wxString g_infoImagePath;

// File-drop callback of the main window and the playlist.
void OnFilesDropped(const wxArrayString& paths);
// A track-list element dropped on a deck control: loads its file.
void OnDeckElementDropped(const TQVListElement* element, int deck);
// Files dropped on a deck control: the first one that exists as a regular
// file is loaded; nothing when none does.
void OnDeckFilesDropped(const wxArrayString& paths, int deck);
// The pre-listen player's event callback: the player is closed.
void OnPreviewPlayerEvent(int event);
// The same in the shape the pre-listen player stores (events, tag, self id).
void OnPreviewPlayerEvents(int events, int tag, int selfId);
// The deck (A or B) the audience hears; null unless both decks exist.
CSoundSource* GetLeadingDeck();
// The other one of A and B; null unless both exist.
CSoundSource* GetTrailingDeck();
// Remote helpers. PlayFileNowInDeck loads path into the side the crossfader
// does not favour and plays it once loaded; it refuses (0, logged) anything
// but an existing regular file with a playable extension. PlayLoadedDeckNow
// swings the crossfader to the other side and starts that deck. Both give 1
// when they acted.
int PlayFileNowInDeck(const wxString& path);
int PlayLoadedDeckNow();
// Script engine function: load the browser's or playlist's selection.
void ScriptDeckLBLoad(int value, int extra, int deck);
// The add-files dialog's "add files": chosen files go to the playlist.
void AddFilesFromDialog();

// Control callbacks.
void OnListNewClick(int value, int userData, int deck);
void OnListDeleteClick(int value, int userData, int deck);
// value 100 (from the add-files dialog): the list is added, not replacing.
void OnListLoadClick(int value, int userData, int deck);
void OnListSaveasClick(int value, int userData, int deck);
void OnAddDirClick(int value, int userData, int deck);
void OnRemovePress(int value, int userData, int deck);
void OnDragUpPress(int value, int userData, int deck);
void OnDragDownPress(int value, int userData, int deck);
void MoveCursorRowToTop(int value, int userData, int deck);
void MoveCursorRowToBottom(int value, int userData, int deck);
// kLhPlaylistKind as value or user data: the second view's list.
void OnClearClick(int value, int userData, int deck);
void OnShuffleClick(int value, int userData, int deck);
void OnRandomPress(int value, int userData, int deck);
void OnAutoDjPress(int value, int userData, int deck);
void OnPlaylistSelPress(int value, int userData, int deck);
// user data: colour 0 to 6, -1 none; acts on the selected rows.
void OnListColorPress(int value, int userData, int deck);
// user data: media type 0 audio, 1 video, 2 karaoke; -1 shows everything.
void OnListFilterPress(int value, int userData, int deck);
void OnSearchTextChanged(const char* text, int value, int userValue);
void OnSearchFocus(int gained, int userData, int deck);
void OnSearchKey(wxKeyEvent& event);
void OnSearchStopPress(int value, int userData, int deck);
void OnPlaylistActivate(int row, int userData, int deck);
void OnPlaylistKey(int key, int modifiers, int deck);
void OnPreviewSongPress(int value, int userData, int deck);

// A list reports a new first row: unless the channel-zone automix runs or
// automix is loading its next track, the first row of the browser's list
// goes to the idle deck of the pair (that deck is unloaded when the list is
// empty). No list reports it yet.
void FList_FirstItemChanged(CQVAbstractList* list, int pair);
void OnPreviewChange(int value, int userData, int deck);
void OnShowInfoWindowClick(int value, int userData, int deck);
void OnShowHintsPress(int value, int userData, int deck);

// Where the list, file and folder dialogs get their answer. The default
// shows the toolkit's modal dialogs over the main window; tests install
// their own (null restores the default).
enum class LibraryDialogKind { kOpenFile, kOpenFiles, kSaveFile, kFolder };
struct TLibraryDialogRequest {
  LibraryDialogKind kind;
  wxString title;
  wxString wildcard;      // files only
  wxString startFolder;   // empty: the current folder
};
// 1 with the chosen paths (one, or several for kOpenFiles) on OK, else 0.
using LibraryDialogChooser = int (*)(const TLibraryDialogRequest& request, wxArrayString* paths);
void SetLibraryDialogChooser(LibraryDialogChooser chooser);
