/*
 * Runs small JavaScript sources through the script engine and checks number conversion, separation
 * of globals, error lines, time budgets, memory bounds and native functions. A test takes globals
 * from the fixture's engine, defines natives where it needs them, evaluates a source and then
 * calls its functions by name. A failed call only returns false, so the tests read LastStop and
 * the captured log to learn why. The process-wide engine start must already be in place; the test
 * program's environment sees to that before the first test.
 */
#include "controllers/QVScriptEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "controllers/ControllerScripts.h"
#include "support/LogCapture.h"

namespace {

// The second argument is the fallback: NaN, infinities and values outside the int range give -7.
// Other values are cut toward zero, so -3.9 gives -3. The smallest int is written as -2147483647 -
// 1 because 2147483648 does not fit an int literal.
TEST(ScriptNumberToIntTest, TableOfCases) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    int expected;
  } cases[] = {
      {0.0, 0},          {3.9, 3},           {-3.9, -3},
      {2147483647.0, 2147483647},            {-2147483648.0, -2147483647 - 1},
      {2147483648.0, -7}, {-2147483649.0, -7}, {1e300, -7},
      {std::nan(""), -7}, {inf, -7},          {-inf, -7},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, ScriptNumberToInt(c.value, -7)) << c.value;
}

// Converting an object argument can run the script's own valueOf, so script code may execute
// inside this native.
void ToIntNative(QVScriptCall& call) { call.ReturnInt(call.Int(0, -1)); }

// Gives each test a new engine. Globals are locals of the test body, so they are gone before the
// engine member is destroyed.
class ScriptEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FEngine = QVScriptEngine::Create(kScriptHeapLimitBytes, kScriptMemoryLimitBytes);
    ASSERT_NE(nullptr, FEngine);
  }
  // Returns null both when the global cannot be created and when the text fails to evaluate, so
  // one assertion in the test covers both.
  std::unique_ptr<QVScriptGlobal> Global(const char* text, const char* fileName = "t.js") {
    auto global = FEngine->CreateGlobal();
    if (global && !global->Evaluate(text, std::strlen(text), fileName, 500)) return nullptr;
    return global;
  }
  // Returns -999 for a call that failed; no script here returns that number itself.
  int CallInt(QVScriptGlobal& g, const char* name, int budgetMs = 500) {
    QVScriptResult r;
    if (!g.Call(name, nullptr, 0, &r, budgetMs)) return -999;
    return r.i;
  }
  std::unique_ptr<QVScriptEngine> FEngine;
};

TEST_F(ScriptEngineTest, ScriptsWithTheSameNamesStayApart) {
  auto a = Global("var n = 1; function f() { return n; } function bump() { n += 10; }");
  auto b = Global("var n = 2; function f() { return n; }");
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->Call("bump", nullptr, 0, nullptr, 500));
  EXPECT_EQ(11, CallInt(*a, "f"));
  EXPECT_EQ(2, CallInt(*b, "f"));
  EXPECT_TRUE(a->HasFunction("bump"));
  EXPECT_FALSE(b->HasFunction("bump"));
  // n exists in b but holds a number, so it does not count as a function.
  EXPECT_FALSE(b->HasFunction("n"));
}

TEST_F(ScriptEngineTest, ErrorsGiveOneLineAndLeaveTheGlobalUsable) {
  hmtest::LogCapture log;
  auto g = FEngine->CreateGlobal();
  ASSERT_TRUE(g);
  const char* good = "function ok() { return 5; }\nfunction bad() {\n  return undefinedName + 1;\n}";
  ASSERT_TRUE(g->Evaluate(good, std::strlen(good), "good.js", 500));
  log.Clear();
  const char* broken = "function (";
  EXPECT_FALSE(g->Evaluate(broken, std::strlen(broken), "broken.js", 500));
  ASSERT_EQ(1u, log.Messages().size());
  // rfind with position 0 finds a match only at the start, so this checks the prefix of the line.
  EXPECT_EQ(0u, log.Messages()[0].rfind("JS: broken.js:1:SyntaxError", 0)) << log.Messages()[0];

  log.Clear();
  // The error names good.js, where bad was defined, although broken.js was evaluated last.
  EXPECT_EQ(-999, CallInt(*g, "bad"));
  ASSERT_EQ(1u, log.Messages().size());
  EXPECT_EQ(0u, log.Messages()[0].rfind("JS: good.js:3:ReferenceError", 0)) << log.Messages()[0];

  log.Clear();
  EXPECT_EQ(5, CallInt(*g, "ok"));
  EXPECT_TRUE(log.Messages().empty());
  // A callback the script lacks is an error too, with one line.
  EXPECT_EQ(-999, CallInt(*g, "missing"));
  EXPECT_EQ(1u, log.Messages().size());
}

TEST_F(ScriptEngineTest, EndlessLoopIsStoppedByTheBudget) {
  hmtest::LogCapture log;
  auto g = Global("function spin() { for (;;) {} } function ok() { return 3; }", "spin.js");
  ASSERT_TRUE(g);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(-999, CallInt(*g, "spin", 100));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(5));
  ASSERT_EQ(1u, log.Messages().size());
  EXPECT_NE(std::string::npos, log.Messages()[0].find("JS: spin.js:0:'spin' stopped after its time budget of 100 ms"))
      << log.Messages()[0];
  // The next call runs in full, with a fresh budget.
  EXPECT_EQ(3, CallInt(*g, "ok"));
  // Runaway recursion ends in an error of its own, not in a crash.
  log.Clear();
  // The + 1 leaves work to do after the inner call, so it is no tail call and the stack has to
  // grow.
  const char* deep = "function deep(n) { return deep(n + 1) + 1; }";
  ASSERT_TRUE(g->Evaluate(deep, std::strlen(deep), "spin.js", 500));
  EXPECT_EQ(-999, CallInt(*g, "deep"));
  ASSERT_EQ(1u, log.Messages().size());
  EXPECT_NE(std::string::npos, log.Messages()[0].find("too much recursion")) << log.Messages()[0];
  EXPECT_EQ(3, CallInt(*g, "ok"));
  // A loop inside a native's conversion (valueOf) stops the whole call too.
  log.Clear();
  ASSERT_TRUE(g->DefineNative("toInt", &ToIntNative, 1, nullptr));
  // The first loop runs while the native converts its argument. The second would spin on if the
  // stop were lost on the way back from the native to the script.
  const char* sly = "function sly() { toInt({ valueOf: function () { for (;;) {} } }); for (;;) {} }";
  ASSERT_TRUE(g->Evaluate(sly, std::strlen(sly), "spin.js", 500));
  EXPECT_EQ(-999, CallInt(*g, "sly", 100));
  EXPECT_EQ(1u, log.Messages().size());
  EXPECT_EQ(3, CallInt(*g, "ok"));
  // An endless top-level statement is stopped as well.
  const char* loop = "while (true) {}";
  EXPECT_FALSE(g->Evaluate(loop, std::strlen(loop), "spin.js", 100));
  EXPECT_EQ(3, CallInt(*g, "ok"));
}

// Calls the script's function named by its argument, as a native that
// notifies a script does; counts the calls it made.
void CallBack(QVScriptCall& call) {
  auto* calls = static_cast<int*>(call.UserData());
  for (int i = 0; i < 3; ++i) {
    ++*calls;
    call.Global().Call(call.Text(0).c_str(), nullptr, 0, nullptr, 100);
  }
}

TEST_F(ScriptEngineTest, NestedCallsRunOnTheirCallersBudget) {
  hmtest::LogCapture log;
  // Declared before g, which is given its address as user data, so the counter outlives the
  // global.
  int calls = 0;
  auto g = FEngine->CreateGlobal();
  ASSERT_TRUE(g && g->DefineNative("callBack", &CallBack, 1, &calls));
  // outer loops forever after its native returns, so it can end only by its budget. entered counts
  // the nested calls whose body really began, while calls counts the attempts.
  const char* text =
      "var entered = 0;\n"
      "function spin() { ++entered; for (;;) {} }\n"
      "function quick() { ++entered; }\n"
      "function outer(name) { callBack(name); for (;;) {} }\n"
      "function count() { return entered; }\n";
  ASSERT_TRUE(g->Evaluate(text, std::strlen(text), "nest.js", 500));
  const struct {
    const char* inner;
    int entered;  // nested calls that ran
  } cases[] = {{"spin", 1}, {"quick", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inner);
    log.Clear();
    calls = 0;
    // 12 is the length of the text. The same global serves both cases, so its counter is reset
    // here.
    ASSERT_TRUE(g->Evaluate("entered = 0;", 12, "nest.js", 500));
    const QVScriptArg arg = QVScriptArg::Text(c.inner);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(g->Call("outer", &arg, 1, nullptr, 100));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(QVScriptStop::kBudget, g->LastStop());
    // The first nested call spends the rest of the outer budget; the
    // others are refused without running, and the outer call ends.
    EXPECT_LT(took, std::chrono::milliseconds(100 + 100));
    EXPECT_EQ(3, calls);
    EXPECT_EQ(c.entered, CallInt(*g, "count"));
    // Only the outermost call writes a line; nested calls that were stopped or refused add none.
    EXPECT_EQ((std::vector<std::string>{"JS: nest.js:0:'outer' stopped after its time budget of 100 ms"}),
              log.Messages());
  }
  // The stops must also leave the engine's record of running calls balanced.
  EXPECT_FALSE(FEngine->InCall());
}

TEST_F(ScriptEngineTest, AGlobalOverItsMemoryBoundIsStoppedInsideTheCallAndRefusedAfter) {
  hmtest::LogCapture log;
  auto other = Global("function ok() { return 2; }");
  ASSERT_TRUE(other);
  EXPECT_EQ(uint64_t(kScriptMemoryLimitBytes), other->MemoryLimitBytes());
  EXPECT_LT(other->MemoryBytes(), other->MemoryLimitBytes() / 16) << "a small script is far below the bound";
  // Each call would hold GiBs if it ran to its end (100,000 buffers of
  // 256 KiB, or 2,000,000 small objects): it is stopped near the bound, in
  // the call itself.
  for (const char* hoard : {"new Uint8Array(256 * 1024)", "{ n: i, s: 'x' + i }"}) {
    SCOPED_TRACE(hoard);
    // The two variants grow memory in different ways, by large buffers and by many small objects,
    // and both must count toward the bound.
    const std::string text = std::string("var keep = [];\nfunction ok() { return 1; }\n") +
                             "function hoard() { for (var i = 0; i < 2000000; ++i) keep.push(" + hoard + "); }\n";
    auto g = Global(text.c_str(), "hoard.js");
    ASSERT_TRUE(g);
    // The budget of 60 seconds is meant to be out of reach, so that memory and not time ends the
    // call; LastStop confirms it.
    EXPECT_FALSE(g->Call("hoard", nullptr, 0, nullptr, 60000));
    EXPECT_EQ(QVScriptStop::kMemory, g->LastStop());
    EXPECT_TRUE(g->OverMemoryLimit());
    // Use may pass the bound before the stop takes effect, but has to stay below four times its
    // size.
    EXPECT_LT(g->MemoryBytes(), 4 * g->MemoryLimitBytes());
    EXPECT_TRUE(log.Messages().empty()) << "the owner tells";
    EXPECT_EQ(-999, CallInt(*g, "ok")) << "refused from now on";
    EXPECT_EQ(QVScriptStop::kMemory, g->LastStop());
    // The bound belongs to one global: another one of the same engine still runs.
    EXPECT_EQ(2, CallInt(*other, "ok"));
  }
}

// Records every argument as text and as int, then picks its result by the arguments: an array
// comes back as at most four ints, no arguments at all stop the script, and anything else gives
// 0.5.
void Echo(QVScriptCall& call) {
  auto* seen = static_cast<std::vector<std::string>*>(call.UserData());
  for (int i = 0; i < call.Count(); ++i) seen->push_back(call.Text(i) + "/" + std::to_string(call.Int(i, -1)));
  std::vector<int> bytes;
  if (call.ArrayInts(0, &bytes, 4)) {
    call.ReturnIntArray(bytes.data(), static_cast<int>(bytes.size()));
    return;
  }
  if (call.Count() == 0) call.Stop();
  else call.ReturnNumber(0.5);
}

TEST_F(ScriptEngineTest, NativesSeeConvertedArgumentsAndGiveResults) {
  hmtest::LogCapture log;
  std::vector<std::string> seen;
  auto g = FEngine->CreateGlobal();
  ASSERT_TRUE(g && g->DefineNative("echo", &Echo, 2, &seen));
  // In conv, '7' converts to 7 and 2.9 to 2, while 'x', NaN and 1e12, which is beyond int, fall
  // back to -1. In arr, five elements are cut to four and 258 is not narrowed to a byte, so the
  // result is 4 * 1000 + 258.
  const char* text =
      "var after = 0;\n"
      "function conv() { return echo('7', 2.9, 'x', NaN, 1e12, 'é'); }\n"
      "function arr() { var a = echo([1, 256 + 2, 'q', 4, 5]); return a.length * 1000 + a[1]; }\n"
      "function stop() { echo(); after = 1; }\n"
      "function wasAfter() { return after; }\n";
  ASSERT_TRUE(g->Evaluate(text, std::strlen(text), "n.js", 500));
  QVScriptResult r;
  ASSERT_TRUE(g->Call("conv", nullptr, 0, &r, 500));
  EXPECT_EQ(QVScriptResult::kNumber, r.kind);
  EXPECT_DOUBLE_EQ(0.5, r.d);
  EXPECT_EQ((std::vector<std::string>{"7/7", "2.9/2", "x/-1", "NaN/-1", "1000000000000/-1", "é/-1"}), seen);
  ASSERT_TRUE(g->Call("arr", nullptr, 0, &r, 500));
  EXPECT_EQ(4258, r.i);  // four elements, the second 258
  // A native's stop ends the function without an error line.
  log.Clear();
  EXPECT_FALSE(g->Call("stop", nullptr, 0, nullptr, 500));
  EXPECT_TRUE(log.Messages().empty());
  // after is still 0, so the statement behind the stopping native never ran, and the global can be
  // called again.
  ASSERT_TRUE(g->Call("wasAfter", nullptr, 0, &r, 500));
  EXPECT_EQ(0, r.i);
}

}  // namespace
