#pragma once
// The add-files dialog: four ways to fill the track list (files, a folder,
// an iTunes playlist, a list file), offered from the `add` button, the
// playlist's menu and once at start-up for an empty list. The actions live
// in the application core and the library, which sit beside or above this
// library, so the program installs them as services. GUI thread only.
#include <wx/dialog.h>

#include "skin/windows/QVCustomControl.h"

class wxSizer;

constexpr int kAddGreetingId = 10078;
constexpr int kAddFilesButtonId = 10079;
constexpr int kAddFolderButtonId = 10080;
constexpr int kImportITunesButtonId = 10081;
constexpr int kLoadListButtonId = 10082;
// The user data of the start-up offer (its greeting differs).
constexpr int kAddFilesStartupUserData = 100;

// What the dialog's buttons run; a null entry is skipped (a query reads 0).
struct TAddFilesServices {
  void (*addFiles)() = nullptr;               // choose files for the playlist
  QVControlCallback addFolder = nullptr;      // (0, 0, -1)
  QVControlCallback loadList = nullptr;       // (100, 0, -1): the list is added
  QVControlCallback stopSearch = nullptr;     // (-1, -1, deck)
  void (*importITunes)() = nullptr;           // repainting already suspended
  int (*hasPlaylist)() = nullptr;             // 1 when the playlist control exists
  int (*isSearchActive)() = nullptr;          // 1 when a search filters its list
  void (*enablePlaylistRedraw)(int enable) = nullptr;
};
// Installs services (copied); null installs an empty table.
void SetAddFilesServices(const TAddFilesServices* services);

class CEventsAddDialog : public wxDialog {
 public:
  CEventsAddDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                   const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = wxDEFAULT_DIALOG_STYLE, const wxString& name = wxDialogNameStr);

 private:
  void OnAddFiles(wxCommandEvent& event);
  void OnAddFolder(wxCommandEvent& event);
  void OnImportITunes(wxCommandEvent& event);
  void OnLoadList(wxCommandEvent& event);
  // Ends the modal run (or hides a modeless one) after an action.
  void Finish();

  wxDECLARE_EVENT_TABLE();
};

// Greeting label over the four buttons, then one centred row of them; the
// folder button is the default one.
wxSizer* BuildAddFilesLayout(wxWindow* parent, bool fit, bool setSizer);
// The greeting: "txt_add_dialog_msg1" for the start-up offer, else
// "txt_add_dialog_msg2", followed directly by "txt_add_dialog_msg3".
wxString AddFilesGreeting(int userData);
// Control callback of `add` (user data 100: the start-up offer, skipped when
// the start-up greeting is switched off).
void RunAddFilesDialog(int value, int userData, int deck);
