// A gain plug-in for the host tests: output = input x parameter 0 (twice
// the parameter, so its default 0.5 passes the signal unchanged). Variants
// are chosen at build time:
//   PLUGIN_INPUTS, PLUGIN_OUTPUTS, PLUGIN_VERSION   channel counts, version
//   PLUGIN_NULL_ENTRY     the entry point gives no plug-in
//   PLUGIN_WRONG_MAGIC    the record carries another magic number
//   PLUGIN_EDITOR         the plug-in has a 400 x 300 editor
//   PLUGIN_NO_REPLACING   only the accumulating entry point is set
//   PLUGIN_NO_PROCESS     neither processing entry point is set
//   PLUGIN_CRASH          the entry point crashes the process
//   PLUGIN_HANG           the entry point never returns
//   PLUGIN_EXIT           the entry point ends the process with exit()
//   PLUGIN_SYNTH          the plug-in says it is an instrument
//   PLUGIN_ENTRY_NAME     the one name the entry point is exported under
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "TestPluginRecord.h"
#include "platform/Vst2.h"

#ifndef PLUGIN_INPUTS
#define PLUGIN_INPUTS 2
#endif
#ifndef PLUGIN_OUTPUTS
#define PLUGIN_OUTPUTS 2
#endif
#ifndef PLUGIN_VERSION
#define PLUGIN_VERSION 2400
#endif
#ifndef PLUGIN_ENTRY_NAME
#define PLUGIN_ENTRY_NAME "VSTPluginMain"
#endif

namespace {

TestPluginRecord g_record;
vst::AEffect g_effect;
vst::HostCallback g_host;
vst::ERect g_rect{0, 0, 300, 400};

void Record(std::int32_t opcode, std::int32_t index, std::intptr_t value, float opt) {
  if (g_record.callCount < TestPluginRecord::kMaxCalls)
    g_record.calls[g_record.callCount++] = {opcode, index, value, opt};
}

void CopyText(void* ptr, const char* text) {
  if (ptr) std::strcpy(static_cast<char*>(ptr), text);
}

std::intptr_t Dispatcher(vst::AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                         void* ptr, float opt) {
  Record(opcode, index, value, opt);
  switch (opcode) {
    case vst::effGetVstVersion: return PLUGIN_VERSION;
    case vst::effGetEffectName: CopyText(ptr, "Test Gain"); return 1;
    case vst::effGetParamName: CopyText(ptr, index == 0 ? "Gain" : "Spare"); return 0;
    case vst::effGetParamLabel: CopyText(ptr, index == 0 ? "x" : ""); return 0;
    case vst::effGetParamDisplay: {
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", static_cast<double>(g_record.params[index & 3]));
      CopyText(ptr, text);
      return 0;
    }
    case vst::effGetProgramName: CopyText(ptr, "Default"); return 0;
    case vst::effEditGetRect:
      if (ptr) *static_cast<vst::ERect**>(ptr) = &g_rect;
      return 1;
    case vst::effEditOpen: g_record.editorParent = reinterpret_cast<std::intptr_t>(ptr); return 1;
    case vst::effIdle: return 0;
    // Lets a test make the plug-in call its host.
    case vst::effVendorSpecific: return g_host(&g_effect, index, 0, value, ptr, opt);
    default: return 0;
  }
}

void Apply(float** inputs, float** outputs, std::int32_t frames, bool add) {
  const float gain = 2.0f * g_record.params[0];
  g_record.lastFrames = frames;
  for (int c = 0; c < PLUGIN_OUTPUTS; ++c) {
    const float* in = inputs[c < PLUGIN_INPUTS ? c : 0];
    for (int i = 0; i < frames; ++i) {
      const float v = in[i] * gain;
      outputs[c][i] = add ? outputs[c][i] + v : v;
    }
  }
}

[[maybe_unused]] void Process(vst::AEffect*, float** inputs, float** outputs, std::int32_t frames) {
  ++g_record.processCalls;
  Apply(inputs, outputs, frames, true);
}

[[maybe_unused]] void ProcessReplacing(vst::AEffect*, float** inputs, float** outputs, std::int32_t frames) {
  ++g_record.replacingCalls;
  Apply(inputs, outputs, frames, false);
}

void SetParameter(vst::AEffect*, std::int32_t index, float value) {
  if (index >= 0 && index < 4) g_record.params[index] = value;
}

float GetParameter(vst::AEffect*, std::int32_t index) {
  return index >= 0 && index < 4 ? g_record.params[index] : 0.0f;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) TestPluginRecord* TestPluginRecordOf() {
  return &g_record;
}

// Exported under the variant's name ("main" cannot be spelt as a C++ name).
extern "C" __attribute__((visibility("default"))) vst::AEffect* PluginEntry(vst::HostCallback host)
    __asm__(PLUGIN_ENTRY_NAME);
vst::AEffect* PluginEntry(vst::HostCallback host) {
#ifdef PLUGIN_CRASH
  std::raise(SIGSEGV);
#endif
#ifdef PLUGIN_HANG
  for (;;) pause();
#endif
#ifdef PLUGIN_EXIT
  std::exit(0);
#endif
  g_host = host;
  std::memset(&g_record, 0, sizeof g_record);
  g_record.params[0] = 0.5f;
  g_record.params[3] = 0.9999f;
#ifdef PLUGIN_NULL_ENTRY
  return nullptr;
#endif
  std::memset(&g_effect, 0, sizeof g_effect);
#ifdef PLUGIN_WRONG_MAGIC
  g_effect.magic = 0x12345678;
#else
  g_effect.magic = vst::kEffectMagic;
#endif
  g_effect.dispatcher = Dispatcher;
#ifndef PLUGIN_NO_PROCESS
  g_effect.process = Process;
#if !defined(PLUGIN_NO_REPLACING)
  g_effect.processReplacing = ProcessReplacing;
  g_effect.flags |= vst::effFlagsCanReplacing;
#endif
#endif
  g_effect.setParameter = SetParameter;
  g_effect.getParameter = GetParameter;
  g_effect.numPrograms = 2;
  g_effect.numParams = 4;
  g_effect.numInputs = PLUGIN_INPUTS;
  g_effect.numOutputs = PLUGIN_OUTPUTS;
#ifdef PLUGIN_EDITOR
  g_effect.flags |= vst::effFlagsHasEditor;
#endif
#ifdef PLUGIN_SYNTH
  g_effect.flags |= vst::effFlagsIsSynth;
#endif
  g_effect.version = 1;
  return &g_effect;
}
