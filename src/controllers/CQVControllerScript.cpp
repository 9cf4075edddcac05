/*
 * Carries calls from a controller into its script's global and turns the results into plain ints
 * and C strings. The callbacks pack their arguments into an array on the stack and go through
 * CallFunction, which ends in Run, as do the two calls that return a value. Run looks at how the
 * outermost call stopped and may unload the script right there. From then on FGlobal is null, Run
 * refuses at its first line, and callers get 0 and their default.
 */
#include "controllers/CQVControllerScript.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/DebugLog.h"

// A null dest or a size below 1 writes nothing; a null src counts as the empty string. With size 4
// and the bytes 61 62 C3 A9, n starts at 3; src[3] is A9, a continuation byte, so n drops to 2,
// where C3 starts a character, and dest becomes 61 62 00.
void CopyUtf8Bounded(char* dest, int size, const char* src) {
  if (dest == nullptr || size <= 0) return;
  if (src == nullptr) src = "";
  int n = static_cast<int>(std::strlen(src));
  if (n > size - 1) {
    n = size - 1;
    // Back off continuation bytes so no character is split.
    while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(dest, src, static_cast<size_t>(n));
  dest[n] = '\0';
}

bool CQVControllerScript::Run(const char* name, int argc, const QVScriptArg* args, QVScriptResult* result) {
  if (!FGlobal) return false;
  // Must be read before the call. A script function can lead back into Run, and unloading from
  // such an inner call could destroy a global whose function is still running.
  const bool outermost = !FGlobal->Engine().InCall();
  const bool ok = FGlobal->Call(name, args, argc, result, kScriptBudgetMs);
  if (!outermost) return ok;
  switch (FGlobal->LastStop()) {
    case QVScriptStop::kBudget: {
      // A missing entry starts at 0, so the first stop counts as 1 and the third in a row unloads.
      const int stops = ++FBudgetStops[name];
      if (stops >= kMaxBudgetStops) {
        char why[192];
        std::snprintf(why, sizeof why, "stopped by its time budget in '%s' %d times in a row", name, stops);
        Unload(why);
      }
      break;
    }
    // Going over the memory bound unloads at once, without a count. The text is built first
    // because Unload destroys the global it reads from.
    case QVScriptStop::kMemory: {
      char why[128];
      std::snprintf(why, sizeof why, "went over its memory bound of %u MiB (%llu bytes)",
                    unsigned(FGlobal->MemoryLimitBytes() >> 20),
                    static_cast<unsigned long long>(FGlobal->MemoryBytes()));
      Unload(why);
      break;
    }
    default:
      // Any other ending clears the count of this function alone, which is what makes the stops
      // count in a row. The empty test spares building a string key on ordinary calls.
      if (!FBudgetStops.empty()) FBudgetStops.erase(name);
      break;
  }
  return ok;
}

void CQVControllerScript::Unload(const char* why) {
  // The engine is reached through the global, so the reference is taken before the reset.
  // Collecting comes after it, when the global no longer holds its objects.
  QVScriptEngine& engine = FGlobal->Engine();
  DebugLog("js script '%s' %s: unloaded", FGlobal->FileName().c_str(), why);
  FGlobal.reset();
  engine.CollectGarbage();
}

int CQVControllerScript::CallIntFunction(const char* name, int argc, const QVScriptArg* args,
                                         int* out, int def) {
  QVScriptResult result;
  if (Run(name, argc, args, &result)) {
    if (result.kind == QVScriptResult::kBool || result.kind == QVScriptResult::kInt) {
      *out = result.i;
      return 1;
    }
    // Returns 1 whatever integer the conversion yields, so a caller cannot tell def from a
    // converted number here.
    if (result.kind == QVScriptResult::kNumber) {
      *out = ScriptNumberToInt(result.d, def);
      return 1;
    }
  }
  *out = def;
  return 0;
}

int CQVControllerScript::CallStringFunction(const char* name, int argc, const QVScriptArg* args,
                                            char* dest, int size, const char* def) {
  QVScriptResult result;
  // A call that succeeds with a result other than text also ends in def. dest is filled on both
  // paths.
  if (Run(name, argc, args, &result) && result.kind == QVScriptResult::kText) {
    CopyUtf8Bounded(dest, size, result.text.c_str());
    return 1;
  }
  CopyUtf8Bounded(dest, size, def);
  return 0;
}

int CQVControllerScript::CallFunction(const char* name, int argc, const QVScriptArg* args) {
  return Run(name, argc, args, nullptr) ? 1 : 0;
}

int CQVControllerScript::CallControllerInit(int uniqueId) {
  const QVScriptArg args[] = {QVScriptArg::Int(uniqueId)};
  return CallFunction("controllerInit", 1, args);
}

int CQVControllerScript::CallControllerDeinit(int uniqueId) {
  const QVScriptArg args[] = {QVScriptArg::Int(uniqueId)};
  return CallFunction("controllerDeinit", 1, args);
}

int CQVControllerScript::CallMessageReceived(int uniqueId, int status, int channel, int data1,
                                             int data2) {
  const QVScriptArg args[] = {QVScriptArg::Int(uniqueId), QVScriptArg::Int(status),
                              QVScriptArg::Int(channel), QVScriptArg::Int(data1),
                              QVScriptArg::Int(data2)};
  return CallFunction("messageReceived", 5, args);
}

int CQVControllerScript::CallActionReceived(int uniqueId, const char* actionName, int deck,
                                            double value) {
  const QVScriptArg args[] = {QVScriptArg::Int(uniqueId), QVScriptArg::Text(actionName),
                              QVScriptArg::Int(deck), QVScriptArg::Number(value)};
  return CallFunction("actionReceived", 4, args);
}

int CQVControllerScript::CallTimerTick(int uniqueId) {
  // Answered before Run, so a script without the function costs no engine call on each tick.
  if (!FHasTimerTick) return 0;
  const QVScriptArg args[] = {QVScriptArg::Int(uniqueId)};
  return CallFunction("timerTick", 1, args);
}

int CQVControllerScript::CallNotificationReceived(int uniqueId, const char* name, int deck,
                                                  int intValue, double value, const char* text) {
  if (!FHasNotificationReceived) return 0;
  const QVScriptArg args[] = {QVScriptArg::Int(uniqueId), QVScriptArg::Text(name),
                              QVScriptArg::Int(deck),     QVScriptArg::Int(intValue),
                              QVScriptArg::Number(value), QVScriptArg::Text(text)};
  return CallFunction("notificationReceived", 6, args);
}
