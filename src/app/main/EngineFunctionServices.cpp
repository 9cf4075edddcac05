/*
 * Lends the controllers' engine functions a table of callbacks for list navigation, deck loading,
 * settings, the tempo dialog and line inputs. g_browserFocus decides whether a cursor move goes to
 * the browser or to the playlist. Moves and focus changes both end in ShowListFocus, which keeps
 * what is drawn in step with that flag.
 */
#include "app/main/EngineFunctionServices.h"

#include "app/core/AppSettings.h"
#include "app/core/SkinControlAccess.h"
#include "app/handlers/DeckTransportHandlers.h"
#include "app/handlers/LibraryHandlers.h"
#include "controllers/EngineFunctions.h"
#include "dialogs/BpmDialog.h"
#include "library/CQVBrowser.h"
#include "library/CQVPlaylist.h"

namespace {

CQVPlaylist* ListPlaylist() { return FindSkinControlAs<CQVPlaylist>("playlist", -1); }

// The focused view is drawn as active, the other as inactive.
void ShowListFocus() {
  if (CQVBrowser* browser = GetBrowser()) browser->SetActive(g_browserFocus ? 1 : 0);
  if (CQVPlaylist* playlist = ListPlaylist()) playlist->SetActive(g_browserFocus ? 0 : 1);
}

void MoveListCursor(int steps) {
  if (g_browserFocus) {
    if (CQVBrowser* browser = GetBrowser()) {
      // Only the direction counts in the tree.
      if (steps < 0)
        browser->SelectPreviousRow();
      else
        browser->SelectNextRow();
    }
  } else if (CQVPlaylist* playlist = ListPlaylist()) {
    // Unlike in the tree, the step count matters here. From row 2, a move of -5 gives -3 and is
    // set as row 0.
    const int cursor = playlist->GetMainCursor() + steps;
    playlist->SetMainCursor(cursor > 0 ? cursor : 0);
  }
  ShowListFocus();
}

void FocusListView(int browser) {
  // A negative value toggles, 0 picks the playlist and a positive value the browser: -1 while the
  // browser has the focus gives 0. The flag is stored as exactly 0 or 1.
  g_browserFocus = browser < 0 ? (g_browserFocus ? 0 : 1) : (browser ? 1 : 0);
  ShowListFocus();
}

void LoadListSelection(int deck) { ScriptDeckLBLoad(0, 0, deck); }

// As a press of the deck's `deck_analogin` button (user data -1).
void SwitchDeckLineInput(int on, int deck) { OnDeckAnalogInPress(on, -1, deck); }

}  // namespace

void InstallEngineFunctionServices() {
  TEngineFunctionServices services;
  services.moveListCursor = &MoveListCursor;
  services.focusListView = &FocusListView;
  services.writeIntSetting = &WriteSettingInt;
  services.loadListSelection = &LoadListSelection;
  services.isTempoDialogOpen = &IsBpmDialogOpen;
  services.closeTempoDialog = &CloseBpmDialog;
  services.pressTempoDialogOk = &PressBpmDialogOk;
  services.pressTempoDialogTap = &PressBpmDialogTap;
  services.switchDeckLineInput = &SwitchDeckLineInput;
  SetEngineFunctionServices(&services);
}
