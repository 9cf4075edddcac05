// The script engine starts once per process and cannot start again: the
// test program owns it for its whole run.
#include <gtest/gtest.h>

#include "controllers/QVScriptEngine.h"

namespace {

class ScriptEngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { FProcess = new QVScriptEngineProcess(); }
  void TearDown() override {
    delete FProcess;
    FProcess = nullptr;
  }

 private:
  QVScriptEngineProcess* FProcess = nullptr;
};

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ScriptEngineEnvironment);

}  // namespace
