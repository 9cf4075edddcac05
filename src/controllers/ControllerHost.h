#pragma once
// The controllers' life cycle around the GUI thread: the start (load the
// controller scripts), the controller tick and the shutdown (unload the
// scripts and the engine). InitHardwareControllers and
// DeinitHardwareControllers are declared in HardwareControllers.h.
// GUI thread only.
#include <string>

// The two folders InitHardwareControllers loads scripts from: the user's
// Controllers folder and the program's "controllers" folder, each ending with
// the path separator (UTF-8).
void SetControllerScriptFolders(const std::string& userFolder, const std::string& programFolder);
// The controller tick, once per GUI tick.
void TickHardwareControllers();
// The tick counter, 0..15.
int GetControllerTickCounter();
// The pause between opening the HID and the MIDI controllers (tests shorten
// it).
void SetControllerStartPauseMs(int ms);
