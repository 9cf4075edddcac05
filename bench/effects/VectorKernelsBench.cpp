// The vector kernels on one 4,410-frame stereo buffer: each benchmark times
// the scalar and the SSE path in turn, in the same loop, and reports the
// ratio scalar / SSE (above 1: the SSE path is faster).
#include "effects/CpuFeatures.h"
#include "effects/VectorKernels.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr int kKernelFrames = 4410;
constexpr int kFloats = 2 * kKernelFrames;
// Each timed turn makes 16 kernel calls, so the cost of the two clock reads is spread over them.
constexpr int kCallsPerTurn = 16;

struct Buffers {
  std::vector<float> a, b, out;
  std::vector<short> pcm;
  Buffers() : a(kFloats), b(kFloats), out(kFloats), pcm(kFloats) {
    for (int i = 0; i < kFloats; ++i) {
      // Values run from -100/128 to 99/128, about -0.781 to 0.773; i = 3 gives (111 - 100) / 128,
      // about 0.086.
      a[i] = static_cast<float>((i * 37) % 200 - 100) / 128.0f;
      b[i] = i % 3 ? 1.0f : -1.0f;  // keeps repeated products from decaying
      // Covers the range of a short: the remainder 0..65535 is shifted to -32768..32767. The
      // largest product, 8,819 * 977, still fits an int.
      pcm[i] = static_cast<short>((i * 977) % 65536 - 32768);
    }
  }
};

// Runs the kernel on both paths by switching the global g_cpuHasSSE, which is put back after the
// loop so that later benchmarks see the detected value. The library's own time column covers both
// paths together; the counters separate them.
template <class Kernel>
void ComparePaths(benchmark::State& state, Kernel kernel) {
  Buffers buf;
  const int saved = g_cpuHasSSE;
  using Clock = std::chrono::steady_clock;
  // Indexed by the flag's value: 0 holds the scalar time, 1 the SSE time.
  Clock::duration spent[2] = {};
  int first = 0;
  for (auto _ : state) {
    // Which path goes first alternates, so neither gains from its place.
    first ^= 1;
    for (int turn = 0; turn < 2; ++turn) {
      // With first = 1 the turns run SSE, then scalar; with first = 0, scalar, then SSE. Either
      // way each path gets one turn per iteration.
      const int sse = first ^ turn;
      g_cpuHasSSE = sse;
      const auto start = Clock::now();
      for (int i = 0; i < kCallsPerTurn; ++i) kernel(buf);
      spent[sse] += Clock::now() - start;
    }
    benchmark::DoNotOptimize(buf.out.data());
    benchmark::ClobberMemory();
  }
  g_cpuHasSSE = saved;
  // Calls per path, not in total: 100 iterations make 1,600 scalar and 1,600 SSE calls.
  const double calls = static_cast<double>(state.iterations()) * kCallsPerTurn;
  const double scalarNs = std::chrono::duration<double, std::nano>(spent[0]).count() / calls;
  const double sseNs = std::chrono::duration<double, std::nano>(spent[1]).count() / calls;
  state.counters["scalar_ns"] = scalarNs;
  state.counters["sse_ns"] = sseNs;
  state.counters["scalar/sse"] = sseNs > 0 ? scalarNs / sseNs : 0;
}

void BM_ScaleSamples(benchmark::State& s) {
  // A factor of -1 only flips signs, so the magnitudes stay the same however many calls run on the
  // buffer.
  ComparePaths(s, [](Buffers& b) { ScaleSamples(b.a.data(), -1.0f, kFloats); });
}
void BM_AddSamples(benchmark::State& s) {
  ComparePaths(s, [](Buffers& b) { AddSamples(b.a.data(), b.b.data(), kFloats); });
}
void BM_MultiplySamples(benchmark::State& s) {
  ComparePaths(s, [](Buffers& b) { MultiplySamples(b.a.data(), b.b.data(), kFloats); });
}
void BM_SumSamples(benchmark::State& s) {
  ComparePaths(s, [](Buffers& b) { SumSamples(b.a.data(), b.b.data(), b.out.data(), kFloats); });
}
void BM_DotProduct(benchmark::State& s) {
  ComparePaths(s, [](Buffers& b) { DotProduct(b.a.data(), b.b.data(), kFloats, &b.out[0]); });
}
void BM_DotProductStereo(benchmark::State& s) {
  // Both inputs are the same buffer; the two results go to separate elements of out.
  ComparePaths(s, [](Buffers& b) { DotProductStereo(b.a.data(), b.a.data(), kFloats, &b.out[0], &b.out[1]); });
}
void BM_FloatToInt16Samples(benchmark::State& s) {
  ComparePaths(s, [](Buffers& b) { FloatToInt16Samples(b.a.data(), b.pcm.data(), kFloats); });
}
void BM_Int16ToFloatSamples(benchmark::State& s) {
  ComparePaths(s, [](Buffers& b) { Int16ToFloatSamples(b.pcm.data(), b.out.data(), kFloats); });
}

}  // namespace

BENCHMARK(BM_ScaleSamples);
BENCHMARK(BM_AddSamples);
BENCHMARK(BM_MultiplySamples);
BENCHMARK(BM_SumSamples);
BENCHMARK(BM_DotProduct);
BENCHMARK(BM_DotProductStereo);
BENCHMARK(BM_FloatToInt16Samples);
BENCHMARK(BM_Int16ToFloatSamples);
