#pragma once
// Shared by the plug-in host tests: the test plug-ins built beside the tests
// and a look at what they recorded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestPluginRecord.h"
#include "effects/Effect.h"
#include "effects/ExtEffects.h"
#include "platform/Vst2.h"

namespace vsttest {

inline std::string PluginPath(const std::string& name) {
  return std::string(HM_TEST_PLUGIN_DIR) + "/" + name + ".so";
}

// Keeps a test plug-in's library loaded for the test's life, so its record
// stays readable after the host has let go of it.
class TestPlugin {
 public:
  explicit TestPlugin(const std::string& path) : FHandle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (FHandle) {
      auto fn = reinterpret_cast<TestPluginRecordFn>(dlsym(FHandle, "TestPluginRecordOf"));
      FRecord = fn ? fn() : nullptr;
    }
  }
  ~TestPlugin() {
    if (FHandle) dlclose(FHandle);
  }
  TestPluginRecord* Record() const { return FRecord; }
  std::vector<int> Opcodes(int from = 0) const {
    std::vector<int> ops;
    for (int i = from; FRecord && i < FRecord->callCount; ++i) ops.push_back(FRecord->calls[i].opcode);
    return ops;
  }
  // The recorded calls of one opcode.
  std::vector<TestPluginCall> Calls(int opcode) const {
    std::vector<TestPluginCall> calls;
    for (int i = 0; FRecord && i < FRecord->callCount; ++i)
      if (FRecord->calls[i].opcode == opcode) calls.push_back(FRecord->calls[i]);
    return calls;
  }

 private:
  void* FHandle;
  TestPluginRecord* FRecord = nullptr;
};

// Makes path the only registry entry; its index among plug-ins is 0.
inline void RegisterOnly(const std::string& path, const std::string& name = "plug") {
  ClearExtEffects();
  ExtEffectEntry e;
  e.type = kEffectTypeVST;
  e.filename = path;
  e.name = name;
  AddExtEffect(e);
}

}  // namespace vsttest
