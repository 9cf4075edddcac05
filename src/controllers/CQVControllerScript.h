#pragma once
// One loaded controller script: its self-description and its own global in
// the shared script engine. Created by LoadControllerScript, owned by the
// script table (ControllerScripts.h). A script whose callback runs out of
// its time budget kMaxBudgetStops calls of it in a row, or that goes over
// its memory bound, is unloaded: its global goes, and every later call is
// refused (its controllers then act as controllers without a script). GUI
// thread only: the description is written at load, the global and the stop
// counts by the calls.
#include <map>
#include <memory>
#include <string>

#include "controllers/QVScriptEngine.h"

// Time budget of every evaluation and call of a script, in milliseconds.
constexpr int kScriptBudgetMs = 500;

class CQVControllerScript {
 public:
  // Calls of one function in a row stopped by the time budget that unload a
  // script: each holds the GUI thread for the whole budget. Counted per
  // function, so that a callback that never returns (say for every MIDI
  // message) is caught even while the others run well in between.
  static constexpr int kMaxBudgetStops = 3;

  CQVControllerScript() = default;

  // False once the script has been unloaded (or had no global).
  bool IsLoaded() const { return FGlobal != nullptr; }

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

 private:
  // Every call of the script goes here: refused once it is unloaded; the
  // outermost call's stop is counted (a nested call runs on its caller's
  // budget), and the script unloaded when it must be (logged once).
  bool Run(const char* name, int argc, const QVScriptArg* args, QVScriptResult* result);
  void Unload(const char* why);

  // Per function: its outermost calls in a row stopped by the budget.
  std::map<std::string, int> FBudgetStops;
};

// Copies src into dest of size bytes, cut to size - 1 bytes without
// splitting a UTF-8 character.
void CopyUtf8Bounded(char* dest, int size, const char* src);
