/*
 * Passes the skin's script calls to the installed host and adds the fixed time limits.
 */
#include "skin/loading/SkinScriptHost.h"

namespace {
SkinScriptHost* g_scriptHost = nullptr;
}  // namespace

SkinScriptHost* SetSkinScriptHost(SkinScriptHost* host) {
  SkinScriptHost* previous = g_scriptHost;
  g_scriptHost = host;
  return previous;
}

SkinScriptHost* GetSkinScriptHost() { return g_scriptHost; }

int EvaluateSkinScript(const char* text) {
  if (g_scriptHost == nullptr) return 0;
  // Null still reaches the host, as an empty script, so the previous skin's context is replaced in
  // that case too.
  return g_scriptHost->LoadSkinScript(text ? text : "", kSkinScriptLoadTimeLimitMs);
}

int CallSkinScript(const char* name, int a, int b, int c) {
  if (g_scriptHost == nullptr || name == nullptr) return 0;
  return g_scriptHost->CallSkinScriptFunction(name, a, b, c, kSkinScriptCallTimeLimitMs);
}
