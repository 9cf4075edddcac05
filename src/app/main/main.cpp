// The program's entry: installs the subsystems' functions, then lets the
// toolkit run the application object.
#include <wx/app.h>

#include "app/startup/HalvorsmereApp.h"
#include "app/main/SubsystemHooks.h"

namespace {

class HalvorsmereMain : public HalvorsmereApp {
 public:
  bool OnInit() override {
    InstallSubsystemHooks();
    return HalvorsmereApp::OnInit();
  }
};

}  // namespace

wxIMPLEMENT_APP(HalvorsmereMain);
