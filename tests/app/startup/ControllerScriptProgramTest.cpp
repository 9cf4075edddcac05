// Controller scripts in the started program: a script the user dropped into
// the Controllers folder is loaded at start and its top-level code runs; the
// skin gets its script context; the GUI tick drives the controller tick; the
// close unloads every script.
#include <gtest/gtest.h>

#include <chrono>

#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/startup/HalvorsmereApp.h"
#include "controllers/ControllerHost.h"
#include "controllers/ControllerScripts.h"
#include "controllers/SkinScriptContext.h"
#include "skin/loading/QVMainWindow.h"
#include "support/LogCapture.h"

namespace {

using namespace std::chrono_literals;

class ControllerScriptProgramTest : public hmtest::StartedProgramFixture {};

TEST_F(ControllerScriptProgramTest, ADroppedScriptIsLoadedAtStartAndUnloadedAtClose) {
  const std::string path = FHome / "Documents/Vorlentix7/Controllers/pad.js";
  hmtest::TempFolder::WriteFile(
      path,
      "var started = 'pad ready';\n"
      "debug(started);\n"
      "function getLanguageVersion() { return 1; }\n"
      "function getControllerUserFriendlyName() { return 'Test Pad'; }\n"
      "function getSupportedMidiDeviceNameForInput() { return 'Test Pad In'; }\n"
      "function getSupportedMidiDeviceNameForOutput() { return 'Test Pad Out'; }\n"
      "function controllerInit(id) {}\n"
      "function timerTick(id) {}\n");
  hmtest::LogCapture log;
  ASSERT_NE(StartApplication(), nullptr);
  ASSERT_EQ(1, g_controllerScriptCount);
  EXPECT_STREQ("Test Pad", g_controllerScripts[0]->FFriendlyName);
  EXPECT_STREQ("Test Pad In", g_controllerScripts[0]->FMidiInName1);
  EXPECT_TRUE(log.Contains("js debug 'pad ready'"));
  EXPECT_TRUE(log.Contains("js script loaded '" + path + "' [Test Pad]"));
  EXPECT_TRUE(HasSkinScriptContext());

  const int tick = GetControllerTickCounter();
  EXPECT_TRUE(RunUntil([&] { return GetControllerTickCounter() != tick; }, 10s));

  g_mainWindow->Close(true);
  ProcessEvents();
  EXPECT_EQ(0, g_controllerScriptCount);
  EXPECT_FALSE(HasSkinScriptContext());
}

}  // namespace
