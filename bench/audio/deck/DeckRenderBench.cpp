// Cost of a deck's render per output frame at several rates and with the
// grain key lock, against the peer of a plain copy of the same cached frames
// as floats. Counters: ns_per_frame, and four_decks_core the share of one
// core that four decks rendering at 44.1 kHz would take.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/FakeDeckReader.h"
#include "audio/deck/SoundSource.h"
#include "effects/CpuFeatures.h"

namespace {

constexpr int kSongFrames = 60 * 44100;
constexpr int kChunk = 441;  // a 10 ms device buffer

CSoundSource& Deck() {
  static std::unique_ptr<CSoundSource> deck = [] {
    auto d = std::make_unique<CSoundSource>(
        0, wxString("/nonexistent/"),
        std::make_unique<decktest::FakeDeckReader>(kSongFrames, nullptr,
                                                   [](int frame, int16_t& l, int16_t& r) {
                                                     l = static_cast<int16_t>(
                                                         std::lrint(9000 * std::sin(frame * 0.0627) +
                                                                    3000 * std::sin(frame * 0.0071)));
                                                     r = static_cast<int16_t>(-l);
                                                   }),
        0);
    d->LoadSong(wxString("bench.fake"), 0, nullptr, 0);
    d->LoaderTick();
    return d;
  }();
  return *deck;
}

// Counters from the wall time of the timed loop.
void SetCounters(benchmark::State& state, int64_t frames, std::chrono::steady_clock::time_point start) {
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  const double perFrame = frames > 0 ? ns / frames : 0.0;
  state.SetItemsProcessed(frames);
  state.counters["ns_per_frame"] = perFrame;
  state.counters["four_decks_core_pct"] = perFrame * 4 * 44100 / 1e9 * 100;
}

// Args: rate in thousandths, key lock.
void BM_DeckRender(benchmark::State& state) {
  SetThreadDenormalMode();
  CSoundSource& deck = Deck();
  const double rate = state.range(0) / 1000.0;
  deck.SetKeyLock(static_cast<int>(state.range(1)));
  deck.SetReverse(rate < 0 ? -1 : 1);
  deck.SetPitch(static_cast<int>(std::lrint((std::fabs(rate) - 1) * 10000)));
  deck.JumpTo(kSongFrames / 2.0);
  deck.PlayPause(1);
  std::vector<float> out(2 * kChunk);
  for (int i = 0; i < 20; ++i) deck.Render(out.data(), kChunk);  // past the ramp
  int64_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    deck.Render(out.data(), kChunk);
    benchmark::DoNotOptimize(out.data());
    frames += kChunk;
    const double at = deck.GetPlayPosition();
    if (at < 5 * 44100.0 || at > kSongFrames - 5 * 44100.0) deck.JumpTo(kSongFrames / 2.0);
  }
  deck.PlayPause(0);
  SetCounters(state, frames, start);
}
BENCHMARK(BM_DeckRender)
    ->ArgNames({"rate_x1000", "keylock"})
    ->Args({1000, 0})
    ->Args({1070, 0})
    ->Args({-1000, 0})
    ->Args({1070, 1});

// The peer: the same number of cached frames copied out as floats.
void BM_CachedFramesCopy(benchmark::State& state) {
  SetThreadDenormalMode();
  CSoundSource& deck = Deck();
  std::vector<float> out(2 * kChunk);
  int64_t frames = 0;
  int at = kSongFrames / 2;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    deck.ReadFramesFloat(at, kChunk, out.data());
    benchmark::DoNotOptimize(out.data());
    frames += kChunk;
    at = at + kChunk < kSongFrames - kChunk ? at + kChunk : kSongFrames / 2;
  }
  SetCounters(state, frames, start);
}
BENCHMARK(BM_CachedFramesCopy);

}  // namespace
