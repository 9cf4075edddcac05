#pragma once
// What the many-parameter test plug-in exports as "ParamPluginStateOf".
struct ParamPluginState {
  static constexpr int kMaxParams = 256;
  float params[kMaxParams];
  int setCalls;  // setParameter calls since the entry point ran
};

using ParamPluginStateFn = ParamPluginState* (*)();
