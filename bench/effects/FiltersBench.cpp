// The channel filters and equalisers on one 4,410-frame stereo block (time
// per frame; the IIR equaliser's peer is its three band splitters), and the
// loudness analysis over five minutes of mono audio (times real time).
#include "effects/BandSplitter.h"
#include "effects/CpuFeatures.h"
#include "effects/EffectEqualizerFFT.h"
#include "effects/EffectEqualizerIIR.h"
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

// Gains away from 0 dB and a glide running, as the channel knobs leave them.
template <class Equalizer>
void BM_Equalizer(benchmark::State& state) {
  InitCpuFeatures();
  auto eq = std::make_unique<Equalizer>(nullptr, nullptr);
  eq->Activate();
  eq->SetParameter(1, -6);
  eq->SetParameter(3, 4);
  std::vector<float> block = Noise(2 * kFrames, 1.0f);
  for (auto _ : state) {
    eq->Process(block.data(), kFrames, 0);
    benchmark::ClobberMemory();
  }
  state.counters["per_frame"] = PerFrame(kFrames);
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
BENCHMARK(BM_Equalizer<CEffectEqualizerIIR>);
BENCHMARK(BM_Equalizer<CEffectEqualizerFFT>);
BENCHMARK(BM_ReplayGainFiveMinutes)->Unit(benchmark::kMillisecond);
