// What a controller script or a skin's handlers hand the script host: byte 0
// picks a controller script file (read, a byte-order mark skipped, evaluated
// and asked for its self-description) or a skin script text; the rest is the
// input. A loaded script's texts must end inside their fields on a character
// boundary and its type must be one of the three. The natives reach the
// engine-function table (no main window, so no control) and device actions
// that check what the natives hand them: a slot 0..15, a status byte, 7-bit
// data bytes, 1 to 512 bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "controllers/ControllerScripts.h"
#include "controllers/EngineFunctions.h"
#include "controllers/ScriptNatives.h"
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

void CheckSlot(int uniqueId) {
  if (uniqueId < 0 || uniqueId > 15) std::abort();
}

void CheckBytes(int uniqueId, const unsigned char* bytes, int count) {
  CheckSlot(uniqueId);
  if (bytes == nullptr || count < 1 || count > 512) std::abort();
}

void InstallCheckingNatives() {
  TScriptNativeServices natives;
  natives.callEngineFunction = &CallEngineFunction;
  natives.sendMidiShort = [](int uniqueId, int status, int data1, int data2) {
    CheckSlot(uniqueId);
    if (status < 0 || status > 0xFF || data1 < 0 || data1 > 0x7F || data2 < 0 || data2 > 0x7F) std::abort();
  };
  natives.sendMidiSysEx = &CheckBytes;
  natives.sendHid = &CheckBytes;
  natives.sendAllNotifications = [](int uniqueId, int) { CheckSlot(uniqueId); };
  natives.defineHidPage = [](int uniqueId, const char* page, int) {
    CheckSlot(uniqueId);
    if (page == nullptr) std::abort();
  };
  natives.defineHidPageDetect = [](int uniqueId, const char* page, const char* type, int, int, int) {
    CheckSlot(uniqueId);
    if (page == nullptr || type == nullptr) std::abort();
  };
  natives.defineHidPageAction = [](int uniqueId, const char* page, const char* action, int deck,
                                   const char* type, int, int, int, int, const char*) {
    CheckSlot(uniqueId);
    if (page == nullptr || action == nullptr || type == nullptr || deck > 3) std::abort();
  };
  natives.callHidPageAction = [](int uniqueId, const char* action, int deck, float) {
    CheckSlot(uniqueId);
    if (action == nullptr || deck > 3) std::abort();
  };
  SetScriptNativeServices(&natives);
  // A script's sleep would only slow the run down.
  TEngineFunctionServices engine;
  engine.sleepMs = [](int ms) {
    if (ms < 0 || ms > kScriptSleepCapMs) std::abort();
  };
  SetEngineFunctionServices(&engine);
}

}  // namespace

// The engine keeps what one evaluation makes (atoms, compiled code, heap
// chunks) for the next until a collection or its shutdown; per input that
// looks like a leak, in the engine's own frames.
extern "C" const char* __lsan_default_suppressions() { return "leak:libmozjs-102.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  g_process = new QVScriptEngineProcess();
  InstallCheckingNatives();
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
