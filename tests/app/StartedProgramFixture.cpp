/*
 * Gives each test a private home folder and the build's own skins, and pumps the program's events
 * while a test waits. Set-up redirects the environment and installs the hooks, but the test itself
 * starts the application. Tear-down closes the window, drains the events and ends the application
 * before it undoes the folder overrides.
 */
#include "StartedProgramFixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <thread>

#include "app/core/AppFolders.h"
#include "app/core/AppGlobals.h"
#include "app/startup/ApplicationCore.h"
#include "app/startup/HalvorsmereApp.h"
#include "app/main/SubsystemHooks.h"
#include "dialogs/DialogModal.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/windows/QVCustomControl.h"

namespace hmtest {

void StartedProgramFixture::SetUp() {
  WxAppTest::SetUp();
  // Read before HOME is overwritten, so that tear-down can put it back.
  if (const char* home = std::getenv("HOME")) FOldHome = home;
  setenv("HOME", FHome.Path().c_str(), 1);
  mkdir((FHome / "Documents").c_str(), 0755);
  unsetenv("XDG_CONFIG_HOME");
  SetInstallFolderOverride(HM_BINARY_DIR);
  InstallSubsystemHooks();
  // No greeting box waits for a user at start; a test that opens a dialog
  // installs a runner that answers it.
  SetStartupGreetingEnabled(0);
  InstallSkinLanguageVocabulary();
  SetScreenSizeProbe(nullptr);
}

void StartedProgramFixture::TearDown() {
  SetDialogModalRunner(nullptr);
  SetStartupGreetingEnabled(-1);
  if (g_mainWindow) g_mainWindow->Close(true);
  ProcessEvents();
  EndApplication();
  SetScreenSizeProbe(nullptr);
  SetInstallFolderOverride(wxString());
  if (!FOldHome.empty()) setenv("HOME", FOldHome.c_str(), 1);
}

namespace {

// Asks done before the first step, so a condition that already holds succeeds without processing
// an event. The limit is checked between steps only, so one long step can overrun it.
bool RunStepsUntil(void (*step)(), const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

bool StartedProgramFixture::RunUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  return RunStepsUntil(&ProcessEvents, done, limit);
}

bool StartedProgramFixture::RunToolkitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  return RunStepsUntil(&ProcessToolkitEvents, done, limit);
}

void StartedProgramFixture::PressAndRelease(QVCustomControl* control) {
  // The event acts on the control's own deck.
  QVInputEvent press{10, 0x90, -1, -1, 0, -1, 0, 0, 10, 127, 32, control->GetOwnDeck()};
  // The control is used again after this call, so its press callback must not destroy it.
  control->HandleInput(press);
  press.status = 0x80;
  press.data2 = 0;
  control->HandleInput(press);
}

}  // namespace hmtest
