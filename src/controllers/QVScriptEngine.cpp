#include "controllers/QVScriptEngine.h"

#include <js/Array.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/PropertyDescriptor.h>
#include <js/Realm.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <js/String.h>
#include <jsapi.h>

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

// The engine's context, and the watchdog that stops a script running past
// its budget.
struct QVScriptEngine::Impl {
  JSContext* cx = nullptr;
  int depth = 0;  // GUI thread only

  // Shared with the watchdog thread, under watchLock. The watchdog sleeps
  // until the earliest deadline it knows of and is woken only when an armed
  // call's deadline comes sooner, or after it fired, so a call costs no
  // thread switch.
  std::mutex watchLock;
  std::condition_variable watchWake;
  bool armed = false;
  bool quit = false;
  bool fired = false;
  Clock::time_point deadline;
  Clock::time_point watchUntil = Clock::time_point::max();
  int budgetMs = 0;
  std::thread watchdog;
  // Set by the interrupt callback (GUI thread) when it stopped a script.
  bool stoppedByBudget = false;

  void WatchLoop() {
    std::unique_lock<std::mutex> lock(watchLock);
    while (!quit) {
      watchUntil = armed ? deadline : Clock::time_point::max();
      if (watchUntil == Clock::time_point::max()) {
        watchWake.wait(lock);
      } else {
        watchWake.wait_until(lock, watchUntil);
      }
      if (quit || !armed || fired || Clock::now() < deadline) continue;
      // Safe from any thread; the callback runs on the script's thread.
      fired = true;
      JS_RequestInterruptCallback(cx);
      watchUntil = Clock::time_point::max();
      watchWake.wait(lock, [this] { return quit || !fired; });
    }
  }
};

struct QVScriptGlobal::Impl {
  JS::PersistentRootedObject global;
};

// Reaches the private parts of the adapter's classes from the engine's
// callbacks, which have engine types in their signatures.
struct QVScriptAccess {
  static bool OnInterrupt(JSContext* cx) {
    auto* engine = static_cast<QVScriptEngine*>(JS_GetContextPrivate(cx));
    if (engine == nullptr) return true;
    QVScriptEngine::Impl& e = *engine->FImpl;
    std::lock_guard<std::mutex> lock(e.watchLock);
    // An interrupt asked for by an earlier call may arrive late: only a
    // deadline that has passed stops the script.
    if (!e.armed || Clock::now() < e.deadline) return true;
    e.stoppedByBudget = true;
    return false;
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
    // So is a budget that ran out inside a conversion (a script's valueOf or
    // toString), which the conversion took as a mere failure.
    if (call.FStopped || StoppedByBudget(global->Engine())) {
      JS_ClearPendingException(cx);
      return false;
    }
    return true;
  }

  static bool StoppedByBudget(QVScriptEngine& engine) {
    std::lock_guard<std::mutex> lock(engine.FImpl->watchLock);
    return engine.FImpl->stoppedByBudget;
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

bool QVScriptGlobal::Evaluate(const char* text, size_t length, const char* fileName, int budgetMs) {
  JSContext* cx = FEngine->FImpl->cx;
  FFileName = fileName ? fileName : "";
  JSAutoRealm realm(cx, FImpl->global);
  JS::CompileOptions options(cx);
  options.setFileAndLine(FFileName.c_str(), 1);
  JS::SourceText<mozilla::Utf8Unit> source;
  if (!source.init(cx, text ? text : "", text ? length : 0, JS::SourceOwnership::Borrowed)) {
    FEngine->ReportFailure(FFileName, "evaluation");
    return false;
  }
  JS::RootedValue result(cx);
  FEngine->Arm(budgetMs);
  const bool ok = JS::Evaluate(cx, options, source, &result);
  FEngine->Disarm();
  if (!ok) FEngine->ReportFailure(FFileName, "evaluation");
  return ok;
}

bool QVScriptGlobal::Call(const char* name, const QVScriptArg* args, int count,
                          QVScriptResult* result, int budgetMs) {
  constexpr int kMaxArgs = 6;
  if (result) *result = QVScriptResult();
  if (name == nullptr || count < 0 || count > kMaxArgs) return false;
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
          FEngine->ReportFailure(FFileName, name);
          return false;
        }
        argv[i].setString(str);
        break;
      }
    }
  }
  JS::RootedValue rval(cx);
  FEngine->Arm(budgetMs);
  const bool ok = JS_CallFunctionName(cx, FImpl->global, name,
                                      JS::HandleValueArray::subarray(argv, 0, count), &rval);
  FEngine->Disarm();
  if (!ok) {
    FEngine->ReportFailure(FFileName, name);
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

std::unique_ptr<QVScriptEngine> QVScriptEngine::Create(uint32_t heapLimitBytes) {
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
  engine->FImpl->cx = cx;
  g_liveEngines.fetch_add(1);
  engine->FHeapLimit = heapLimitBytes;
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

void QVScriptEngine::Arm(int budgetMs) {
  if (FImpl->depth++ > 0) return;
  std::lock_guard<std::mutex> lock(FImpl->watchLock);
  FImpl->armed = true;
  FImpl->budgetMs = budgetMs;
  FImpl->stoppedByBudget = false;
  FImpl->deadline = Clock::now() + std::chrono::milliseconds(budgetMs);
  if (FImpl->deadline < FImpl->watchUntil) FImpl->watchWake.notify_all();
}

void QVScriptEngine::Disarm() {
  if (--FImpl->depth > 0) return;
  std::lock_guard<std::mutex> lock(FImpl->watchLock);
  FImpl->armed = false;
  if (FImpl->fired) {
    FImpl->fired = false;
    FImpl->watchWake.notify_all();
  }
}

void QVScriptEngine::ReportFailure(const std::string& fileName, const char* what) {
  JSContext* cx = FImpl->cx;
  bool byBudget = false;
  int budgetMs = 0;
  {
    std::lock_guard<std::mutex> lock(FImpl->watchLock);
    byBudget = FImpl->stoppedByBudget;
    budgetMs = FImpl->budgetMs;
    if (FImpl->depth == 0) FImpl->stoppedByBudget = false;
  }
  if (!JS_IsExceptionPending(cx)) {
    // No exception: the budget stopped the script, or a native stopped it on
    // purpose (which is not an error).
    if (byBudget) {
      char text[256];
      std::snprintf(text, sizeof text, "'%s' stopped after its time budget of %d ms", what, budgetMs);
      ReportError(fileName.c_str(), 0, text);
    }
    return;
  }
  JS::ExceptionStack stack(cx);
  if (!JS::StealPendingExceptionStack(cx, &stack)) {
    JS_ClearPendingException(cx);
    ReportError(fileName.c_str(), 0, "error without details");
    return;
  }
  JS::ErrorReportBuilder builder(cx);
  if (!builder.init(cx, stack, JS::ErrorReportBuilder::NoSideEffects) || builder.report() == nullptr) {
    JS_ClearPendingException(cx);
    ReportError(fileName.c_str(), 0, "error without details");
    return;
  }
  const JSErrorReport* report = builder.report();
  const char* message = builder.toStringResult().c_str();
  ReportError(report->filename ? report->filename : fileName.c_str(), report->lineno,
              message ? message : "");
}
