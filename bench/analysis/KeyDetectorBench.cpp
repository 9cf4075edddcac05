// Key detection speed, in seconds of audio per second of work ("x_realtime").
// The vectorised chroma correlation is set against the plain loop over the
// same kernels, measured in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "analysis/ChromaFilterbank.h"
#include "analysis/KeyDetector.h"

namespace {

// Times key detection at two levels over one shared, generated signal: the whole detector from
// start to finish, and a single segment through the chroma filterbank. The segment work is run
// twice, once by the filterbank's own routine and once by a plain loop over kernel values copied
// from the same cached bank, so both read the same input with the same kernels. The audio, the
// bank and the copied kernels are ready before the timed loops begin.
constexpr int kKeyRate = 44100;
constexpr int kSegment = ChromaFilterbank::kSegmentLength;

// Five minutes of chords (I-vi-IV-V in D, 2 s each), every note with three
// harmonics, built from one sine table.
const std::vector<float>& FiveMinutes() {
  static const std::vector<float> audio = [] {
    constexpr int kTable = 4096;
    std::vector<float> sine(kTable);
    for (int i = 0; i < kTable; ++i) sine[i] = static_cast<float>(std::sin(2.0 * M_PI * i / kTable));
    const int chords[4][3] = {{5, 9, 12}, {2, 5, 9}, {10, 14, 17}, {12, 16, 19}};
    std::vector<float> out(300 * kKeyRate);
    for (std::size_t k = 0; k < out.size(); ++k) {
      // Integer division gives the chord's slot: at 10 s, k is 441000, 441000 / 88200 = 5 and 5 %
      // 4 = 1, the second chord.
      const int* chord = chords[(k / (2 * kKeyRate)) % 4];
      const double t = static_cast<double>(k) / kKeyRate;
      float sum = 0.0f;
      for (int n = 0; n < 3; ++n) {
        const double f = 220.0 * std::pow(2.0, chord[n] / 12.0);
        for (int h = 1; h <= 3; ++h) {
          const double cycles = f * h * t;
          // Only the fractional part of the cycle count picks the table entry, so 2.25 cycles
          // reads entry 1024, the sine's peak.
          sum += sine[static_cast<int>((cycles - std::floor(cycles)) * kTable) % kTable] / h;
        }
      }
      // Three notes with harmonics weighted 1, 1/2 and 1/3 sum to at most 5.5, so the scaling
      // keeps samples within 0.55 of zero.
      out[k] = 0.1f * sum;
    }
    return out;
  }();
  return audio;
}

void BM_KeyDetectionFiveMinutes(benchmark::State& state) {
  const std::vector<float>& audio = FiveMinutes();
  const int frames = static_cast<int>(audio.size());
  KeyDetector detector;
  char key[kKeyResultTextSize];
  for (auto _ : state) {
    // The detector is reused, so each iteration has to start it again before feeding.
    detector.Start(frames, kKeyRate);
    for (int at = 0; at < frames; at += kKeyRate) detector.Feed(audio.data() + at, std::min(kKeyRate, frames - at), 1);
    detector.Finish(key, false);
    benchmark::DoNotOptimize(key);
  }
  // The counter is given the seconds of one iteration, 300, and the library multiplies by
  // iterations and divides by time: 0.5 s per iteration reads as 600.
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(frames) / kKeyRate, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(key);
}
BENCHMARK(BM_KeyDetectionFiveMinutes)->Unit(benchmark::kMillisecond);

void BM_ChromaSegment(benchmark::State& state) {
  const ChromaFilterbank* bank = FilterbankCache::GetOrCreate(kKeyRate / 2);
  const float* segment = FiveMinutes().data() + 10 * kKeyRate;
  double chroma[12] = {};
  double work[12];
  for (auto _ : state) {
    bank->Apply(segment, 1, kSegment, chroma, work);
    benchmark::DoNotOptimize(chroma);
  }
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(kSegment) / kKeyRate,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ChromaSegment);

// The peer: every kernel sample against every input sample, as a plain loop.
void BM_ChromaSegmentPlainLoop(benchmark::State& state) {
  const ChromaFilterbank* bank = FilterbankCache::GetOrCreate(kKeyRate / 2);
  std::vector<double> kernels(static_cast<std::size_t>(8) * kSegment * 12);
  // Flattened with the 12 notes of a sample side by side, so the timed loop walks memory in order
  // and makes no KernelValue calls.
  for (int o = 0; o < 8; ++o)
    for (int k = 0; k < kSegment; ++k)
      for (int n = 0; n < 12; ++n) kernels[(static_cast<std::size_t>(o) * kSegment + k) * 12 + n] = bank->KernelValue(o, 0, k, n);
  const float* segment = FiveMinutes().data() + 10 * kKeyRate;
  double chroma[12] = {};
  for (auto _ : state) {
    for (int o = 0; o < 8; ++o) {
      double work[12] = {};
      const double* rows = &kernels[static_cast<std::size_t>(o) * kSegment * 12];
      for (int k = 0; k < kSegment; ++k)
        for (int n = 0; n < 12; ++n) work[n] += segment[k] * rows[k * 12 + n];
      // The magnitude is taken after the signed sum over the whole segment; taking it per sample
      // would stop opposite products cancelling.
      for (int n = 0; n < 12; ++n) chroma[n] += std::fabs(work[n]);
    }
    benchmark::DoNotOptimize(chroma);
  }
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(kSegment) / kKeyRate,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ChromaSegmentPlainLoop);

}  // namespace
