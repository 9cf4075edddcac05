#pragma once
// Controllers as start-up and shutdown call them. Only the least is here so
// far: no controller is known yet, so each call logs nothing and changes
// nothing. The MIDI ports are in MidiDevices.h, the MIDI queue in
// MidiQueue.h, the keyboard and MIDI shortcuts in Shortcuts.h and
// ShortcutFiles.h.

// Matches and starts the connected controllers with their scripts.
void InitHardwareControllers();
// Closes the MIDI and HID devices and unloads the scripts.
void DeinitHardwareControllers();
