/*
 * Creates the controls a skin can place and arranges those with a fixed home.
 * CreateAllSkinControls walks the action table, has CreateSkinControl build one control per global
 * action or one per deck, and stores them in g_controls, where the skin loader later finds them.
 * It then sets up the main group and the "Confirm" dialog, whose controls replace four table
 * entries. The playlist and browser come from function pointers that must be installed before the
 * main window is built. The remaining functions are callbacks on the main window and the browser's
 * drive refresh.
 */
#include "skin/loading/SkinControlFactory.h"

#include "common/DebugLog.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVDropDownList.h"
#include "skin/controls/CQVDropZone.h"
#include "skin/controls/CQVEditText.h"
#include "skin/controls/CQVImage.h"
#include "skin/controls/CQVPad.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVSoundDisplay.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/controls/CQVVUMeter.h"
#include "skin/controls/CSpecialBeatPos.h"
#include "skin/controls/CSpecialLHButton.h"
#include "skin/controls/CSpecialLHFlow.h"
#include "skin/controls/CSpecialWheel.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/windows/QVCustomPanel.h"
#include "skin/windows/QVDialogWindow.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/SkinControlTable.h"

namespace {
constexpr int kMainGroupPanels = 9;

// Read when list controls are created and again whenever the browser's tree is rebuilt.
TListControlCreators s_listCreators;

QVCustomControl* BareListControl(wxWindow* parent, int controlId, int deck) {
  return new QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, wxWANTS_CHARS, wxID_ANY);
}

void LearnSetup(QVCustomControl* control, int keySlots, int midiLearnable) {
  control->SetKeySlotCount(keySlots);
  control->SetMidiLearnable(midiLearnable);
}
}  // namespace

// Types without a case, such as 5, 14 and 18, give null. The new control is a child window of
// parent, which deletes it, so callers don't delete it themselves. Buttons, sliders and sound
// displays get a learn set-up here; the other types keep what their constructors set.
QVCustomControl* CreateSkinControl(int controlType, wxWindow* parent, int controlId, int deck,
                                   wxWindow*) {
  QVCustomControl* control = nullptr;
  switch (controlType) {
    case 1:
      control = new CQVButton(parent, controlId, deck, wxID_ANY);
      LearnSetup(control, 1, 1);
      break;
    case 2:
      control = new CQVSlider(parent, controlId, deck);
      LearnSetup(control, 2, 1);
      break;
    case 3: control = new CQVStaticText(parent, controlId, deck); break;
    case 4: control = new CQVImage(parent, controlId, deck); break;
    case 6: control = new CQVDropZone(parent, controlId, deck); break;
    case 7: control = new CQVDropDownList(parent, controlId, deck); break;
    case 8:
      // The browser is handed the playlist control. CreateAllSkinControls goes through the ids in
      // rising order, so the playlist (420) is made before the browser (422).
      control = s_listCreators.createBrowser
                    ? s_listCreators.createBrowser(parent, controlId, deck, g_controls[kPlaylistId])
                    : BareListControl(parent, controlId, deck);
      break;
    case 9:
      control = s_listCreators.createPlaylist
                    ? s_listCreators.createPlaylist(parent, controlId, deck)
                    : BareListControl(parent, controlId, deck);
      break;
    case 10: control = new CQVEditText(parent, controlId, deck); break;
    case 11: control = new CQVVUMeter(parent, controlId, deck); break;
    case 12:
      control = new CQVSoundDisplay(parent, controlId, deck);
      LearnSetup(control, 0, 1);
      break;
    case 13: control = new CQVPad(parent, controlId, deck); break;
    case 15: control = new CSpecialLHButton(parent, controlId, deck); break;
    case 16: control = new CSpecialWheel(parent, controlId, deck); break;
    case 17: control = new CSpecialBeatPos(parent, controlId, deck); break;
    case 19: control = new CSpecialLHFlow(parent, controlId, deck); break;
    default: break;
  }
  return control;
}

void CreateAllSkinControls(QVMainWindow* mainWindow) {
  for (int id = 1; id < kSkinActionCount - 1; ++id) {
    const int type = GetActionControlType(id);
    // Type 0 marks an action without a control; its slot is left alone.
    if (type == 0) continue;
    if (IsActionGlobal(id)) {
      // A global control is stored at its own id, with deck -1.
      g_controls[id] = CreateSkinControl(type, mainWindow, id, -1, mainWindow);
      if (!g_controls[id]) DebugLog("global control NOT created - id %d", id);
      continue;
    }
    // Other actions get one control for each deck from 0 to 3, each at the slot ControlSlot
    // computes. A type the factory doesn't know leaves null there, so readers of the table must
    // test for it.
    for (int deck = 0; deck < 4; ++deck) {
      const int slot = ControlSlot(id, deck);
      g_controls[slot] = CreateSkinControl(type, mainWindow, id, deck, mainWindow);
      if (!g_controls[slot]) DebugLog("deck control NOT created - id %d (idx %d)", id, slot);
    }
  }

  // Replaces the set-up the factory gave it as a button (1, 1): the learn button itself gets no
  // key slot and can't be learned.
  if (QVCustomControl* learn = g_controls[kLearnButtonId]) LearnSetup(learn, 0, 0);

  // The pointer is tested against the browser, then the second playlist; anywhere else the wheel
  // turns the main playlist.
  mainWindow->SetWheelTargets(kPlaylistId, kBrowserId, kSecondPlaylistId);

  g_mainGroup = new QVCustomGroup(mainWindow, 10, 10, 800, 200, 0);
  // The panels must exist before GetPanel(0) below can return the page for the lists.
  for (int i = 0; i < kMainGroupPanels; ++i) g_mainGroup->AddPanel();
  QVCustomPanel* firstPage = g_mainGroup->GetPanel(0);
  for (int id : {kPlaylistId, kBrowserId}) {
    QVCustomControl* control = g_controls[id];
    if (!control) continue;
    // The two lists live on the first page for good. Clearing FReparentable marks them so that a
    // skin load, which takes other controls back to the main window, leaves them there.
    control->Reparent(firstPage);
    control->FReparentable = 0;
  }

  // The loop above may have made these four as children of the main window. They are destroyed and
  // their slots cleared before the dialog's own versions take the same ids, so the table holds no
  // pointer to a destroyed control.
  for (int id : {kDialogOkId, kDialogCancelId, kDialogMessageId, kDialogInputId}) {
    if (g_controls[id]) g_controls[id]->Destroy();
    g_controls[id] = nullptr;
  }
  // Owned by the main window as its child; no pointer to it is kept here.
  auto* confirm = new QVDialogWindow(mainWindow, "Confirm", 10, 10, 400, 300);
  // The button reports the toolkit's OK or Cancel id as its deck.
  auto* ok = new CQVButton(confirm, kDialogOkId, wxID_OK, wxID_OK);
  auto* cancel = new CQVButton(confirm, kDialogCancelId, wxID_CANCEL, wxID_CANCEL);
  g_controls[kDialogOkId] = ok;
  g_controls[kDialogCancelId] = cancel;
  g_controls[kDialogMessageId] = new CQVStaticText(confirm, kDialogMessageId, -1);
  g_controls[kDialogInputId] = new CQVEditText(confirm, kDialogInputId, -1);
  confirm->SetDefaultItem(ok);
  for (int id : {kDialogOkId, kDialogCancelId, kDialogMessageId, kDialogInputId})
    g_controls[id]->FReparentable = 0;
}

void RefreshBrowserDrives() {
  if (!GetSkinMainWindow()) return;
  // The slot is empty when no browser was created, and the rebuild function is null until the
  // library layer installs it.
  if (g_controls[kBrowserId] && s_listCreators.rebuildBrowserTree)
    s_listCreators.rebuildBrowserTree(g_controls[kBrowserId]);
}

// Call this before the main window is constructed: controls already created are not replaced, so a
// bare list control would stay.
void SetListControlCreators(const TListControlCreators& creators) { s_listCreators = creators; }

void OnMinimizeButton(int, int, int) {
  if (QVMainWindow* main = GetSkinMainWindow()) main->Iconize(true);
}

void OnCloseButton(int, int, int) {
  // Close(false) lets the window's close handler veto, for example after asking the user.
  if (QVMainWindow* main = GetSkinMainWindow()) main->Close(false);
}

void EmptyButtonCallback(int, int, int) {}
