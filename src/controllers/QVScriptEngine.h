#pragma once
// The one adapter between this system and the JavaScript engine: no engine
// type leaves it. One engine per process holds every script; each script
// (a controller script or the skin's) gets a global of its own in a realm of
// its own, entered for every evaluation and call. Scripts are downloaded code:
// the natives defined here are their only capability; every evaluation and
// call, a nested one (a script's native calling a script again) included,
// runs under a time budget that a watchdog thread enforces through the
// engine's interrupt, and each global's memory (its garbage-collected cells
// and the memory they own, array buffer contents included) is bounded.
//
// Threads: everything here runs on the thread that created the engine (the
// GUI thread), except the engine's own watchdog thread, which only reads the
// deadlines of the running calls under the engine's watch lock and asks the
// engine for an interrupt.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Turns a number into a 32-bit integer: NaN, the infinities and values
// outside the int32 range give def; others are truncated toward zero.
int ScriptNumberToInt(double value, int def);

// The engine's process-wide start, owned by the program (and by a test
// environment): the engine cannot be started again once shut down, so the
// owner lives as long as the process may run scripts.
class QVScriptEngineProcess {
 public:
  QVScriptEngineProcess();
  ~QVScriptEngineProcess();
  QVScriptEngineProcess(const QVScriptEngineProcess&) = delete;
  QVScriptEngineProcess& operator=(const QVScriptEngineProcess&) = delete;
  // True while an owner has started the engine.
  static bool IsStarted();
};

// One argument of a call into a script.
struct QVScriptArg {
  enum Kind { kInt, kNumber, kText };
  Kind kind = kInt;
  int i = 0;
  double d = 0.0;
  const char* text = "";  // UTF-8; the caller keeps it alive for the call

  static QVScriptArg Int(int v) { QVScriptArg a; a.kind = kInt; a.i = v; return a; }
  static QVScriptArg Number(double v) { QVScriptArg a; a.kind = kNumber; a.d = v; return a; }
  static QVScriptArg Text(const char* v) {
    QVScriptArg a;
    a.kind = kText;
    a.text = v ? v : "";
    return a;
  }
};

// Why the last evaluation or call of a global failed.
enum class QVScriptStop {
  kNone,     // it succeeded
  kError,    // a compile or run-time error (logged)
  kStopped,  // a native stopped it on purpose
  kBudget,   // its time budget, or its caller's, ran out
  kMemory,   // the global went over its memory bound: it runs no more
};

// What a script function gave back.
struct QVScriptResult {
  enum Kind { kUndefined, kNull, kBool, kInt, kNumber, kText, kOther };
  Kind kind = kUndefined;
  int i = 0;       // kBool (0 or 1) and kInt
  double d = 0.0;  // kNumber (a number that is not an exact int32)
  std::string text;  // kText, UTF-8
};

class QVScriptEngine;
class QVScriptGlobal;

// What a native sees of its call: the arguments with the conversions every
// native shares, and its result. Lives only during the native.
class QVScriptCall {
 public:
  int Count() const { return FArgc; }
  // Integer argument by the ScriptNumberToInt rule (after ToNumber); def when
  // missing or when the conversion fails.
  int Int(int index, int def) const;
  // Number argument (ToNumber); def when missing or failing.
  double Number(int index, double def) const;
  // Text of an argument (ToString) as UTF-8; empty when missing or failing.
  std::string Text(int index) const;
  // Elements of an array argument as integers (0 where one cannot be read or
  // converted), at most maxCount; false when the argument is no array.
  bool ArrayInts(int index, std::vector<int>* out, int maxCount) const;

  void ReturnInt(int v);
  // An exact 32-bit integer is given as an integer value, NaN stays NaN.
  void ReturnNumber(double v);
  void ReturnText(const char* utf8);
  void ReturnBool(bool v);
  void ReturnNull();
  // A new array of integers; null when it cannot be made.
  void ReturnIntArray(const int* values, int count);
  // Ends the running script function at once, without an error report.
  void Stop() { FStopped = true; }

  void* UserData() const { return FUserData; }
  QVScriptGlobal& Global() const { return *FGlobal; }

 private:
  friend struct QVScriptAccess;
  QVScriptCall() = default;
  void* FCx = nullptr;    // JSContext*
  void* FArgs = nullptr;  // JS::CallArgs*
  int FArgc = 0;
  void* FUserData = nullptr;
  QVScriptGlobal* FGlobal = nullptr;
  bool FStopped = false;
};

using QVScriptNative = void (*)(QVScriptCall& call);

// Receives each error line ("JS: file:line:text"); the default writes it to
// the debug log.
using QVScriptErrorSink = void (*)(const char* line);

// One script's global object in its own realm.
class QVScriptGlobal {
 public:
  ~QVScriptGlobal();
  QVScriptGlobal(const QVScriptGlobal&) = delete;
  QVScriptGlobal& operator=(const QVScriptGlobal&) = delete;

  // The most natives one global can have.
  static constexpr int kMaxNatives = 32;
  // Defines a native function on the global with its declared argument count.
  bool DefineNative(const char* name, QVScriptNative native, int arity, void* userData);
  // Evaluates UTF-8 text; fileName names it in error lines. False on a
  // compile or run-time error (one error line), on a native's stop, when the
  // budget ran out (one line, unless the budget of an enclosing call ran out
  // too: that call's line tells) or when the global went over its memory
  // bound (no line: its owner tells). LastStop says which. A nested
  // evaluation or call gets what is left of its caller's budget at most, and
  // none at all once that has run out. The global stays usable, but for
  // the memory bound: from then on it refuses every evaluation and call.
  bool Evaluate(const char* text, size_t length, const char* fileName, int budgetMs);
  // Calls the global function name with the arguments (at most 6). False when
  // the call failed as Evaluate does; result (may be null) gets the result.
  bool Call(const char* name, const QVScriptArg* args, int count, QVScriptResult* result,
            int budgetMs);
  QVScriptStop LastStop() const { return FLastStop; }
  // True when the global holds a function of that name (read without running
  // any script code).
  bool HasFunction(const char* name);

  // The bytes the global's realm holds now: its cells and what they own.
  // Garbage counts until it is collected.
  uint64_t MemoryBytes();
  // The bound (from the engine) and whether the global went over it.
  uint64_t MemoryLimitBytes() const { return FMemoryLimit; }
  bool OverMemoryLimit() const { return FOverMemoryLimit; }

  const std::string& FileName() const { return FFileName; }
  QVScriptEngine& Engine() const { return *FEngine; }

 private:
  friend class QVScriptEngine;
  friend struct QVScriptAccess;
  struct Impl;
  QVScriptGlobal(QVScriptEngine* engine, std::unique_ptr<Impl> impl);

  // Runs an evaluation or call (run) within the budget; records LastStop.
  template <class Run>
  bool Guarded(const char* what, int budgetMs, Run run);

  QVScriptEngine* FEngine;
  std::unique_ptr<Impl> FImpl;
  std::string FFileName;
  uint64_t FMemoryLimit = 0;
  bool FOverMemoryLimit = false;
  QVScriptStop FLastStop = QVScriptStop::kNone;
  struct NativeEntry {
    QVScriptNative native;
    void* userData;
  };
  std::vector<NativeEntry> FNatives;
};

class QVScriptEngine {
 public:
  // Null when the process has no started engine or the engine refused
  // (logged). heapLimitBytes caps the engine's garbage-collected heap (all
  // globals together); scriptMemoryBytes bounds each global.
  static std::unique_ptr<QVScriptEngine> Create(uint32_t heapLimitBytes, uint32_t scriptMemoryBytes);
  ~QVScriptEngine();
  QVScriptEngine(const QVScriptEngine&) = delete;
  QVScriptEngine& operator=(const QVScriptEngine&) = delete;

  // A new global with the standard built-ins; null on failure (logged).
  std::unique_ptr<QVScriptGlobal> CreateGlobal();

  void SetErrorSink(QVScriptErrorSink sink);
  void ReportError(const char* fileName, unsigned line, const char* text);

  // Bytes of the garbage-collected heap now, after a full collection when
  // collect is set.
  uint64_t HeapBytes(bool collect);
  uint32_t HeapLimitBytes() const { return FHeapLimit; }
  uint32_t ScriptMemoryLimitBytes() const { return FScriptMemoryLimit; }

  // A full collection: what unloaded globals held goes back at once.
  void CollectGarbage();
  // True while an evaluation or call runs (natives see it true).
  bool InCall() const;
  // True when the running call's budget (or its caller's) has run out: a
  // native doing a long piece of work for the script stops early.
  bool BudgetSpent() const;

 private:
  friend class QVScriptGlobal;
  friend struct QVScriptAccess;
  struct Impl;
  struct Level;
  QVScriptEngine();
  // Arms the budget of an evaluation or call of global: budgetMs from now,
  // but no later than the running call's deadline. False (nothing armed)
  // when the running call's budget has run out already.
  bool Arm(int budgetMs, QVScriptGlobal* global);
  // How an armed evaluation or call ended, as Disarm found it.
  struct Ended {
    int budgetMs = 0;
    bool pastDeadline = false;  // its deadline had passed
    bool outerSpent = false;    // so had the deadline of the call it ran in
  };
  // Ends what the last Arm armed.
  Ended Disarm();
  // After a failed evaluation or call: logs the error (or the budget stop,
  // naming what ran, unless an enclosing call's stop will) and clears it so
  // the global stays usable.
  QVScriptStop ReportFailure(QVScriptGlobal& global, const char* what, const Ended& ended);
  // Measures the global against its bound; collects its garbage first when
  // it seems over. True (and the global marked) when it is over.
  bool CheckMemory(QVScriptGlobal& global);

  std::unique_ptr<Impl> FImpl;
  uint32_t FHeapLimit = 0;
  uint32_t FScriptMemoryLimit = 0;
  QVScriptErrorSink FErrorSink = nullptr;
};
