// The script engine's process-wide start, as the program's entry owns it, so
// the benchmarked program evaluates its skin's script like the real one. The
// engine and its start go at exit, before the engine library's own statics.
#include <cstdlib>

#include "controllers/ControllerScripts.h"
#include "controllers/QVScriptEngine.h"

namespace {

QVScriptEngineProcess* g_process = nullptr;

struct ScriptEngineOwner {
  ScriptEngineOwner() {
    g_process = new QVScriptEngineProcess();
    std::atexit([] {
      UnloadControllerScripts();
      delete g_process;
      g_process = nullptr;
    });
  }
} g_owner;

}  // namespace
