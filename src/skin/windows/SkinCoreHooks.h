#pragma once
// What the skin layer calls of the layers above it (application core,
// controllers, dialogs). Those layers sit above this one, so they install
// their functions here at start-up; an entry left null is skipped (or reads
// as 0). GUI thread only.

struct TSkinCoreHooks {
  // Non-zero while the program-wide learn mode is on.
  int (*isLearnMode)() = nullptr;
  // Settles a learned MIDI note before the learn target changes.
  void (*finishMidiLearnNote)() = nullptr;
  // Restarts the keyboard slot that the next learned key fills at 0.
  void (*resetLearnKeySlot)() = nullptr;
  // The main window's idle work, (-1, -1, -1).
  void (*onAppIdle)(int, int, int) = nullptr;
  // The periodic GUI update (command event 32 and the main window's timer).
  void (*onGuiTick)() = nullptr;
  // Drains the MIDI queue on the GUI thread (command event 64).
  void (*processMidiQueue)() = nullptr;
  // Carries out the command server's queued requests (command event 128).
  void (*processGuiSyncQueue)() = nullptr;
  // Effects-menu commands 1500 to 2500: (command id, -1, -1).
  void (*onEffectsMenuCommand)(int, int, int) = nullptr;
  void (*showAboutBox)(int, int, int) = nullptr;           // command 5014
  void (*showPreferencesDialog)(int, int, int) = nullptr;  // command 5022
  void (*showEmptyMessageBox)() = nullptr;                 // command 5025
  // The sound devices were reset by their driver: (first, second parameter).
  void (*onAudioDevicesChanged)(long, long) = nullptr;
};

// Installs hooks (copied); null installs an empty table.
void SetSkinCoreHooks(const TSkinCoreHooks* hooks);
const TSkinCoreHooks& GetSkinCoreHooks();

// The learn-mode flag through the hook, 0 without one.
int SkinIsLearnMode();
