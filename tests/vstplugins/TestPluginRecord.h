#pragma once
// What the test plug-ins record of the calls they get; each plug-in library
// exports one record as "TestPluginRecordOf".
#include <cstdint>

struct TestPluginCall {
  std::int32_t opcode;
  std::int32_t index;
  std::intptr_t value;
  float opt;
};

struct TestPluginRecord {
  static constexpr int kMaxCalls = 4096;
  TestPluginCall calls[kMaxCalls];
  int callCount;
  int processCalls;    // accumulating entry point
  int replacingCalls;  // replacing entry point
  int lastFrames;
  std::intptr_t editorParent;  // the pointer argument of the editor opening
  float params[4];
};

using TestPluginRecordFn = TestPluginRecord* (*)();
