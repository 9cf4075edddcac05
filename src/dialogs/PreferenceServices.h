#pragma once
// What the settings need of the layers beside and above the dialogs (the
// application core, the track library, the controllers): the program's entry
// lends these functions at start-up. An entry left null is skipped (a count
// reads 0). Installed and called on the GUI thread only.

struct TPreferenceServices {
  // Controllers: MIDI inputs and HID devices, and whether a matched script
  // uses them.
  int (*midiInputCount)() = nullptr;
  int (*midiInputName)(int index, char* out) = nullptr;  // out: 250 bytes
  int (*isMidiInputScripted)(int index) = nullptr;
  int (*hidDeviceCount)() = nullptr;
  int (*hidDeviceName)(int index, char* out) = nullptr;  // out: 250 bytes
  int (*isHidDeviceScripted)(int index) = nullptr;
  // Controllers: a row of the state table the scripts are notified from.
  void (*setControllerState)(const char* name, int deck, int value) = nullptr;

  // Application core: a deck's key lock (engine, line input and button), an
  // automix transition started at once, the master limiter on or off, the
  // timecode type of the four line inputs.
  int (*setDeckKeyLock)(int deck, int on) = nullptr;
  void (*startAutoMixTransition)() = nullptr;
  void (*setMasterLimiter)(int on) = nullptr;
  void (*setTimecodeType)(int type) = nullptr;

  // Track library: the browser's keep-history and search-all-lists flags,
  // the playlist's font size adjustment.
  void (*setRememberHistory)(int on) = nullptr;
  void (*setSearchAllLists)(int on) = nullptr;
  void (*setPlaylistFontAdjust)(int value) = nullptr;
};

// Copies services; null installs an empty table.
void SetPreferenceServices(const TPreferenceServices* services);
const TPreferenceServices& GetPreferenceServices();
