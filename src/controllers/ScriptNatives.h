#pragma once
// The natives the host puts on a script's global: a script's only way to act
// on the application, read its state, reach its device and log. Controller
// scripts get twelve, the skin script five. The engine functions that `call`
// reaches, the values `getValue` reads and the device natives' slots plug in
// through the services below; while one is missing its natives do nothing
// (a `call` is logged as unknown, `getValue` gives 0, a device native only
// checks its arguments).
// GUI thread only, like every script call; the services are set at start-up.
#include "controllers/QVScriptEngine.h"

// Engine functions: name and the arguments after it (argCount of them, the
// first three converted to integers in values, -1 where a conversion failed).
// 1 when a function took the call; 0 when one bears the name but wanted more
// arguments, -1 when none bears it (both are logged by `call`).
using TScriptEngineFunctionCall = int (*)(const char* name, int argCount, const int* values);
// `getValue`: type 0 none, 1 integer, 2 number, 3 UTF-8 text.
using TScriptValueGetter = int (*)(const char* name, int deck, int width, int* intValue,
                                   double* value, char* text, int textSize);

struct TScriptNativeServices {
  TScriptEngineFunctionCall callEngineFunction = nullptr;
  TScriptValueGetter getValue = nullptr;
  // The device natives' actions, bound by the controller slots. The natives
  // have converted and checked the arguments and pass only a uniqueId of
  // 0..15; an action does nothing when that slot is free (or lacks the
  // device). sendMidiShort gets the status byte and two 7-bit data bytes.
  void (*sendMidiShort)(int uniqueId, int status, int data1, int data2) = nullptr;
  void (*sendMidiSysEx)(int uniqueId, const unsigned char* bytes, int count) = nullptr;
  void (*sendHid)(int uniqueId, const unsigned char* bytes, int count) = nullptr;
  void (*sendAllNotifications)(int uniqueId, int useCurrentState) = nullptr;
  void (*defineHidPage)(int uniqueId, const char* pageName, int isInputPage) = nullptr;
  void (*defineHidPageDetect)(int uniqueId, const char* pageName, const char* typeName, int offset,
                              int size, int value) = nullptr;
  // specialTypeName null when the script gave none; -1 for size, min and max
  // the script left out.
  void (*defineHidPageAction)(int uniqueId, const char* pageName, const char* actionName, int deck,
                              const char* typeName, int offset, int size, int min, int max,
                              const char* specialTypeName) = nullptr;
  void (*callHidPageAction)(int uniqueId, const char* actionName, int deck, float value) = nullptr;
};
void SetScriptNativeServices(const TScriptNativeServices* services);

// Defines the controller scripts' twelve natives, in their order, with their
// declared argument counts. False when one could not be defined.
bool DefineControllerNatives(QVScriptGlobal& global);
// Defines the skin script's five natives.
bool DefineSkinNatives(QVScriptGlobal& global);

// The longest a script may block the GUI thread in one `sleep`.
constexpr int kScriptSleepCapMs = 1000;
// A requested sleep made safe: negative gives 0, above the cap the cap.
int ClampScriptSleepMs(int ms);
