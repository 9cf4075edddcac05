#pragma once
// The effects menu of the main window (command ids 1500 to 2500). GUI thread.

// Builds the menu from the scanned-effect registry.
void BuildEffectsMenu();
// Command events 1500 to 2500 of the main window.
void OnEffectsMenuCommand(int id);
