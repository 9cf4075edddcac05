#include "app/main/SubsystemHooks.h"

#include "app/core/AppSubsystemHooks.h"
#include "channel/EditionSettings.h"
#include "controllers/HardwareControllers.h"
#include "dialogs/PreferencesSetup.h"
#include "library/LibraryControls.h"
#include "video/VideoWindow.h"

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
  hooks.initPreferences = &InitPreferences;
  hooks.destroyPreferencesDialog = &DestroyPreferencesDialog;
  hooks.createVideoWindow = &CreateVideoWindow;
  hooks.destroyVideoWindow = &DestroyVideoWindow;
  hooks.isVideoOutputDisabled = &IsVideoOutputDisabledByEdition;
  SetAppSubsystemHooks(&hooks);
  RegisterLibraryControls();
}
