#pragma once
// One loaded controller script: its self-description and its own global in
// the shared script engine. Created by LoadControllerScript, owned by the
// script table (ControllerScripts.h). GUI thread only: every field is written
// at load and read afterwards.
#include <memory>

#include "controllers/QVScriptEngine.h"

// Time budget of every evaluation and call of a script, in milliseconds.
constexpr int kScriptBudgetMs = 500;

class CQVControllerScript {
 public:
  CQVControllerScript() = default;

  // Calls name; a boolean result gives 0 or 1, a number its integer (by the
  // shared conversion rule). 1 on success; 0 with *out = def when the call
  // fails or the result is no number.
  int CallIntFunction(const char* name, int argc, const QVScriptArg* args, int* out, int def);
  // Calls name; only a string result counts and is copied into dest (cut to
  // size - 1 bytes on a UTF-8 character boundary). 1 on success, else def is
  // copied and the result is 0.
  int CallStringFunction(const char* name, int argc, const QVScriptArg* args, char* dest,
                         int size, const char* def);
  // Calls name and drops its result: 1 when the call succeeded.
  int CallFunction(const char* name, int argc, const QVScriptArg* args);

  // The callbacks of the contract (results ignored; 1 when the call ran).
  int CallControllerInit(int uniqueId);
  int CallControllerDeinit(int uniqueId);
  // status with its low four bits cleared, channel 0..15.
  int CallMessageReceived(int uniqueId, int status, int channel, int data1, int data2);
  int CallActionReceived(int uniqueId, const char* actionName, int deck, double value);
  // The two callbacks the controller tick and the state table call on every
  // round: a script that lacks one was told once at load and is not called.
  int CallTimerTick(int uniqueId);
  int CallNotificationReceived(int uniqueId, const char* name, int deck, int intValue,
                               double value, const char* text);

  int FFileVersion = 0;
  char FFriendlyName[128] = "none";
  int FType = -1;  // 0 MIDI, 1 HID, -1 neither
  char FSysExId1[64] = "none";
  char FSysExId2[64] = "none";
  char FMidiInName1[128] = "none";
  char FMidiInName2[128] = "none";
  char FMidiOutName1[128] = "none";
  char FMidiOutName2[128] = "none";
  int FMidiVid1 = 0, FMidiPid1 = 0, FMidiVid2 = 0, FMidiPid2 = 0;
  char FHidName[128] = "none";
  int FHidVid1 = 0, FHidPid1 = 0, FHidVid2 = 0, FHidPid2 = 0;
  int FHasTimerTick = 0;
  int FHasNotificationReceived = 0;

  std::unique_ptr<QVScriptGlobal> FGlobal;
};

// Copies src into dest of size bytes, cut to size - 1 bytes without
// splitting a UTF-8 character.
void CopyUtf8Bounded(char* dest, int size, const char* src);
