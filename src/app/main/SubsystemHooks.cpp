#include "app/main/SubsystemHooks.h"

#include "app/core/AppSubsystemHooks.h"
#include "channel/EditionSettings.h"
#include "controllers/HardwareControllers.h"
#include "controllers/MidiDevices.h"
#include "controllers/MidiQueue.h"
#include "dialogs/BpmDialog.h"
#include "dialogs/ImageWindows.h"
#include "dialogs/PreferencesSetup.h"
#include "dialogs/SmallDialogs.h"
#include "library/LibraryControls.h"
#include "video/VideoWindow.h"

namespace {

void SetMidiQueueMainWindow(wxWindow* mainWindow) { SetMidiQueueWindow(mainWindow); }

}  // namespace

void InstallSubsystemHooks() {
  TAppSubsystemHooks hooks;
  hooks.enumerateMidiDevices = &EnumerateMidiDevices;
  hooks.initHardwareControllers = &InitHardwareControllers;
  hooks.deinitHardwareControllers = &DeinitHardwareControllers;
  hooks.loadKeyboardShortcuts = &LoadKeyboardShortcuts;
  hooks.saveKeyboardShortcuts = &SaveKeyboardShortcuts;
  hooks.loadMidiShortcuts = &LoadMidiShortcuts;
  hooks.saveMidiShortcuts = &SaveMidiShortcuts;
  hooks.processMidiQueue = &ProcessMidiQueue;
  hooks.setMidiQueueWindow = &SetMidiQueueMainWindow;
  hooks.initPreferences = &InitPreferences;
  hooks.destroyPreferencesDialog = &DestroyPreferencesDialog;
  hooks.showAboutBox = &ShowAboutBox;
  hooks.onDeckEditBpmClick = &OnDeckEditBpmClick;
  hooks.createPictureFrame = &CreatePictureFrame;
  hooks.createInfoWindow = &CreateInfoWindow;
  hooks.createVideoWindow = &CreateVideoWindow;
  hooks.destroyVideoWindow = &DestroyVideoWindow;
  hooks.isVideoOutputDisabled = &IsVideoOutputDisabledByEdition;
  SetAppSubsystemHooks(&hooks);
  RegisterLibraryControls();
}
