#include "controllers/HardwareControllers.h"

// With no shortcut table yet there is nothing to read, and writing would
// replace a user's file with an empty one: both leave the files alone.
void LoadKeyboardShortcuts(const char*) {}
void SaveKeyboardShortcuts(const char*) {}
void LoadMidiShortcuts(const char*) {}
void SaveMidiShortcuts(const char*) {}
