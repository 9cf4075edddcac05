// The channel filters and effects on one 4,410-frame stereo block (time per
// frame and per block; the IIR equaliser's peer is its three band
// splitters, every effect's the band splitter of the same run), and the
// loudness analysis over five minutes of mono audio (times real time).
#include "effects/BandSplitter.h"
#include "effects/CpuFeatures.h"
#include "effects/EffectAmplitudes.h"
#include "effects/EffectBitReducers.h"
#include "effects/EffectDynamics.h"
#include "effects/EffectEqualizerFFT.h"
#include "effects/EffectEqualizerIIR.h"
#include "effects/EffectFlangers.h"
#include "effects/EffectPhaser.h"
#include "effects/EffectPlateReverb.h"
#include "effects/EffectReverbs.h"
#include "effects/FilterBank.h"
#include "effects/ReplayGainAnalyzer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kFrames = 4410;

std::vector<float> Noise(size_t n, float scale) {
  std::vector<float> v(n);
  uint32_t seed = 99;
  for (float& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = scale * (static_cast<float>(seed >> 8) / (1 << 24) - 0.5f);
  }
  return v;
}

benchmark::Counter PerFrame(double frames) {
  return benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_StereoCutoffFilter(benchmark::State& state) {
  InitCpuFeatures();  // the path the engine runs
  auto bank = std::make_unique<FilterBank>();
  bank->SetCutoff(800, 1);
  std::vector<float> block = Noise(2 * kFrames, 1.0f);
  for (auto _ : state) {
    bank->ProcessStereo(block.data(), kFrames * 4);
    benchmark::ClobberMemory();
  }
  state.counters["per_frame"] = PerFrame(kFrames);
}

void BM_BandSplitter(benchmark::State& state) {
  BandSplitter splitter(static_cast<int>(state.range(0)));
  const std::vector<float> in = Noise(2 * kFrames, 1.0f);
  std::vector<float> out(2 * kFrames);
  for (auto _ : state) {
    splitter.Process(in.data(), out.data(), 2 * kFrames);
    benchmark::ClobberMemory();
  }
  state.counters["per_frame"] = PerFrame(kFrames);
}

// An effect in place, with parameters 0 and 1 set to the two arguments (a
// mode or preset and a knob; the equalisers ignore index 0 and take -6 dB
// on the low band).
template <class Effect>
void BM_Effect(benchmark::State& state) {
  InitCpuFeatures();
  auto fx = std::make_unique<Effect>(nullptr, nullptr);
  fx->SetParameter(0, static_cast<int>(state.range(0)));
  fx->SetParameter(1, static_cast<int>(state.range(1)));
  fx->Activate();
  std::vector<float> block = Noise(2 * kFrames, 1.0f);
  for (auto _ : state) {
    fx->Process(block.data(), kFrames, 120);
    benchmark::ClobberMemory();
  }
  state.counters["per_frame"] = PerFrame(kFrames);
  // Time per 100 ms block: per_block / 100 ms is the share of one core.
  state.counters["per_block"] = PerFrame(1);
}

void BM_ReplayGainFiveMinutes(benchmark::State& state) {
  constexpr int kRate = 44100, kSeconds = 300, kPieceSeconds = 10;
  const std::vector<float> piece = Noise(static_cast<size_t>(kRate) * kPieceSeconds, 20000.0f);
  auto rg = std::make_unique<ReplayGainAnalyzer>();
  for (auto _ : state) {
    rg->Init(kRate);
    for (int s = 0; s < kSeconds; s += kPieceSeconds)
      for (size_t at = 0; at < piece.size(); at += kFrames)
        rg->AnalyzeSamples(piece.data() + at, nullptr, kFrames, 1);
    benchmark::DoNotOptimize(rg->GetTitleGain());
  }
  state.counters["x_realtime"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_StereoCutoffFilter);
BENCHMARK(BM_BandSplitter)->DenseRange(0, 2);
BENCHMARK(BM_Effect<CEffectEqualizerIIR>)->Args({0, -6});
BENCHMARK(BM_Effect<CEffectEqualizerFFT>)->Args({0, -6});
BENCHMARK(BM_Effect<CEffectAmplitudes>)->ArgsProduct({{0, 1}, {700}});
BENCHMARK(BM_Effect<CEffectDynamics>)->ArgsProduct({{0, 1, 2}, {1}});
BENCHMARK(BM_Effect<CEffectFlangers>)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {700}});
BENCHMARK(BM_Effect<CEffectPhaser>)->Args({500, 0});
BENCHMARK(BM_Effect<CEffectReverbs>)->ArgsProduct({{0, 1}, {500}});
BENCHMARK(BM_Effect<CEffectPlateReverb>)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0}});
BENCHMARK(BM_Effect<CEffectBitCrusher>)->Args({500, 0});
BENCHMARK(BM_Effect<CEffectBeatSplice>)->Args({500, 0});
BENCHMARK(BM_ReplayGainFiveMinutes)->Unit(benchmark::kMillisecond);
