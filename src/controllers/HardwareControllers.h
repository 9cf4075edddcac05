#pragma once
// Controllers and shortcuts as start-up and shutdown call them. Only the
// least is here so far: no controller or shortcut is known yet, so each call
// logs nothing and changes nothing. The MIDI ports are in MidiDevices.h, the
// MIDI queue in MidiQueue.h.

// Matches and starts the connected controllers with their scripts.
void InitHardwareControllers();
// Closes the MIDI and HID devices and unloads the scripts.
void DeinitHardwareControllers();
// The keyboard and MIDI shortcut files (UTF-8 paths).
void LoadKeyboardShortcuts(const char* path);
void SaveKeyboardShortcuts(const char* path);
void LoadMidiShortcuts(const char* path);
void SaveMidiShortcuts(const char* path);
