// The cost of one controller script callback: `messageReceived` with its
// five integers, calling one native (`call`, reaching an engine function
// that counts), under the same budget watchdog the program arms. The peer,
// measured in the same run, is a plain C++ function call doing the same
// work (not inlined). Counters: us_per_call and x_peer (time over the peer's).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "controllers/ControllerScripts.h"
#include "controllers/ScriptNatives.h"

namespace {

int g_count = 0;

int CountingEngineFunction(const char*, int argCount, const int* values) {
  g_count += argCount + values[0];
  return 1;
}

__attribute__((noinline)) void PlainMessageReceived(int id, int status, int channel, int d1, int d2) {
  const int values[3] = {d1, d2, -1};
  CountingEngineFunction("deckPlayPause", id + status + channel > 0 ? 2 : 1, values);
  benchmark::ClobberMemory();
}

double PlainMicroseconds(int calls) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) PlainMessageReceived(0, 0x90, 0, 60, i & 127);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
         calls;
}

void BM_ScriptMessageReceived(benchmark::State& state) {
  static QVScriptEngineProcess process;
  TScriptNativeServices services;
  services.callEngineFunction = &CountingEngineFunction;
  SetScriptNativeServices(&services);
  std::unique_ptr<CQVControllerScript> script(LoadControllerScriptText(
      "function getLanguageVersion() { return 1; }\n"
      "function messageReceived(id, status, channel, d1, d2) { call('deckPlayPause', d1, d2); }\n",
      "bench.js"));
  if (!script) {
    state.SkipWithError("script did not load");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  int64_t calls = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(script->CallMessageReceived(0, 0x90, 0, 60, static_cast<int>(calls & 127)));
    ++calls;
  }
  const double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(calls);
  const double peer = PlainMicroseconds(1000000);
  state.counters["us_per_call"] = us;
  state.counters["peer_us_per_call"] = peer;
  state.counters["x_peer"] = peer > 0 ? us / peer : 0;
  script.reset();
  UnloadControllerScripts();
  SetScriptNativeServices(nullptr);
}
BENCHMARK(BM_ScriptMessageReceived)->Unit(benchmark::kMicrosecond);

}  // namespace
