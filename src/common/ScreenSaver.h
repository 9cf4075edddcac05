#pragma once
// Keeps the screen saver off while the application runs. GUI thread. Where no
// screen saver can be reached both calls do nothing.

// Remembers whether the screen saver is on and, when it is, switches it off
// for this session (nothing is written to the user's settings).
void DisableScreenSaver();
// Switches it on again when it was on at DisableScreenSaver.
void RestoreScreenSaver();
// Called by the GUI tick next to the processor meter; nothing to do here.
void TickHook();
