#pragma once
// Start-up and shutdown of the whole system, and the work the three
// application threads hand to the GUI thread.
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <string>
#include <vector>

class QVMainWindow;
class CQVMixerChannel;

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
// A message the GUI tick raised: shown through the dialog gateway after the
// tick has returned, never inside it. GUI thread.
void PostTickMessage(const wxString& text, const wxString& caption);
// Back to the state of a fresh run (start-up and tests).
void ResetGuiTickState();
// The poster thread's body: posts command event 32 unless one is pending.
int PostGuiTick(void* user);
int DeckUpdateThreadProc(void* user);

// The effect chains kept in the Settings folder: each existing channel with
// its file ("fx_decka.zfx" to "fx_deckd.zfx", "fx_sampler.zfx", "fx_mic.zfx",
// "fx_master.zfx").
struct TEffectChainFile {
  CQVMixerChannel* channel;
  std::string path;  // UTF-8
};
std::vector<TEffectChainFile> EffectChainFiles();

// The screen size the start-up check reads; tests replace the probe (null:
// the primary display).
using ScreenSizeProbe = wxSize (*)();
void SetScreenSizeProbe(ScreenSizeProbe probe);
