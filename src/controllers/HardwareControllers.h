#pragma once
// Controllers as start-up and shutdown call them (ControllerHost.cpp): the
// start loads the controller scripts, the shutdown unloads them and the
// script engine. No device is matched to a script yet. The MIDI ports are in
// MidiDevices.h, the MIDI queue in MidiQueue.h, the keyboard and MIDI
// shortcuts in Shortcuts.h and ShortcutFiles.h. GUI thread only.

// Loads the controller scripts and starts the controllers.
void InitHardwareControllers();
// Closes the MIDI and HID devices and unloads the scripts.
void DeinitHardwareControllers();
