/*
 * Runs a skin's script in a global of its own and turns what its functions return into plain ints.
 * Loading replaces the held global, and later calls go to whichever one loaded last. The host
 * object holds no state; the script lives in one file-level pointer, and while that is null calls
 * return 0.
 */
#include "controllers/SkinScriptContext.h"

#include <cstring>
#include <memory>

#include "common/DebugLog.h"
#include "controllers/ControllerScripts.h"
#include "controllers/ScriptNatives.h"

namespace {

SkinScriptContext g_skinHost;
std::unique_ptr<QVScriptGlobal> g_skinScriptContext;

}  // namespace

int SkinScriptContext::LoadSkinScript(const char* text, int timeLimitMs) {
  // The old script goes first, so a failed load leaves no script rather than the previous one.
  g_skinScriptContext.reset();
  QVScriptEngine* engine = GetScriptEngine();
  if (engine == nullptr) return 0;
  std::unique_ptr<QVScriptGlobal> global = engine->CreateGlobal();
  if (!global) return 0;
  if (!DefineSkinNatives(*global)) {
    DebugLog("error: JS natives failed");
    return 0;
  }
  const char* source = text ? text : "";
  if (!global->Evaluate(source, std::strlen(source), "skin.js", timeLimitMs)) {
    DebugLog("error - skin script was not evaluated ok = '%s'", source);
    return 0;
  }
  // Kept only after the natives are defined and the text has evaluated; on an earlier return the
  // local pointer destroys the half-built global.
  g_skinScriptContext = std::move(global);
  return 1;
}

int SkinScriptContext::CallSkinScriptFunction(const char* name, int a, int b, int c,
                                              int timeLimitMs) {
  if (!g_skinScriptContext || name == nullptr) return 0;
  const QVScriptArg args[] = {QVScriptArg::Int(a), QVScriptArg::Int(b), QVScriptArg::Int(c)};
  QVScriptResult result;
  if (!g_skinScriptContext->Call(name, args, 3, &result, timeLimitMs)) {
    if (g_skinScriptContext->LastStop() == QVScriptStop::kMemory) {
      // Over its memory bound it runs no more: what it holds goes.
      DebugLog("skin script went over its memory bound of %u MiB: unloaded",
               unsigned(g_skinScriptContext->MemoryLimitBytes() >> 20));
      g_skinScriptContext.reset();
      if (QVScriptEngine* engine = GetScriptEngine()) engine->CollectGarbage();
    }
    return 0;
  }
  // Other result kinds give 0, as a failed call does, so callers can't tell the two apart.
  if (result.kind == QVScriptResult::kBool || result.kind == QVScriptResult::kInt) return result.i;
  if (result.kind == QVScriptResult::kNumber) return ScriptNumberToInt(result.d, 0);
  return 0;
}

void InstallSkinScriptContext() { SetSkinScriptHost(&g_skinHost); }

void DestroySkinScriptContext() { g_skinScriptContext.reset(); }

bool HasSkinScriptContext() { return g_skinScriptContext != nullptr; }
