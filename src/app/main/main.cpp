// The program's entry: reads its own options, installs the subsystems'
// functions, then lets the toolkit run the application object.
#include <wx/app.h>

#include <cstdio>
#include <string>

#include "app/main/ProgramOptions.h"
#include "app/main/SubsystemHooks.h"
#include "app/main/VenueEdition.h"
#include "app/startup/HalvorsmereApp.h"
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

wxIMPLEMENT_APP_NO_MAIN(HalvorsmereMain);

int main(int argc, char** argv) {
  TProgramOptions options;
  std::string error;
  if (!ParseProgramOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "%s\n\n%s", error.c_str(), ProgramUsageText(argv[0]).c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(ProgramUsageText(argv[0]).c_str(), stdout);
    return 0;
  }
  if (options.venue) SetVenueStart(options.systemNumber, options.coreId);
  return wxEntry(argc, argv);
}
