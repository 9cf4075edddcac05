// The GUI tick and the bodies of the three application threads.
#include <wx/event.h>

#include "app/AppGlobals.h"
#include "app/ApplicationCore.h"
#include "app/AutoMix.h"
#include "app/BackgroundAnalysis.h"
#include "app/DeckLoading.h"
#include "app/DeckTransportHandlers.h"
#include "common/ScreenSaver.h"
#include "effects/CpuFeatures.h"
#include "skin/QVMainWindow.h"

std::atomic<int> g_closeRequested{0};

void RequestApplicationClose() { g_closeRequested.store(1); }

void OnGuiTick() {
  // A tick queued before shutdown cleared the main window finds nothing to do.
  if (!g_mainWindow) {
    g_guiTickPending.store(0);
    return;
  }
  // A termination signal closes the program as its close button would, but
  // without asking: everything is saved.
  if (g_closeRequested.exchange(0)) {
    g_guiTickPending.store(0);
    g_mainWindow->Close(true);
    return;
  }
  g_guiTickCounter = (g_guiTickCounter + 1) % 10;
  if (g_guiTickCounter == 0) TickHook();
  if (g_analysisResultsPending.exchange(0)) ReleaseAnalysisResults();
  for (int deck = 0; deck < kDeckCount; ++deck) ProcessDeckSongLoaded(deck);
  if (g_guiTickCounter % 2 == 1) AutoMixTick(nullptr);
  g_guiTickPending.store(0);
}

int PostGuiTick(void* user) {
  auto* window = static_cast<QVMainWindow*>(user);
  if (!window || g_guiTickPending.exchange(1)) return 0;
  wxQueueEvent(window, new wxCommandEvent(wxEVT_MENU, kMainWindowGuiTickCommand));
  return 0;
}

namespace {

// Both workers run signal processing (scratch follow-up, analysis): flush
// denormals on their first run.
void PrepareSignalThread() {
  thread_local bool prepared = false;
  if (prepared) return;
  SetThreadDenormalMode();
  prepared = true;
}

}  // namespace

int DeckUpdateThreadProc(void*) {
  PrepareSignalThread();
  DeckUpdaterTick();
  return 0;
}
