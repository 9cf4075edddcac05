#pragma once
// Lends the channel edition what its command executor needs of the program
// (decks, skin controls, the main window) and wakes the main window with
// command event 128 for it. Installed once by InstallSubsystemHooks.
class wxWindow;

void InstallChannelEditionServices();
// The setChannelEditionWindow hook: the window the server wakes; null stops
// the server and the venue edition first.
void SetChannelEditionWindow(wxWindow* mainWindow);
// The processGuiSyncQueue hook (GUI thread).
void ProcessGuiSyncQueue();
