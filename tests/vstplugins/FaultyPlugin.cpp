// Plug-ins with the faults hosts meet in the field, for the host and scan
// tests. Each entry point call makes a new instance (output = input x twice
// parameter 0, so its default 0.5 passes the signal unchanged). Variants are
// chosen at build time:
//   PLUGIN_BLOCK_MULTIPLE_OF_8  aborts at a process call unless the announced
//                               block size is a multiple of 8 and the call
//                               is no longer than it
//   PLUGIN_SLOW_PROCESS         every process call takes about a millisecond,
//                               so a parameter change made meanwhile is seen
//   PLUGIN_CRASH_PROCESS        crashes at its first process call
//   PLUGIN_ONLY_SECOND          ... only while another instance is open
//   PLUGIN_HANG_PROCESS         its first process call never returns
//   PLUGIN_NAN_OUTPUT           gives NaN samples
//   PLUGIN_CRASH_PARAMETER      crashes when a parameter changes
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "FaultyPluginState.h"
#include "platform/Vst2.h"

namespace {

FaultyPluginState g_state;

struct Instance {
  vst::AEffect effect;
  float params[2] = {0.5f, 0.0f};
  std::atomic<int> inProcess{0};
  int blockSize = 0;
};

Instance* Of(vst::AEffect* effect) { return static_cast<Instance*>(effect->object); }

void CopyText(void* ptr, const char* text) {
  if (ptr) std::strcpy(static_cast<char*>(ptr), text);
}

std::intptr_t Dispatcher(vst::AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                         void* ptr, float) {
  Instance* self = Of(effect);
  switch (opcode) {
    case vst::effOpen: g_state.instances.fetch_add(1); return 0;
    case vst::effClose:
      g_state.instances.fetch_sub(1);
      delete self;
      return 0;
    case vst::effSetBlockSize:
      self->blockSize = static_cast<int>(value);
      g_state.announcedBlock.store(self->blockSize);
      return 0;
    case vst::effGetVstVersion: return 2400;
    case vst::effGetEffectName: CopyText(ptr, "Faulty"); return 1;
    case vst::effGetParamName: CopyText(ptr, index == 0 ? "Gain" : "Stages"); return 0;
    default: return 0;
  }
}

void ProcessReplacing(vst::AEffect* effect, float** inputs, float** outputs, std::int32_t frames) {
  Instance* self = Of(effect);
  self->inProcess.store(1);
  g_state.processCalls.fetch_add(1);
  int largest = g_state.largestCall.load();
  while (frames > largest && !g_state.largestCall.compare_exchange_weak(largest, frames)) {
  }
#ifdef PLUGIN_BLOCK_MULTIPLE_OF_8
  if (self->blockSize % 8 != 0 || frames > self->blockSize) std::abort();
#endif
#ifdef PLUGIN_CRASH_PROCESS
#ifdef PLUGIN_ONLY_SECOND
  if (g_state.instances.load() > 1) std::raise(SIGSEGV);
#else
  std::raise(SIGSEGV);
#endif
#endif
#ifdef PLUGIN_HANG_PROCESS
  for (;;) pause();
#endif
#ifdef PLUGIN_SLOW_PROCESS
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
  while (std::chrono::steady_clock::now() < until) {
  }
#endif
  const float gain = 2.0f * self->params[0];
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i] * gain;
#ifdef PLUGIN_NAN_OUTPUT
  outputs[0][frames / 2] = NAN;
#endif
  self->inProcess.store(0);
}

void SetParameter(vst::AEffect* effect, std::int32_t index, float value) {
  Instance* self = Of(effect);
  g_state.setCalls.fetch_add(1);
  if (self->inProcess.load()) g_state.overlaps.fetch_add(1);
#ifdef PLUGIN_CRASH_PARAMETER
  std::raise(SIGSEGV);
#endif
  if (index < 0 || index > 1) return;
  self->params[index] = value;
  if (index == 0) g_state.lastValue.store(static_cast<int>(value * 1000.0f + 0.5f));
}

float GetParameter(vst::AEffect* effect, std::int32_t index) {
  return index >= 0 && index <= 1 ? Of(effect)->params[index] : 0.0f;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) FaultyPluginState* FaultyPluginStateOf() { return &g_state; }

extern "C" __attribute__((visibility("default"))) vst::AEffect* VSTPluginMain(vst::HostCallback) {
  auto* self = new Instance;
  vst::AEffect& e = self->effect;
  std::memset(&e, 0, sizeof e);
  e.magic = vst::kEffectMagic;
  e.dispatcher = Dispatcher;
  e.processReplacing = ProcessReplacing;
  e.setParameter = SetParameter;
  e.getParameter = GetParameter;
  e.flags = vst::effFlagsCanReplacing;
  e.numPrograms = 1;
  e.numParams = 2;
  e.numInputs = 2;
  e.numOutputs = 2;
  e.version = 1;
  e.object = self;
  return &e;
}
