// What a controller script or a skin's handlers hand the script host: byte 0
// picks a controller script file (read, a byte-order mark skipped, evaluated
// and asked for its self-description) or a skin script text; the rest is the
// input. A loaded script's texts must end inside their fields on a character
// boundary and its type must be one of the three.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "controllers/ControllerScripts.h"
#include "controllers/SkinScriptContext.h"

namespace {

QVScriptEngineProcess* g_process = nullptr;

template <size_t N>
void CheckText(const char (&field)[N]) {
  const size_t n = strnlen(field, N);
  if (n >= N) std::abort();
  // No character cut in half at the end.
  size_t start = n;
  while (start > 0 && (static_cast<unsigned char>(field[start - 1]) & 0xC0) == 0x80) --start;
  if (start > 0 && start < n) {
    const unsigned char lead = static_cast<unsigned char>(field[start - 1]);
    const size_t want = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (n - start != want) std::abort();
  }
}

}  // namespace

// The engine keeps what one evaluation makes (atoms, compiled code, heap
// chunks) for the next until a collection or its shutdown; per input that
// looks like a leak, in the engine's own frames.
extern "C" const char* __lsan_default_suppressions() { return "leak:libmozjs-102.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  g_process = new QVScriptEngineProcess();
  // The engine and its start go before the engine library's own statics do.
  std::atexit([] {
    UnloadControllerScripts();
    delete g_process;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1) {
    SkinScriptContext skin;
    const std::string text = hmfuzz::Text(data + 1, size - 1);
    if (skin.LoadSkinScript(text.c_str(), 200)) skin.CallSkinScriptFunction("a_onmousedown", -1, -1, -1, 200);
    DestroySkinScriptContext();
    return 0;
  }
  const std::string path = hmfuzz::WriteInput(data + 1, size - 1, "input.js");
  std::unique_ptr<CQVControllerScript> script(LoadControllerScript(path));
  if (script) {
    if (script->FType < -1 || script->FType > 1) std::abort();
    CheckText(script->FFriendlyName);
    CheckText(script->FSysExId1);
    CheckText(script->FSysExId2);
    CheckText(script->FMidiInName1);
    CheckText(script->FMidiInName2);
    CheckText(script->FMidiOutName1);
    CheckText(script->FMidiOutName2);
    CheckText(script->FHidName);
    script->CallTimerTick(0);
    script->CallNotificationReceived(0, "play", 0, 1, 0.5, "");
  }
  return 0;
}
