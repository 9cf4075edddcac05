// A plug-in with many parameters for the parameter panel and effect chain
// tests; it passes the sound through. Variants chosen at build time:
//   PLUGIN_PARAMS   number of parameters (10 unless given)
//   PLUGIN_EDITOR   the plug-in has an editor
// Parameter r is named "Param r" (parameter 1 "Mix & \"Tone\" <1>"), shows its
// value with three decimals and has the unit "dB" (r mod 3 = 0), none
// (r mod 3 = 1) or its own name (r mod 3 = 2). Parameter r starts at
// (r mod 8) / 8, which reads back exactly (x 1000).
#include <cstdio>
#include <cstring>

#include "ParamPluginState.h"
#include "platform/Vst2.h"

#ifndef PLUGIN_PARAMS
#define PLUGIN_PARAMS 10
#endif

namespace {

ParamPluginState g_state;
vst::AEffect g_effect;
[[maybe_unused]] vst::ERect g_rect{0, 0, 200, 300};

void ParamName(int index, char* out) {
  if (index == 1)
    std::strcpy(out, "Mix & \"Tone\" <1>");
  else
    std::snprintf(out, 32, "Param %d", index);
}

std::intptr_t Dispatcher(vst::AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t,
                         void* ptr, float) {
  char* text = static_cast<char*>(ptr);
  const bool valid = index >= 0 && index < PLUGIN_PARAMS;
  switch (opcode) {
    case vst::effGetVstVersion: return 2400;
    case vst::effGetEffectName: if (text) std::strcpy(text, "Many Params"); return 1;
    case vst::effGetParamName: if (text && valid) ParamName(index, text); return 0;
    case vst::effGetParamDisplay:
      if (text && valid) std::snprintf(text, 32, "%.3f", static_cast<double>(g_state.params[index]));
      return 0;
    case vst::effGetParamLabel:
      if (text && valid) {
        if (index % 3 == 0) std::strcpy(text, "dB");
        else if (index % 3 == 2) ParamName(index, text);
      }
      return 0;
#ifdef PLUGIN_EDITOR
    case vst::effEditGetRect:
      if (ptr) *static_cast<vst::ERect**>(ptr) = &g_rect;
      return 1;
    case vst::effEditOpen: return 1;
#endif
    default: return 0;
  }
}

void ProcessReplacing(vst::AEffect*, float** inputs, float** outputs, std::int32_t frames) {
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i];
}

void SetParameter(vst::AEffect*, std::int32_t index, float value) {
  ++g_state.setCalls;
  if (index >= 0 && index < PLUGIN_PARAMS) g_state.params[index] = value;
}

float GetParameter(vst::AEffect*, std::int32_t index) {
  return index >= 0 && index < PLUGIN_PARAMS ? g_state.params[index] : 0.0f;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ParamPluginState* ParamPluginStateOf() { return &g_state; }

extern "C" __attribute__((visibility("default"))) vst::AEffect* VSTPluginMain(vst::HostCallback) {
  std::memset(&g_state, 0, sizeof g_state);
  for (int r = 0; r < PLUGIN_PARAMS; ++r) g_state.params[r] = static_cast<float>(r % 8) / 8.0f;
  std::memset(&g_effect, 0, sizeof g_effect);
  g_effect.magic = vst::kEffectMagic;
  g_effect.dispatcher = Dispatcher;
  g_effect.processReplacing = ProcessReplacing;
  g_effect.flags |= vst::effFlagsCanReplacing;
#ifdef PLUGIN_EDITOR
  g_effect.flags |= vst::effFlagsHasEditor;
#endif
  g_effect.setParameter = SetParameter;
  g_effect.getParameter = GetParameter;
  g_effect.numPrograms = 1;
  g_effect.numParams = PLUGIN_PARAMS;
  g_effect.numInputs = 2;
  g_effect.numOutputs = 2;
  g_effect.version = 1;
  return &g_effect;
}
