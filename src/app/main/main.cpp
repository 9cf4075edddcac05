// The program's entry: installs the subsystems' functions, then lets the
// toolkit run the application object.
#include <wx/app.h>

#include "app/startup/HalvorsmereApp.h"
#include "app/main/SubsystemHooks.h"
#include "controllers/ControllerScripts.h"
#include "controllers/QVScriptEngine.h"

namespace {

class HalvorsmereMain : public HalvorsmereApp {
 public:
  bool OnInit() override {
    InstallSubsystemHooks();
    return HalvorsmereApp::OnInit();
  }

  int OnExit() override {
    // Shutdown has unloaded the scripts; a start that failed half-way may
    // not have, and the engine must go before its start does.
    UnloadControllerScripts();
    return HalvorsmereApp::OnExit();
  }

 private:
  // The script engine is started once for the process and outlives every
  // script the run loads (shutdown unloads them before the app goes).
  QVScriptEngineProcess FScriptEngine;
};

}  // namespace

wxIMPLEMENT_APP(HalvorsmereMain);
