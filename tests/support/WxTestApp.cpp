#include "support/WxTestApp.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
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
}  // namespace

void WxAppTest::SetUpTestSuite() {
  if (g_started || g_failed) return;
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
