/*
 * Loads script texts with EvaluateSkinScript and runs their functions by name with CallSkinScript,
 * which passes three numbers and returns one. Script code reaches the program through call(),
 * which ends here in a spy that records name and arguments. The spy and the script context are
 * installed before each test, and services, host and scripts are removed after it.
 */
#include "controllers/SkinScriptContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controllers/ControllerScripts.h"
#include "controllers/ScriptNatives.h"
#include "skin/loading/SkinScriptHost.h"
#include "skin/loading/SkinScriptText.h"
#include "support/LogCapture.h"

namespace {

struct TSpyCall {
  std::string name;
  int argCount;
  int values[3];
};
std::vector<TSpyCall> g_spyCalls;

// Gives 1 for success, 0 for a known name with too few arguments and -1 for an unknown name. It
// copies three values whatever argCount says, so the caller's array must hold at least three.
int SpyEngineFunction(const char* name, int argCount, const int* values) {
  g_spyCalls.push_back({name, argCount, {values[0], values[1], values[2]}});
  return std::string(name) == "deckPlayPause" ? (argCount >= 1 ? 1 : 0) : -1;
}

class SkinScriptContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_spyCalls.clear();
    TScriptNativeServices services;
    services.callEngineFunction = &SpyEngineFunction;
    SetScriptNativeServices(&services);
    InstallSkinScriptContext();
  }
  void TearDown() override {
    SetScriptNativeServices(nullptr);
    SetSkinScriptHost(nullptr);
    UnloadControllerScripts();
  }
};

TEST_F(SkinScriptContextTest, HandlerCallReachesTheEngineFunction) {
  std::string script;
  // The handler becomes the function playA_onmousedown. It also has a fourth parameter, value,
  // which stays undefined because CallSkinScript passes three numbers.
  ASSERT_TRUE(AppendSkinScriptHandler(&script, "playA", "onmousedown",
                                      "last = [clientX, clientY, button, typeof value].join(); "
                                      "call(\"deckPlayPause\", 0);"));
  // A call can return only a number, so seen() does the text comparison inside the script and
  // reports 1 or 0.
  script += "var last = '';\nfunction seen(a, b, c) { return last == '-1,-1,-1,undefined' ? 1 : 0; }\n";
  ASSERT_EQ(1, EvaluateSkinScript(script.c_str()));
  CallSkinScript("playA_onmousedown", -1, -1, -1);
  ASSERT_EQ(1u, g_spyCalls.size());
  EXPECT_EQ("deckPlayPause", g_spyCalls[0].name);
  EXPECT_EQ(1, g_spyCalls[0].argCount);
  EXPECT_EQ(0, g_spyCalls[0].values[0]);
  EXPECT_EQ(1, CallSkinScript("seen", 0, 0, 0));

  // A call with too few arguments, and an unknown name, are logged.
  hmtest::LogCapture log;
  ASSERT_EQ(1, EvaluateSkinScript("function f() { call('deckPlayPause'); call('nothing', 1, 2); }"));
  CallSkinScript("f", -1, -1, -1);
  EXPECT_EQ((std::vector<std::string>{"js function 'deckPlayPause' (0 params) unknown or bad params",
                                      "js function 'nothing' (0 params) unknown or bad params"}),
            log.Messages());
}

TEST_F(SkinScriptContextTest, EachLoadReplacesTheContext) {
  ASSERT_EQ(1, EvaluateSkinScript("var kept = 5; function k() { return typeof kept == 'number' ? kept : -1; }"));
  EXPECT_EQ(5, CallSkinScript("k", 0, 0, 0));
  // An empty script is valid and still builds a new context, in which k no longer exists and the
  // call gives 0.
  ASSERT_EQ(1, EvaluateSkinScript(""));
  EXPECT_TRUE(HasSkinScriptContext());
  EXPECT_EQ(0, CallSkinScript("k", 0, 0, 0));  // gone with the first skin

  hmtest::LogCapture log;
  const std::string bad = "\nfunction a_onmousedown(clientX,clientY,button,value)\n{\n  call(\n}\n";
  // A script that fails to parse leaves no context at all, not the one from the load before.
  EXPECT_EQ(0, EvaluateSkinScript(bad.c_str()));
  EXPECT_FALSE(HasSkinScriptContext());
  EXPECT_TRUE(log.Contains("error - skin script was not evaluated ok = '" + bad + "'"));
  EXPECT_TRUE(log.Contains("JS: skin.js:"));
  EXPECT_EQ(0, CallSkinScript("a_onmousedown", -1, -1, -1));
}

TEST_F(SkinScriptContextTest, RunawayHandlerIsStopped) {
  hmtest::LogCapture log;
  ASSERT_EQ(1, EvaluateSkinScript("function spin() { while (1) {} } function two() { return 2; }"));
  EXPECT_EQ(0, CallSkinScript("spin", 0, 0, 0));
  EXPECT_TRUE(log.Contains("'spin' stopped after its time budget of 500 ms"));
  // Stopping one handler must not cost the context: the next call works as usual.
  EXPECT_EQ(2, CallSkinScript("two", 0, 0, 0));
}

}  // namespace
