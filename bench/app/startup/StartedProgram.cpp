/*
 * Drives the wx event loop by hand, both to pump events and to wait up to 30 seconds for closed
 * windows to go.
 */
#include "StartedProgram.h"

#include <wx/app.h>
#include <wx/toplevel.h>

#include <chrono>

#include "app/core/AppGlobals.h"
#include "app/startup/HalvorsmereApp.h"
#include "skin/loading/QVMainWindow.h"

void ProcessProgramEvents() {
  wxTheApp->ProcessPendingEvents();
  while (wxTheApp->Pending()) wxTheApp->Dispatch();
}

bool StopStartedProgram() {
  if (!wxTheApp) return true;
  if (g_mainWindow) g_mainWindow->Close(true);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    ProcessProgramEvents();
    wxTheApp->ProcessIdle();
  } while (!wxTopLevelWindows.IsEmpty() && std::chrono::steady_clock::now() < end);
  // Reached after a timeout too, so a false result still means the application was ended.
  EndApplication();
  return wxTopLevelWindows.IsEmpty();
}
