#pragma once
// What start-up and shutdown call of the subsystems beside the application
// core (controllers, video, dialogs, channel edition). Those libraries do not
// sit below this one, so the program's entry installs their functions here
// before the application starts; an entry left null is skipped (a reader of
// a setting then reads 0, a factory gives nothing). GUI thread only.
class wxWindow;
class wxString;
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
  // The window the MIDI queue posts its command event 64 to (null: none).
  void (*setMidiQueueWindow)(wxWindow* mainWindow) = nullptr;
  // Key events of every window: mode 1 down, 2 up, 0 character.
  void (*processKeyboardShortcut)(wxKeyEvent& event, int mode) = nullptr;

  // Dialogs: the preferences store with its change callback (reads the file,
  // registers the defaults, applies every value: this opens the sound
  // devices through router). Returns the store, which the caller owns.
  QVPreferences* (*initPreferences)(wxWindow* mainWindow, const char* path,
                                    CQVAudioRouter* router) = nullptr;
  // Destroys the preferences dialog (the store stays with its owner).
  void (*destroyPreferencesDialog)() = nullptr;
  // The sound driver asked for a reset: reopens both devices as they are and
  // shows the new latency in the preferences (null: the core reopens them).
  void (*onAudioDevicesChanged)(long first, long second) = nullptr;
  // Raises the preferences dialog above the main window when it is shown
  // (after a skin load).
  void (*raisePreferencesDialog)() = nullptr;

  // Video: the output window (null when none; useOpenGL picks the engine),
  // its removal, its rectangle and full-screen state (read at exit).
  wxWindow* (*createVideoWindow)(wxWindow* mainWindow, int useOpenGL) = nullptr;
  void (*destroyVideoWindow)(wxWindow* videoWindow) = nullptr;
  void (*getVideoWindowRect)(int* x, int* y, int* w, int* h, int* fullScreen) = nullptr;
  // Video: the video switch (the `VideoEnabled` setting), and the previews
  // in the skin (show, x, y, width, height, parent).
  void (*setVideoEnabled)(int enabled) = nullptr;
  int (*isVideoEnabled)() = nullptr;
  void (*placeVideoPreviews)(int show, int x, int y, int w, int h, wxWindow* parent) = nullptr;

  // Channel edition: non-zero when its configuration switches video off.
  int (*isVideoOutputDisabled)() = nullptr;
  // Channel edition: the gain offset in dB added to a song's auto-gain.
  double (*editionGainOffsetDb)() = nullptr;
  // Channel edition: non-zero while its zone automix runs.
  int (*isZoneAutoMixOn)() = nullptr;
  // Channel edition: the window its command server wakes with command event
  // 128 (starts the server when the edition's configuration gives it a port;
  // null stops it), and the executor that event runs.
  void (*setChannelEditionWindow)(wxWindow* mainWindow) = nullptr;
  void (*processGuiSyncQueue)() = nullptr;
  // Channel edition: its start when the program was started as the venue
  // edition (once the settings and lists are read, before the video window),
  // and its share of every GUI tick.
  void (*startChannelEdition)() = nullptr;
  void (*tickChannelEdition)() = nullptr;

  // Controllers: the state table the scripts are notified from, its refresh
  // (every second GUI tick) and the controllers' own tick.
  void (*setControllerState)(const char* name, int deck, int intValue, double value,
                             const char* text) = nullptr;
  void (*sendControllerStateChanges)() = nullptr;
  void (*tickHardwareControllers)() = nullptr;
  // Controllers: learn mode on or off (the `learn` button); the learn-mode
  // flag, and what the skin's controls call before the learn target changes
  // (settle a learned note, restart the key slots at 0).
  void (*setLearnMode)(int value, int userData, int deck) = nullptr;
  int (*isLearnMode)() = nullptr;
  void (*finishMidiLearnNote)() = nullptr;
  void (*resetLearnKeySlot)() = nullptr;
  // Controllers: the jog slider's absolute position turned into jog moves.
  void (*onDeckJogWheelSlider)(int value, int userData, int deck) = nullptr;

  // Video: the output window's placement, its text items, and the names of
  // its effects and transitions (a null or empty list fills nothing).
  void (*setVideoWindowRect)(int x, int y, int w, int h, int fullScreen) = nullptr;
  void (*setVideoTextVisible)(int visible) = nullptr;
  int (*getVideoEffectCount)() = nullptr;
  const char* (*getVideoEffectName)(int index) = nullptr;
  int (*getVideoTransitionCount)() = nullptr;
  const char* (*getVideoTransitionName)(int index) = nullptr;
  void (*setVideoEffect)(int deck, int index) = nullptr;
  void (*setVideoTransition)(int index) = nullptr;

  // Dialogs reached from skin buttons (control-callback form).
  void (*runAddFilesDialog)(int value, int userData, int deck) = nullptr;
  // 1 when the boxes that only advise at start (the add-files offer, the
  // word that no sound card plays) may be shown; runs without anyone at the
  // screen switch them off.
  int (*isStartupAdviceEnabled)() = nullptr;
  void (*runTagEditorDialog)(int value, int userData, int deck) = nullptr;
  void (*onKaraokeSingersClick)(int value, int userData, int deck) = nullptr;
  void (*showPreferencesDialog)(int value, int userData, int deck) = nullptr;
  void (*showAboutBox)(int value, int userData, int deck) = nullptr;
  void (*onDeckEditBpmClick)(int value, int userData, int deck) = nullptr;
  // Dialogs: a borderless stay-on-top frame showing the picture at path, null
  // when the picture cannot be shown (the start-up and shutdown frames).
  wxWindow* (*createPictureFrame)(const wxString& title, const wxString& path) = nullptr;
  // Dialogs: the information window with the picture at path; it hides when
  // its close box is pressed, so the caller may keep it.
  wxWindow* (*createInfoWindow)(wxWindow* parent, const wxString& title, const wxString& path) = nullptr;

  // Video: the video crossfader (0 to 1), and the `enable_video` button:
  // video on and the skin's previews shown when the skin placed them.
  void (*setVideoCrossfader)(float position) = nullptr;
  void (*enableVideoOutput)(int showPreviews) = nullptr;
};

void SetAppSubsystemHooks(const TAppSubsystemHooks* hooks);
const TAppSubsystemHooks& GetAppSubsystemHooks();

// Sets a row of the controllers' state table (skipped while the controllers
// install no table). text null leaves the row's text as it is.
void NotifyControllerState(const char* name, int deck, int intValue, double value = 0.0,
                           const char* text = nullptr);
