// Timecode decoding cost per mode: one second of stereo input (a quadrature
// pilot with noise) through the library's handle in 4,410-sample calls, as
// a share of one core (processor seconds per second of input). The peer,
// timed in the same iteration, is the engine's own FFT doing the same
// number of 256-point transforms (one per 32 input samples), the decoder's
// main work; ratio = ours / peer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <numbers>
#include <vector>

#include "effects/FFT.h"
#include "timecode/TimecodeHandle.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 4410;

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

void BM_TimecodeDecodeOneSecond(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const double bins[] = {8, 9, 12, 7, 7, 14, 7, 7.5, 7.5};
  const double pilot = bins[mode] * (mode <= 2 ? kRate / 2.0 : kRate) / 256;
  std::vector<float> left(kRate), right(kRate);
  uint32_t seed = 5;
  for (int i = 0; i < kRate; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = 0.02f * (static_cast<float>(seed >> 8) / (1 << 24) - 0.5f);
    const double phase = 2 * std::numbers::pi * pilot * i / kRate;
    left[i] = static_cast<float>(0.5 * std::cos(phase)) + noise;
    right[i] = static_cast<float>(0.5 * std::sin(phase)) - noise;
  }
  TimecodeHandle* handle = timecodeCreate(8 * kBlock, kRate);
  timecodeSetMode(handle, mode);
  std::vector<double> speed(kBlock), level(kBlock), position(kBlock);

  InitFFTTables();
  constexpr int kTransforms = kRate / 32;
  std::vector<float> re(256), im(256), outRe(256), outIm(256);
  for (int i = 0; i < 256; ++i) {
    re[i] = left[i];
    im[i] = right[i];
  }

  double ours = 0, peer = 0;
  for (auto _ : state) {
    double start = ThreadSeconds();
    for (int at = 0; at < kRate; at += kBlock) {
      int count = kBlock / 32;
      timecodeProcess(handle, &left[at], &right[at], kBlock, speed.data(), level.data(), position.data(), &count);
    }
    benchmark::DoNotOptimize(speed.data());
    const double mine = ThreadSeconds() - start;
    start = ThreadSeconds();
    for (int t = 0; t < kTransforms; ++t) {
      ComplexFFT(256, 0, re.data(), im.data(), outRe.data(), outIm.data());
      benchmark::DoNotOptimize(outRe.data());
    }
    peer += ThreadSeconds() - start;
    ours += mine;
    state.SetIterationTime(mine);
  }
  timecodeDestroy(handle);
  const double n = static_cast<double>(state.iterations());
  state.counters["core_share"] = ours / n;
  state.counters["peer_share"] = peer / n;
  state.counters["ratio"] = peer > 0 ? ours / peer : 0.0;
}

}  // namespace

BENCHMARK(BM_TimecodeDecodeOneSecond)->DenseRange(0, 8)->UseManualTime()->Unit(benchmark::kMillisecond);
