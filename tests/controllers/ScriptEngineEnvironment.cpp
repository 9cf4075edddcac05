// The script engine starts once per process and cannot start again: the
// test program owns it for its whole run.
#include <gtest/gtest.h>

#include "controllers/ControllerScripts.h"
#include "controllers/QVScriptEngine.h"

namespace {

class ScriptEngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { FProcess = new QVScriptEngineProcess(); }
  void TearDown() override {
    // A test that loaded a skin without the program's shutdown leaves the
    // shared engine alive; it goes before the engine's start does.
    UnloadControllerScripts();
    delete FProcess;
    FProcess = nullptr;
  }

 private:
  QVScriptEngineProcess* FProcess = nullptr;
};

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ScriptEngineEnvironment);

}  // namespace
