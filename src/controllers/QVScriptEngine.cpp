#include "controllers/QVScriptEngine.h"

#include <js/Array.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/GCAPI.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/PropertyDescriptor.h>
#include <js/Realm.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <js/String.h>
#include <jsapi.h>
#include <jsfriendapi.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "common/DebugLog.h"

namespace {

std::atomic<int> g_processStarted{0};
// Engines alive; the engine may only be shut down when none is.
std::atomic<int> g_liveEngines{0};

using Clock = std::chrono::steady_clock;

// Of the GUI thread's stack (8 MiB on Linux), what scripts may use.
constexpr size_t kNativeStackQuotaBytes = 1024 * 1024;

const JSClass kGlobalClass = {
    "global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr, nullptr};

void LogErrorLine(const char* line) { DebugLog("%s", line); }

}  // namespace

int ScriptNumberToInt(double value, int def) {
  if (!std::isfinite(value)) return def;
  const double t = std::trunc(value);
  if (t < -2147483648.0 || t > 2147483647.0) return def;
  return static_cast<int>(t);
}

QVScriptEngineProcess::QVScriptEngineProcess() {
  if (g_processStarted.load() == 0 && JS_Init()) g_processStarted.store(1);
  if (g_processStarted.load() == 0) DebugLog("error: JS engine init failed");
}

QVScriptEngineProcess::~QVScriptEngineProcess() {
  if (g_processStarted.exchange(0) == 0) return;
  if (g_liveEngines.load() == 0) {
    JS_ShutDown();
  } else {
    DebugLog("warning: JS engine still in use at shutdown, left to the process's end");
  }
}

bool QVScriptEngineProcess::IsStarted() { return g_processStarted.load() != 0; }

// One running evaluation or call.
struct QVScriptEngine::Level {
  Clock::time_point deadline;
  int budgetMs;
  QVScriptGlobal* global;
};

// The engine's context, and the watchdog that stops a script running past
// its budget.
struct QVScriptEngine::Impl {
  JSContext* cx = nullptr;

  // The running evaluations and calls, innermost last: a native of a script
  // may call a script again. Written by the GUI thread under watchLock, read
  // by the watchdog. An inner deadline is never later than the one it runs
  // in, so the innermost deadline is the one to watch.
  std::vector<Level> levels;
  int depth = 0;  // levels.size(), for the GUI thread to read without the lock
  // The watchdog sleeps until the innermost deadline and is woken only when
  // a sooner one is armed or after it fired, so a call costs no thread
  // switch. It fires once per arming: generation changes with every Arm and
  // Disarm, firedGeneration is the one it last fired for.
  std::mutex watchLock;
  std::condition_variable watchWake;
  bool quit = false;
  uint64_t generation = 0;
  uint64_t firedGeneration = ~uint64_t(0);
  Clock::time_point watchUntil = Clock::time_point::max();
  std::thread watchdog;

  // GUI thread only. A collection ended (the engine collects when a realm's
  // memory grows): the running global is measured at the next interrupt.
  bool memoryCheckDue = false;
  // Set while the engine measures or collects on its own account.
  bool checkingMemory = false;

  void WatchLoop() {
    std::unique_lock<std::mutex> lock(watchLock);
    while (!quit) {
      const bool watching = !levels.empty() && generation != firedGeneration;
      watchUntil = watching ? levels.back().deadline : Clock::time_point::max();
      if (watchUntil == Clock::time_point::max()) {
        watchWake.wait(lock);
      } else {
        watchWake.wait_until(lock, watchUntil);
      }
      if (quit || levels.empty() || generation == firedGeneration) continue;
      if (Clock::now() < levels.back().deadline) continue;
      // Safe from any thread; the callback runs on the script's thread.
      firedGeneration = generation;
      JS_RequestInterruptCallback(cx);
    }
  }

  // The running level's deadline has passed, or its global went over its
  // memory bound.
  bool MustStop() {
    std::lock_guard<std::mutex> lock(watchLock);
    if (levels.empty()) return false;
    return Clock::now() >= levels.back().deadline || levels.back().global->OverMemoryLimit();
  }
};

struct QVScriptGlobal::Impl {
  JS::PersistentRootedObject global;
  // The engine's memory figures of the global's own zone ("gcBytes",
  // "mallocBytes"), read in the global's realm; unreachable from the script.
  JS::PersistentRootedObject zoneInfo;
};

// Reaches the private parts of the adapter's classes from the engine's
// callbacks, which have engine types in their signatures.
struct QVScriptAccess {
  static bool OnInterrupt(JSContext* cx) {
    auto* engine = static_cast<QVScriptEngine*>(JS_GetContextPrivate(cx));
    if (engine == nullptr) return true;
    QVScriptEngine::Impl& e = *engine->FImpl;
    if (e.checkingMemory) return true;
    QVScriptGlobal* running = nullptr;
    {
      std::lock_guard<std::mutex> lock(e.watchLock);
      if (e.levels.empty()) return true;
      // An interrupt asked for by an earlier call may arrive late: only a
      // deadline that has passed stops the script.
      if (Clock::now() >= e.levels.back().deadline) return false;
      running = e.levels.back().global;
    }
    if (e.memoryCheckDue) {
      e.memoryCheckDue = false;
      if (engine->CheckMemory(*running)) return false;
    }
    return !running->OverMemoryLimit();
  }

  // A collection has ended: the running global (the one whose allocations
  // set it off, most likely) is measured at the next interrupt, where the
  // engine may collect again.
  static void OnGarbageCollected(JSContext* cx, JSGCStatus status, JS::GCReason, void* data) {
    auto* engine = static_cast<QVScriptEngine*>(data);
    if (status != JSGC_END || engine->FImpl->checkingMemory) return;
    engine->FImpl->memoryCheckDue = true;
    JS_RequestInterruptCallback(cx);
  }

  // One entry point per native index: the engine hands a native no data of
  // its own, and the global is the current realm's private.
  template <int kIndex>
  static bool Trampoline(JSContext* cx, unsigned argc, JS::Value* vp) {
    return RunNative(cx, argc, vp, kIndex);
  }

  static bool RunNative(JSContext* cx, unsigned argc, JS::Value* vp, int index) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    auto* global = static_cast<QVScriptGlobal*>(JS::GetRealmPrivate(JS::GetCurrentRealmOrNull(cx)));
    if (global == nullptr || index >= static_cast<int>(global->FNatives.size())) return true;
    QVScriptCall call;
    call.FCx = cx;
    call.FArgs = &args;
    call.FArgc = static_cast<int>(args.length());
    call.FUserData = global->FNatives[index].userData;
    call.FGlobal = global;
    global->FNatives[index].native(call);
    // A native never throws into a script: a conversion that failed inside it
    // has been cleared already. A stop is a failure without an exception.
    // So is a budget that ran out inside the native (in a script's valueOf
    // or toString, which the conversion took as a mere failure, in a nested
    // call, or in the native's own work), and a memory bound passed there.
    if (call.FStopped || global->Engine().FImpl->MustStop()) {
      JS_ClearPendingException(cx);
      return false;
    }
    return true;
  }

  template <int... kIndexes>
  static constexpr std::array<JSNative, sizeof...(kIndexes)> Trampolines(
      std::integer_sequence<int, kIndexes...>) {
    return {&Trampoline<kIndexes>...};
  }

  static JSContext* Cx(const QVScriptCall& c) { return static_cast<JSContext*>(c.FCx); }
  static JS::CallArgs& Args(const QVScriptCall& c) { return *static_cast<JS::CallArgs*>(c.FArgs); }
};

// --- QVScriptCall ---------------------------------------------------------

int QVScriptCall::Int(int index, int def) const {
  const double missing = std::nan("");
  const double d = Number(index, missing);
  return std::isnan(d) ? def : ScriptNumberToInt(d, def);
}

double QVScriptCall::Number(int index, double def) const {
  if (index < 0 || index >= FArgc) return def;
  JSContext* cx = QVScriptAccess::Cx(*this);
  JS::CallArgs& args = QVScriptAccess::Args(*this);
  if (args[index].isInt32()) return args[index].toInt32();
  double d = 0.0;
  if (!JS::ToNumber(cx, args[index], &d)) {
    JS_ClearPendingException(cx);
    return def;
  }
  return d;
}

std::string QVScriptCall::Text(int index) const {
  if (index < 0 || index >= FArgc) return std::string();
  JSContext* cx = QVScriptAccess::Cx(*this);
  JS::RootedString str(cx, JS::ToString(cx, QVScriptAccess::Args(*this)[index]));
  if (!str) {
    JS_ClearPendingException(cx);
    return std::string();
  }
  JS::UniqueChars bytes = JS_EncodeStringToUTF8(cx, str);
  if (!bytes) {
    JS_ClearPendingException(cx);
    return std::string();
  }
  return std::string(bytes.get());
}

bool QVScriptCall::ArrayInts(int index, std::vector<int>* out, int maxCount) const {
  out->clear();
  if (index < 0 || index >= FArgc) return false;
  JSContext* cx = QVScriptAccess::Cx(*this);
  JS::HandleValue v = QVScriptAccess::Args(*this)[index];
  bool isArray = false;
  if (!v.isObject() || !JS::IsArrayObject(cx, v, &isArray) || !isArray) {
    JS_ClearPendingException(cx);
    return false;
  }
  JS::RootedObject array(cx, &v.toObject());
  uint32_t length = 0;
  if (!JS::GetArrayLength(cx, array, &length)) {
    JS_ClearPendingException(cx);
    return false;
  }
  const uint32_t n = length < static_cast<uint32_t>(maxCount) ? length : static_cast<uint32_t>(maxCount);
  JS::RootedValue element(cx);
  for (uint32_t i = 0; i < n; ++i) {
    int value = 0;
    double d = 0.0;
    if (JS_GetElement(cx, array, i, &element) && JS::ToNumber(cx, element, &d)) {
      value = ScriptNumberToInt(d, 0);
    } else {
      JS_ClearPendingException(cx);
    }
    out->push_back(value);
  }
  return true;
}

void QVScriptCall::ReturnInt(int v) { QVScriptAccess::Args(*this).rval().setInt32(v); }

void QVScriptCall::ReturnNumber(double v) {
  QVScriptAccess::Args(*this).rval().set(JS::NumberValue(v));
}

void QVScriptCall::ReturnText(const char* utf8) {
  JSContext* cx = QVScriptAccess::Cx(*this);
  const char* s = utf8 ? utf8 : "";
  JSString* str = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(s, std::strlen(s)));
  if (str) {
    QVScriptAccess::Args(*this).rval().setString(str);
  } else {
    JS_ClearPendingException(cx);
    QVScriptAccess::Args(*this).rval().setNull();
  }
}

void QVScriptCall::ReturnBool(bool v) { QVScriptAccess::Args(*this).rval().setBoolean(v); }

void QVScriptCall::ReturnNull() { QVScriptAccess::Args(*this).rval().setNull(); }

void QVScriptCall::ReturnIntArray(const int* values, int count) {
  JSContext* cx = QVScriptAccess::Cx(*this);
  JS::RootedObject array(cx, JS::NewArrayObject(cx, count > 0 ? count : 0));
  bool ok = array != nullptr;
  for (int i = 0; ok && i < count; ++i) ok = JS_SetElement(cx, array, i, values[i]);
  if (ok) {
    QVScriptAccess::Args(*this).rval().setObject(*array);
  } else {
    JS_ClearPendingException(cx);
    QVScriptAccess::Args(*this).rval().setNull();
  }
}

// --- QVScriptGlobal -------------------------------------------------------

QVScriptGlobal::QVScriptGlobal(QVScriptEngine* engine, std::unique_ptr<Impl> impl)
    : FEngine(engine), FImpl(std::move(impl)) {}

QVScriptGlobal::~QVScriptGlobal() {
  if (FImpl->global) JS::SetRealmPrivate(JS::GetObjectRealmOrNull(FImpl->global), nullptr);
  FImpl->global.reset();
}

bool QVScriptGlobal::DefineNative(const char* name, QVScriptNative native, int arity,
                                  void* userData) {
  JSContext* cx = FEngine->FImpl->cx;
  JSAutoRealm realm(cx, FImpl->global);
  static constexpr auto kTrampolines =
      QVScriptAccess::Trampolines(std::make_integer_sequence<int, kMaxNatives>());
  if (FNatives.size() >= kTrampolines.size()) return false;
  JSFunction* fun = JS_DefineFunction(cx, FImpl->global, name, kTrampolines[FNatives.size()],
                                      static_cast<unsigned>(arity), 0);
  if (fun == nullptr) {
    JS_ClearPendingException(cx);
    return false;
  }
  FNatives.push_back({native, userData});
  return true;
}

template <class Run>
bool QVScriptGlobal::Guarded(const char* what, int budgetMs, Run run) {
  FLastStop = QVScriptStop::kNone;
  if (FOverMemoryLimit) {
    FLastStop = QVScriptStop::kMemory;
    return false;
  }
  // Nothing is left of the caller's budget: not run, and nothing to tell
  // (the caller's stop is told).
  if (!FEngine->Arm(budgetMs, this)) {
    FLastStop = QVScriptStop::kBudget;
    return false;
  }
  const bool ok = run();
  const QVScriptEngine::Ended ended = FEngine->Disarm();
  if (!ok) FLastStop = FEngine->ReportFailure(*this, what, ended);
  if (FEngine->CheckMemory(*this)) {
    FLastStop = QVScriptStop::kMemory;
    return false;
  }
  return ok;
}

bool QVScriptGlobal::Evaluate(const char* text, size_t length, const char* fileName, int budgetMs) {
  JSContext* cx = FEngine->FImpl->cx;
  FFileName = fileName ? fileName : "";
  JSAutoRealm realm(cx, FImpl->global);
  JS::CompileOptions options(cx);
  options.setFileAndLine(FFileName.c_str(), 1);
  JS::SourceText<mozilla::Utf8Unit> source;
  if (!source.init(cx, text ? text : "", text ? length : 0, JS::SourceOwnership::Borrowed)) {
    FLastStop = FEngine->ReportFailure(*this, "evaluation", {});
    return false;
  }
  JS::RootedValue result(cx);
  return Guarded("evaluation", budgetMs, [&] { return JS::Evaluate(cx, options, source, &result); });
}

bool QVScriptGlobal::Call(const char* name, const QVScriptArg* args, int count,
                          QVScriptResult* result, int budgetMs) {
  constexpr int kMaxArgs = 6;
  if (result) *result = QVScriptResult();
  FLastStop = QVScriptStop::kError;
  if (name == nullptr || count < 0 || count > kMaxArgs) return false;
  FLastStop = QVScriptStop::kMemory;
  if (FOverMemoryLimit) return false;
  JSContext* cx = FEngine->FImpl->cx;
  JSAutoRealm realm(cx, FImpl->global);
  JS::RootedValueArray<kMaxArgs> argv(cx);
  for (int i = 0; i < count; ++i) {
    switch (args[i].kind) {
      case QVScriptArg::kInt:
        argv[i].setInt32(args[i].i);
        break;
      case QVScriptArg::kNumber:
        argv[i].set(JS::NumberValue(args[i].d));
        break;
      case QVScriptArg::kText: {
        JSString* str = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(args[i].text, std::strlen(args[i].text)));
        if (str == nullptr) {
          FLastStop = FEngine->ReportFailure(*this, name, {});
          return false;
        }
        argv[i].setString(str);
        break;
      }
    }
  }
  JS::RootedValue rval(cx);
  if (!Guarded(name, budgetMs, [&] {
        return JS_CallFunctionName(cx, FImpl->global, name, JS::HandleValueArray::subarray(argv, 0, count),
                                   &rval);
      })) {
    return false;
  }
  if (result == nullptr) return true;
  if (rval.isUndefined()) {
    result->kind = QVScriptResult::kUndefined;
  } else if (rval.isNull()) {
    result->kind = QVScriptResult::kNull;
  } else if (rval.isBoolean()) {
    result->kind = QVScriptResult::kBool;
    result->i = rval.toBoolean() ? 1 : 0;
  } else if (rval.isInt32()) {
    result->kind = QVScriptResult::kInt;
    result->i = rval.toInt32();
  } else if (rval.isDouble()) {
    const double d = rval.toDouble();
    const int asInt = ScriptNumberToInt(d, 0);
    if (std::isfinite(d) && static_cast<double>(asInt) == d) {
      result->kind = QVScriptResult::kInt;
      result->i = asInt;
    } else {
      result->kind = QVScriptResult::kNumber;
      result->d = d;
    }
  } else if (rval.isString()) {
    result->kind = QVScriptResult::kText;
    JS::RootedString str(cx, rval.toString());
    JS::UniqueChars bytes = JS_EncodeStringToUTF8(cx, str);
    if (bytes) {
      result->text = bytes.get();
    } else {
      JS_ClearPendingException(cx);
      result->kind = QVScriptResult::kOther;
    }
  } else {
    result->kind = QVScriptResult::kOther;
  }
  return true;
}

uint64_t QVScriptGlobal::MemoryBytes() {
  JSContext* cx = FEngine->FImpl->cx;
  JSAutoRealm realm(cx, FImpl->global);
  uint64_t bytes = js::GetGCHeapUsageForObjectZone(FImpl->global);
  JS::RootedValue malloced(cx);
  if (FImpl->zoneInfo && JS_GetProperty(cx, FImpl->zoneInfo, "mallocBytes", &malloced) && malloced.isNumber()) {
    bytes += static_cast<uint64_t>(malloced.toNumber());
  } else {
    JS_ClearPendingException(cx);
  }
  return bytes;
}

bool QVScriptGlobal::HasFunction(const char* name) {
  JSContext* cx = FEngine->FImpl->cx;
  JSAutoRealm realm(cx, FImpl->global);
  JS::Rooted<mozilla::Maybe<JS::PropertyDescriptor>> desc(cx);
  if (!JS_GetOwnPropertyDescriptor(cx, FImpl->global, name, &desc)) {
    JS_ClearPendingException(cx);
    return false;
  }
  if (desc.isNothing() || !desc->hasValue()) return false;
  const JS::Value& v = desc->value();
  return v.isObject() && JS::IsCallable(&v.toObject());
}

// --- QVScriptEngine -------------------------------------------------------

QVScriptEngine::QVScriptEngine() : FImpl(std::make_unique<Impl>()), FErrorSink(&LogErrorLine) {}

std::unique_ptr<QVScriptEngine> QVScriptEngine::Create(uint32_t heapLimitBytes, uint32_t scriptMemoryBytes) {
  if (!QVScriptEngineProcess::IsStarted()) {
    DebugLog("error: JS engine not started");
    return nullptr;
  }
  std::unique_ptr<QVScriptEngine> engine(new QVScriptEngine());
  JSContext* cx = JS_NewContext(heapLimitBytes);
  if (cx == nullptr) {
    DebugLog("error: JS context failed");
    return nullptr;
  }
  // Without a quota a runaway recursion would overflow the thread's own
  // stack; with it the script gets "too much recursion".
  JS_SetNativeStackQuota(cx, kNativeStackQuotaBytes);
  if (!JS::InitSelfHostedCode(cx)) {
    DebugLog("error: JS context failed");
    JS_DestroyContext(cx);
    return nullptr;
  }
  JS_SetContextPrivate(cx, engine.get());
  JS_AddInterruptCallback(cx, &QVScriptAccess::OnInterrupt);
  JS_SetGCCallback(cx, &QVScriptAccess::OnGarbageCollected, engine.get());
  // A realm whose cells or owned memory grow by a global's bound sets off a
  // collection of its zone, at whose end the running global is measured: a
  // script is stopped near its bound even inside one long call.
  const uint32_t boundMb = std::max<uint32_t>(1, scriptMemoryBytes >> 20);
  JS_SetGCParameter(cx, JSGC_MALLOC_THRESHOLD_BASE, boundMb);
  JS_SetGCParameter(cx, JSGC_ALLOCATION_THRESHOLD, boundMb);
  engine->FImpl->cx = cx;
  g_liveEngines.fetch_add(1);
  engine->FHeapLimit = heapLimitBytes;
  engine->FScriptMemoryLimit = scriptMemoryBytes;
  Impl* impl = engine->FImpl.get();
  impl->watchdog = std::thread([impl] { impl->WatchLoop(); });
  return engine;
}

QVScriptEngine::~QVScriptEngine() {
  {
    std::lock_guard<std::mutex> lock(FImpl->watchLock);
    FImpl->quit = true;
  }
  FImpl->watchWake.notify_all();
  if (FImpl->watchdog.joinable()) FImpl->watchdog.join();
  if (FImpl->cx) {
    JS_DestroyContext(FImpl->cx);
    g_liveEngines.fetch_sub(1);
  }
}

std::unique_ptr<QVScriptGlobal> QVScriptEngine::CreateGlobal() {
  JSContext* cx = FImpl->cx;
  JS::RealmOptions options;
  auto impl = std::make_unique<QVScriptGlobal::Impl>();
  impl->global.init(cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
  if (!impl->global) {
    JS_ClearPendingException(cx);
    DebugLog("error: JS global failed");
    return nullptr;
  }
  std::unique_ptr<QVScriptGlobal> global(new QVScriptGlobal(this, std::move(impl)));
  JSAutoRealm realm(cx, global->FImpl->global);
  JS::SetRealmPrivate(JS::GetObjectRealmOrNull(global->FImpl->global), global.get());
  if (!JS::InitRealmStandardClasses(cx)) {
    JS_ClearPendingException(cx);
    DebugLog("error: JS_InitStandardClasses failed");
    return nullptr;
  }
  global->FMemoryLimit = FScriptMemoryLimit;
  JS::RootedObject info(cx, js::gc::NewMemoryInfoObject(cx));
  JS::RootedValue zone(cx);
  if (info && JS_GetProperty(cx, info, "zone", &zone) && zone.isObject()) {
    global->FImpl->zoneInfo.init(cx, &zone.toObject());
  } else {
    JS_ClearPendingException(cx);
    DebugLog("error: JS memory figures failed");
    return nullptr;
  }
  return global;
}

void QVScriptEngine::SetErrorSink(QVScriptErrorSink sink) { FErrorSink = sink ? sink : &LogErrorLine; }

void QVScriptEngine::ReportError(const char* fileName, unsigned line, const char* text) {
  char buffer[kDebugLogMaxMessage];
  std::snprintf(buffer, sizeof buffer, "JS: %s:%u:%s",
                fileName && *fileName ? fileName : "<no filename>", line, text ? text : "");
  FErrorSink(buffer);
}

uint64_t QVScriptEngine::HeapBytes(bool collect) {
  if (collect) JS_GC(FImpl->cx);
  return JS_GetGCParameter(FImpl->cx, JSGC_BYTES);
}

void QVScriptEngine::CollectGarbage() { JS_GC(FImpl->cx); }

bool QVScriptEngine::InCall() const { return FImpl->depth > 0; }

bool QVScriptEngine::BudgetSpent() const {
  std::lock_guard<std::mutex> lock(FImpl->watchLock);
  return !FImpl->levels.empty() && Clock::now() >= FImpl->levels.back().deadline;
}

bool QVScriptEngine::Arm(int budgetMs, QVScriptGlobal* global) {
  std::lock_guard<std::mutex> lock(FImpl->watchLock);
  const Clock::time_point now = Clock::now();
  Clock::time_point deadline = now + std::chrono::milliseconds(budgetMs);
  if (!FImpl->levels.empty()) {
    const Clock::time_point outer = FImpl->levels.back().deadline;
    if (now >= outer) return false;
    deadline = std::min(deadline, outer);
  }
  FImpl->levels.push_back({deadline, budgetMs, global});
  FImpl->depth = static_cast<int>(FImpl->levels.size());
  ++FImpl->generation;
  if (deadline < FImpl->watchUntil) FImpl->watchWake.notify_all();
  return true;
}

QVScriptEngine::Ended QVScriptEngine::Disarm() {
  std::lock_guard<std::mutex> lock(FImpl->watchLock);
  const Clock::time_point now = Clock::now();
  Ended ended;
  ended.budgetMs = FImpl->levels.back().budgetMs;
  ended.pastDeadline = now >= FImpl->levels.back().deadline;
  FImpl->levels.pop_back();
  FImpl->depth = static_cast<int>(FImpl->levels.size());
  ++FImpl->generation;
  ended.outerSpent = !FImpl->levels.empty() && now >= FImpl->levels.back().deadline;
  // After a fire the watchdog sleeps without a deadline: the call this one
  // ran in is watched again.
  if (!FImpl->levels.empty() && FImpl->levels.back().deadline < FImpl->watchUntil) FImpl->watchWake.notify_all();
  return ended;
}

QVScriptStop QVScriptEngine::ReportFailure(QVScriptGlobal& global, const char* what, const Ended& ended) {
  JSContext* cx = FImpl->cx;
  const std::string& fileName = global.FileName();
  if (!JS_IsExceptionPending(cx)) {
    // No exception: the memory bound or the budget stopped the script, or a
    // native stopped it on purpose (which is not an error).
    if (global.OverMemoryLimit()) return QVScriptStop::kMemory;
    if (!ended.pastDeadline) return QVScriptStop::kStopped;
    // A nested call stopped by its caller's budget: the caller's stop is
    // the one told.
    if (!ended.outerSpent) {
      char text[256];
      std::snprintf(text, sizeof text, "'%s' stopped after its time budget of %d ms", what, ended.budgetMs);
      ReportError(fileName.c_str(), 0, text);
    }
    return QVScriptStop::kBudget;
  }
  JS::ExceptionStack stack(cx);
  if (!JS::StealPendingExceptionStack(cx, &stack)) {
    JS_ClearPendingException(cx);
    ReportError(fileName.c_str(), 0, "error without details");
    return QVScriptStop::kError;
  }
  JS::ErrorReportBuilder builder(cx);
  if (!builder.init(cx, stack, JS::ErrorReportBuilder::NoSideEffects) || builder.report() == nullptr) {
    JS_ClearPendingException(cx);
    ReportError(fileName.c_str(), 0, "error without details");
    return QVScriptStop::kError;
  }
  const JSErrorReport* report = builder.report();
  const char* message = builder.toStringResult().c_str();
  ReportError(report->filename ? report->filename : fileName.c_str(), report->lineno,
              message ? message : "");
  return QVScriptStop::kError;
}

bool QVScriptEngine::CheckMemory(QVScriptGlobal& global) {
  if (global.FOverMemoryLimit) return true;
  if (FImpl->checkingMemory) return false;
  FImpl->checkingMemory = true;
  bool over = global.MemoryBytes() > global.FMemoryLimit;
  if (over) {
    // Garbage counts until it is collected: collect the global's zone and
    // measure again.
    JS::PrepareZoneForGC(FImpl->cx, JS::GetObjectZone(global.FImpl->global));
    JS::NonIncrementalGC(FImpl->cx, JS::GCOptions::Normal, JS::GCReason::API);
    over = global.MemoryBytes() > global.FMemoryLimit;
  }
  FImpl->checkingMemory = false;
  global.FOverMemoryLimit = over;
  return over;
}
