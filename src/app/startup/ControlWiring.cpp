/*
 * Finds skin controls by name and deck, stores handler functions in their callback slots and fills
 * in their texts. A lookup that finds nothing is skipped, so a skin need not contain every control
 * named here. The work runs in two passes: each wires some buttons directly, then hands its pass
 * value to every handler family. The first pass also applies labels and hints, which can be run
 * again on their own because they touch no callbacks. Deck -1 stands for a control that belongs to
 * no deck.
 */
#include "app/startup/ControlWiring.h"

#include <wx/dnd.h>

#include "app/core/AppGlobals.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/handlers/ControlWiringRows.h"
#include "app/handlers/LibraryHandlers.h"
#include "app/core/SkinControlAccess.h"
#include "common/LanguageTexts.h"
#include "library/CQVDropTarget.h"
#include "library/CQVPlaylist.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/loading/QVSkinCatalogue.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/loading/SkinControlFactory.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/loading/SkinLoader.h"

namespace {

// The list kind of the second playlist, as the library handlers read it.

// Control types (columns of the action table) that take a label or a hint.
enum : int {
  kTypeButton = 1,
  kTypeSlider = 2,
  kTypeTextArea = 3,
  kTypeImage = 4,
  kTypeDropDownList = 7,
  kTypeBrowser = 8,
  kTypeList = 9,
  kTypeEditArea = 10,
  kTypeVUMeter = 11,
  kTypeSoundDisplay = 12,
  kTypeXYPad = 13,
};

// Handlers of subsystems beside the core are reached through their hooks at
// the moment of the call, so a control wired before the hooks are installed
// still finds them; a hook left null makes the control do nothing.
using HookHandler = void (*TAppSubsystemHooks::*)(int, int, int);
// The hook is a template argument, so each one yields its own function with the three-int callback
// signature and needs no stored state.
template <HookHandler Hook>
void CallHook(int value, int userData, int deck) {
  if (auto handler = GetAppSubsystemHooks().*Hook) handler(value, userData, deck);
}

// Bit flags, so one call can fill several slots: kRelease | kRightRelease is 2 + 8 = 10.
enum TButtonSlot { kPress = 1, kRelease = 2, kRightPress = 4, kRightRelease = 8 };

// Slots whose bit is not set keep the callback they had.
void WireStartupButton(const char* name, int deck, int slots, QVControlCallback handler) {
  auto* button = FindSkinControlAs<CQVButton>(name, deck);
  if (!button) return;
  if (slots & kPress) button->FPressCallback = handler;
  if (slots & kRelease) button->FReleaseCallback = handler;
  if (slots & kRightPress) button->FRightPressCallback = handler;
  if (slots & kRightRelease) button->FRightReleaseCallback = handler;
}

void WireWindowButtons() {
  WireStartupButton("reload_skin", -1, kPress, &OnReloadSkin);
  for (const char* name : {"minimize", "minimize2"}) WireStartupButton(name, -1, kRelease, &OnMinimizeButton);
  for (const char* name : {"maximize", "maximize2"}) WireStartupButton(name, -1, kRelease, &ToggleFullScreen);
  for (const char* name : {"close", "close2"}) WireStartupButton(name, -1, kRelease, &OnCloseButton);
}

void WireDialogButtons() {
  WireStartupButton("add", -1, kRelease, &CallHook<&TAppSubsystemHooks::runAddFilesDialog>);
  for (const char* name : {"cfg", "cfg2"})
    WireStartupButton(name, -1, kRelease | kRightRelease, &CallHook<&TAppSubsystemHooks::showPreferencesDialog>);
  for (const char* name : {"about", "about2"})
    WireStartupButton(name, -1, kPress | kRightPress, &CallHook<&TAppSubsystemHooks::showAboutBox>);
  WireStartupButton("learn", -1, kRelease | kRightRelease, &CallHook<&TAppSubsystemHooks::setLearnMode>);
  const QVControlCallback editBpm = &CallHook<&TAppSubsystemHooks::onDeckEditBpmClick>;
  for (int deck = 0; deck < kDeckCount; ++deck) {
    // The button and the BPM text share one handler, so both carry the same user data, 0.
    if (auto* button = FindSkinControlAs<CQVButton>("deck_edit_bpm", deck)) button->SetUserData(0);
    WireStartupButton("deck_edit_bpm", deck, kRelease | kRightRelease, editBpm);
    if (auto* bpm = FindSkinControlAs<CQVStaticText>("deck_bpm", deck)) {
      bpm->SetUserData(0);
      bpm->FPressCallback = editBpm;
      bpm->FRightPressCallback = editBpm;
    }
  }
}

void WireDialogButtonsAfterLists() {
  WireStartupButton("list_tag_edit", -1, kRelease, &CallHook<&TAppSubsystemHooks::runTagEditorDialog>);
  WireStartupButton("karaoke_singers", -1, kRelease, &CallHook<&TAppSubsystemHooks::onKaraokeSingersClick>);
  for (int deck = 0; deck < kDeckCount; ++deck) {
    auto* jog = FindSkinControlAs<CQVSlider>("deck_jw", deck);
    if (!jog) continue;
    jog->OnReleaseCallback = &CallHook<&TAppSubsystemHooks::onDeckJogWheelSlider>;
    jog->SetMax(100);
  }
  if (g_mainWindow) g_mainWindow->SetActivateCallback(&OnMainWindowActivate);
}

// Called once in each pass with a different value; a new handler family must be added here to be
// wired at all.
void WireAllRows(int pass) {
  WireDeckTransportRows(pass);
  WireLoopCueRows(pass);
  WireMixerRows(pass);
  WireEffectsMenuRows(pass);
  WireLibraryRows(pass);
  WireSamplerTransferRows(pass);
  WireAutoMixRows(pass);
}

// Types outside this list, such as 5 and 6, are passed over before any control is looked up.
bool TakesLabelOrHint(int type) {
  switch (type) {
    case kTypeButton:
    case kTypeSlider:
    case kTypeTextArea:
    case kTypeImage:
    case kTypeDropDownList:
    case kTypeBrowser:
    case kTypeList:
    case kTypeEditArea:
    case kTypeVUMeter:
    case kTypeSoundDisplay:
    case kTypeXYPad:
      return true;
    default:
      return false;
  }
}

// A button gets its label and then its hint. A text area whose action has a label gets only that
// text and no tool tip; every other type gets only the hint.
void LabelOrHint(QVCustomControl* control, int id, int type) {
  const wxString label = GetActionLabel(id);
  const wxString hint = GetActionHint(id);
  if (type == kTypeButton) {
    if (auto* button = dynamic_cast<CQVButton*>(control)) button->SetLabel(label.utf8_str().data());
  } else if (type == kTypeTextArea && IsActionLabel(id)) {
    if (auto* text = dynamic_cast<CQVStaticText*>(control)) text->SetText(label.utf8_str());
    return;
  }
  // An empty hint leaves the control's present tool tip in place.
  if (!hint.empty()) control->SetToolTip(hint);
}

// The deck label names its deck: the language file's text with its "%c"
// replaced by the deck letter. The text is data, never used as a format.
wxString DeckLabel(const wxString& label, int deck) {
  // Deck 1 turns "Deck %c" into "Deck B".
  wxString out = label;
  out.Replace("%c", wxString(static_cast<wxChar>('A' + deck)));
  out.Replace("%%", "%");
  return out;
}

void OnFilesDroppedOnWindow(const wxArrayString& names, void*, int) { OnFilesDropped(names); }

}  // namespace

void ApplyControlLabelsAndHints() {
  // Id 0 and the last id, kSkinActionCount - 1, are left out.
  for (int id = 1; id < kSkinActionCount - 1; ++id) {
    const int type = GetActionControlType(id);
    if (!TakesLabelOrHint(type)) continue;
    // A global action runs the inner loop once with deck -1; the others run it from 0 to
    // kDeckCount - 1.
    const int first = IsActionGlobal(id) ? -1 : 0;
    const int last = IsActionGlobal(id) ? -1 : kDeckCount - 1;
    for (int deck = first; deck <= last; ++deck)
      if (QVCustomControl* control = g_controls[ControlSlot(id, deck)]) LabelOrHint(control, id, type);
  }
  // The second about button shows the label of "about". This comes after the loop so that it
  // replaces whatever the loop gave the button.
  if (auto* about2 = FindSkinControlAs<CQVButton>("about2", -1))
    about2->SetLabel(GetActionLabel(GetActionIdByName("about")).utf8_str().data());
  // Also has to follow the loop, which may write the raw text with its "%c" still in it.
  const wxString deckLabel = GetActionLabel(GetActionIdByName("label_deck"));
  for (int deck = 0; deck < kDeckCount; ++deck)
    if (auto* text = FindSkinControlAs<CQVStaticText>("label_deck", deck))
      text->SetText(DeckLabel(deckLabel, deck).utf8_str());
}

void OnMainWindowActivate(int, int, int) {}

void InstallFileDropHandlers() {
  if (g_mainWindow) {
    // The window takes ownership of its drop target and deletes it, so it must not be deleted
    // here.
    auto* target = new MyFileDropTarget(g_mainWindow);
    target->FFilesCallback = &OnFilesDroppedOnWindow;
    g_mainWindow->SetDropTarget(target);
  }
  // The playlist has its own drop callback; both routes end in OnFilesDropped.
  if (auto* playlist = FindSkinControlAs<CQVPlaylist>("playlist", -1))
    playlist->SetFileDropCallback(&OnFilesDroppedOnWindow);
}

void WireControlCallbacks() {
  WireWindowButtons();
  WireDialogButtons();
  WireAllRows(kWiringFirstPass);
  ApplyControlLabelsAndHints();
}

void WireControlCallbacksAfterLists() {
  WireDialogButtonsAfterLists();
  WireAllRows(kWiringAfterLists);
}
