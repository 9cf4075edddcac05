#pragma once
// What start-up and shutdown call of the subsystems beside the application
// core (controllers, video, dialogs, channel edition). Those libraries do not
// sit below this one, so the program's entry installs their functions here
// before the application starts; an entry left null is skipped (a reader of
// a setting then reads 0, a factory gives nothing). GUI thread only.
class wxWindow;
class wxKeyEvent;
class CQVAudioRouter;
class QVPreferences;

struct TAppSubsystemHooks {
  // Controllers: MIDI and HID devices, scripts, shortcut files.
  void (*enumerateMidiDevices)(int withInputs) = nullptr;
  void (*initHardwareControllers)() = nullptr;
  void (*deinitHardwareControllers)() = nullptr;
  void (*loadKeyboardShortcuts)(const char* path) = nullptr;
  void (*saveKeyboardShortcuts)(const char* path) = nullptr;
  void (*loadMidiShortcuts)(const char* path) = nullptr;
  void (*saveMidiShortcuts)(const char* path) = nullptr;
  void (*processMidiQueue)() = nullptr;
  // Key events of every window: mode 1 down, 2 up, 0 character.
  void (*processKeyboardShortcut)(wxKeyEvent& event, int mode) = nullptr;

  // Dialogs: the preferences store with its change callback (reads the file,
  // registers the defaults, applies every value: this opens the sound
  // devices through router). Returns the store, which the caller owns.
  QVPreferences* (*initPreferences)(wxWindow* mainWindow, const char* path,
                                    CQVAudioRouter* router) = nullptr;
  // Destroys the preferences dialog (the store stays with its owner).
  void (*destroyPreferencesDialog)() = nullptr;

  // Video: the output window (null when none), its removal and its rectangle.
  wxWindow* (*createVideoWindow)(wxWindow* mainWindow) = nullptr;
  void (*destroyVideoWindow)(wxWindow* videoWindow) = nullptr;

  // Channel edition: non-zero when its configuration switches video off.
  int (*isVideoOutputDisabled)() = nullptr;
};

void SetAppSubsystemHooks(const TAppSubsystemHooks* hooks);
const TAppSubsystemHooks& GetAppSubsystemHooks();
