#pragma once
// Start-up and shutdown of the whole system, and the work the three
// application threads hand to the GUI thread.
#include <wx/gdicmn.h>

class QVMainWindow;

// Brings the system up once the main window exists (GUI thread, before the
// event loop). Stops after the screen check on a screen below 900 x 600.
void InitializeApplication(QVMainWindow* mainWindow);
// The main window's close callback: saves and tears everything down. Does
// nothing once the main window slot is clear, so a second close is harmless.
void UninitializeApplication(int value, int userData, int deck);

// Asks the next GUI tick to close the program (saving everything). Safe in a
// signal handler.
void RequestApplicationClose();
// The GUI tick (command event 32).
void OnGuiTick();
// The poster thread's body: posts command event 32 unless one is pending.
int PostGuiTick(void* user);
int DeckUpdateThreadProc(void* user);

// The screen size the start-up check reads; tests replace the probe (null:
// the primary display).
using ScreenSizeProbe = wxSize (*)();
void SetScreenSizeProbe(ScreenSizeProbe probe);
