#include "support/WxTestApp.h"

#include <wx/app.h>
#include <wx/init.h>

#include "platform/Locale.h"
#include "support/TestArgs.h"

namespace hmtest {
namespace {
bool g_started = false;
bool g_failed = false;
}  // namespace

void WxAppTest::SetUpTestSuite() {
  if (g_started || g_failed) return;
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
  ASSERT_TRUE(g_started) << "the toolkit did not start: is a display (or xvfb-run) available?";
}

void WxAppTest::ProcessEvents() {
  if (wxTheApp) {
    wxTheApp->ProcessPendingEvents();
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
  }
}

}  // namespace hmtest
