#include "support/WxTestApp.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "common/QVDialogGateway.h"
#include "common/QVFileNotices.h"
#include "platform/Locale.h"
#include "support/TestArgs.h"

namespace hmtest {
namespace {
bool g_started = false;
bool g_failed = false;

// Under a loaded Xvfb a connection is now and then refused; the toolkit's own
// start gives up at once, so wait until the display answers (a few tries).
void WaitForDisplay() {
  if (!std::getenv("DISPLAY")) return;
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr)) {
      XCloseDisplay(display);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

// With HM_TEST_OWN_DISPLAY set, the test program starts an X server of its
// own and runs on it: a test that moves the pointer or reads pixels back
// then shares its screen with no other test, and needs not run alone. The
// server ends with the program (parent-death signal), after the program's
// own connection is gone; it holds none of the program's output streams.
void StartOwnDisplay() {
  const char* own = std::getenv("HM_TEST_OWN_DISPLAY");
  if (!own || !*own || std::string(own) == "0") return;
  int ready[2];
  if (pipe(ready) != 0) return;
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    close(ready[0]);
    if (int null = open("/dev/null", O_RDWR); null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      if (null > 2) close(null);
    }
    const std::string fd = std::to_string(ready[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-noreset", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  if (child < 0) {
    close(ready[0]);
    return;
  }
  // The server writes its display number once it accepts connections.
  std::string number;
  char c = 0;
  while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  if (number.empty()) {
    std::fprintf(stderr, "HM_TEST_OWN_DISPLAY: Xvfb did not start; staying on the shared display\n");
    waitpid(child, nullptr, 0);
    return;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
}
}  // namespace

void WxAppTest::SetUpTestSuite() {
  if (g_started || g_failed) return;
  StartOwnDisplay();
  WaitForDisplay();
  wxApp::SetInstance(new wxApp());
  int argc = 1;
  char* argv[] = {const_cast<char*>(ProgramName()), nullptr};
  if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
    g_failed = true;
    return;
  }
  platform::PinNumericLocale();
  g_started = true;
}

void WxAppTest::SetUp() {
  // What an earlier test left for the user would show in this one's boxes.
  TakeFileProblems();
  ResetDialogsAbandoned();
  if (g_started) return;
  // A derived fixture's SetUp goes on after a failed assertion or a skip here
  // and would build windows without a toolkit; end the test program instead.
  const char* display = std::getenv("DISPLAY");
  std::fprintf(stderr, "the toolkit did not start on display '%s': is a display (or xvfb-run) available?\n",
               display ? display : "");
  std::fflush(stderr);
  std::_Exit(1);
}

void WxAppTest::ProcessEvents() {
  if (wxTheApp) {
    wxTheApp->ProcessPendingEvents();
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
  }
}

void WxAppTest::ProcessToolkitEvents() {
  if (!wxTheApp) return;
  wxTheApp->ProcessPendingEvents();
  wxGUIEventLoop own;
  wxEventLoopBase* active = wxEventLoopBase::GetActive();
  std::unique_ptr<wxEventLoopActivator> activation;
  if (!active) {
    activation = std::make_unique<wxEventLoopActivator>(&own);
    active = &own;
  }
  // Bounded: a window that asks to be drawn on every frame would keep the
  // toolkit busy forever.
  for (int round = 0; round < 1000 && active->Pending(); ++round) active->Dispatch();
  wxTheApp->ProcessPendingEvents();
}

}  // namespace hmtest
