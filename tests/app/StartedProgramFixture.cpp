#include "StartedProgramFixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <thread>

#include "app/core/AppFolders.h"
#include "app/core/AppGlobals.h"
#include "app/startup/ApplicationCore.h"
#include "app/startup/HalvorsmereApp.h"
#include "app/main/SubsystemHooks.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/loading/QVMainWindow.h"

namespace hmtest {

void StartedProgramFixture::SetUp() {
  WxAppTest::SetUp();
  if (const char* home = std::getenv("HOME")) FOldHome = home;
  setenv("HOME", FHome.Path().c_str(), 1);
  mkdir((FHome / "Documents").c_str(), 0755);
  unsetenv("XDG_CONFIG_HOME");
  SetInstallFolderOverride(HM_BINARY_DIR);
  InstallSubsystemHooks();
  InstallSkinLanguageVocabulary();
  SetScreenSizeProbe(nullptr);
}

void StartedProgramFixture::TearDown() {
  if (g_mainWindow) g_mainWindow->Close(true);
  ProcessEvents();
  EndApplication();
  SetScreenSizeProbe(nullptr);
  SetInstallFolderOverride(wxString());
  if (!FOldHome.empty()) setenv("HOME", FOldHome.c_str(), 1);
}

bool StartedProgramFixture::RunUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace hmtest
