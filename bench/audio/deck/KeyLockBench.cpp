// Key-lock cost of one deck: a three-minute WAV file played through the deck
// at rate 1.08 with key lock (the key-lock thread's stretching plus the
// render's ring copies, both on this thread), against Rubber Band alone
// stretching the same song to the same tempo with the deck's own real-time
// options, fed and drained in the deck's work sizes, in the same run: the
// floor the library sets. The four-deck case: four decks at four rates, each
// buffer rendered as the mixer renders its decks and every deck's key-lock
// tick every 110 ms, against four stretchers fed the same songs in the same
// sizes, taking turns a tick's output at a time. Decoding is outside both
// sides (the decks load whole before the timing; the stretchers get float
// PCM made beforehand). Counters: cpu_s (processor seconds), core_pct (share
// of one core while the output plays; for four decks, all four), x_realtime,
// and for the decks x_peer (their processor time over the library's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <rubberband/RubberBandStretcher.h>

#include "../../BenchSupport.h"
#include "audio/deck/SoundSource.h"
#include "effects/CpuFeatures.h"

namespace {

constexpr int kKeyLockRate = 44100;
constexpr int kKeyLockSeconds = 180;
constexpr double kTempo = 1.08;
constexpr int kKeyLockChunk = 441;         // a 10 ms device buffer
constexpr int kTickFrames = 4851;   // the key-lock thread runs every 110 ms

// Chords changing every half second over a pulse of noise hits: enough
// transients and harmonics to keep the stretcher busy like music does.
std::vector<short> Song() {
  std::vector<short> stereo(static_cast<std::size_t>(kKeyLockSeconds) * kKeyLockRate * 2);
  const double roots[] = {110.0, 146.83, 130.81, 164.81};
  uint32_t noise = 1;
  for (int i = 0; i < kKeyLockSeconds * kKeyLockRate; ++i) {
    const double t = static_cast<double>(i) / kKeyLockRate;
    const double root = roots[(i / (kKeyLockRate / 2)) % 4];
    double v = 0.0;
    for (double h : {1.0, 1.25, 1.5, 2.0, 3.0}) v += 0.12 / h * std::sin(2 * M_PI * root * h * t);
    noise = noise * 1664525u + 1013904223u;
    const double since = std::fmod(t, 0.25);
    v += 0.3 * std::exp(-since * 40) * (static_cast<int32_t>(noise) / 2147483648.0);
    stereo[2 * static_cast<std::size_t>(i)] = static_cast<short>(std::lrint(v * 20000));
    stereo[2 * static_cast<std::size_t>(i) + 1] = static_cast<short>(std::lrint(v * 18000));
  }
  return stereo;
}

// Songs written as WAV files into a temporary folder, removed at the end.
class SongFiles {
 public:
  explicit SongFiles(const std::vector<std::vector<short>>& songs)
      : FFolder(benchsupport::MakeTempFolder("hm_keylock_bench")) {
    if (FFolder.empty()) return;
    for (std::size_t n = 0; n < songs.size(); ++n) {
      const std::string path = FFolder + "/song" + std::to_string(n) + ".wav";
      if (!benchsupport::WriteWav16(path, songs[n])) return;
      FPaths.push_back(path);
    }
    FReady = true;
  }
  ~SongFiles() {
    std::error_code ignored;
    if (!FFolder.empty()) std::filesystem::remove_all(FFolder, ignored);
  }
  bool Ready() const { return FReady; }
  const std::vector<std::string>& Paths() const { return FPaths; }
  const std::string& Folder() const { return FFolder; }

 private:
  std::string FFolder;
  std::vector<std::string> FPaths;
  bool FReady = false;
};

SongFiles& File() {
  static SongFiles file({Song()});
  return file;
}

// The four-deck case: four different minute-long songs, each deck at its own
// rate with the high-quality key lock.
constexpr int kKeyLockDecks = 4;
constexpr int kDeckSeconds = 60;
constexpr double kDeckTempo[kKeyLockDecks] = {1.08, 0.94, 1.03, 1.12};

const std::vector<std::vector<short>>& DeckSongs() {
  static const std::vector<std::vector<short>> songs = [] {
    std::vector<std::vector<short>> made;
    for (int n = 0; n < kKeyLockDecks; ++n) made.push_back(benchsupport::ChordTrack(n, kDeckSeconds));
    return made;
  }();
  return songs;
}

SongFiles& DeckFiles() {
  static SongFiles files(DeckSongs());
  return files;
}

// A deck playing path with the high-quality key lock at tempo, loaded whole
// (the load's decoding is not timed), or null.
std::unique_ptr<CSoundSource> KeyLockDeck(int index, const std::string& folder, const std::string& path,
                                          double tempo) {
  auto deck = std::make_unique<CSoundSource>(index, wxString::FromUTF8(folder + "/"), nullptr, 0);
  deck->LoadSong(wxString::FromUTF8(path), 0, nullptr, 0);
  for (int i = 0; i < 50 && deck->GetLoadedPercent() < 100; ++i) deck->LoaderTick();
  if (deck->GetLoadedPercent() < 100) return nullptr;
  deck->SetHighQualityTimeStretch(1);
  deck->SetKeyLock(1);
  deck->SetPitch(static_cast<int>(std::lrint((tempo - 1) * 10000)));
  return deck;
}

using benchsupport::ThreadCpu;

double g_libraryCpu = 0.0;

void SetKeyLockCounters(benchmark::State& state, double cpu, int64_t outputFrames) {
  const double seconds = static_cast<double>(outputFrames) / kKeyLockRate;
  state.counters["cpu_s"] = cpu;
  state.counters["core_pct"] = seconds > 0 ? cpu / seconds * 100 : 0.0;
  state.counters["x_realtime"] = cpu > 0 ? seconds / cpu : 0.0;
}

void BM_KeyLockDeck(benchmark::State& state) {
  SetThreadDenormalMode();
  if (!File().Ready()) return state.SkipWithError("could not write the song");
  std::unique_ptr<CSoundSource> deck = KeyLockDeck(0, File().Folder(), File().Paths()[0], kTempo);
  if (!deck) return state.SkipWithError("the song did not load");
  std::vector<float> out(2 * kKeyLockChunk);
  double cpu = 0.0;
  int64_t frames = 0;
  for (auto _ : state) {
    deck->JumpTo(0.0);
    deck->PlayPause(1);
    const double start = ThreadCpu();
    for (int since = kTickFrames; deck->IsPlaying(); since += kKeyLockChunk, frames += kKeyLockChunk) {
      if (since >= kTickFrames) {
        deck->KeyLockTick();
        since = 0;
      }
      deck->Render(out.data(), kKeyLockChunk);
    }
    cpu += ThreadCpu() - start;
  }
  SetKeyLockCounters(state, cpu, frames);
  if (g_libraryCpu > 0) state.counters["x_peer"] = cpu / g_libraryCpu;
}

// The deck's stretcher options and its largest feed and take.
constexpr int kWorkFrames = 8820;

// A song split into float channels, as the deck hands it to its stretcher.
struct TPlanarSong {
  std::vector<float> left, right;
  explicit TPlanarSong(const std::vector<short>& song) : left(song.size() / 2), right(song.size() / 2) {
    for (std::size_t i = 0; i < left.size(); ++i) {
      left[i] = static_cast<float>(song[2 * i]) / 32768.0f;
      right[i] = static_cast<float>(song[2 * i + 1]) / 32768.0f;
    }
  }
};

// Rubber Band alone with the deck's real-time options, stretching one song
// to one tempo in the deck's work sizes.
class TLibraryStretch {
 public:
  using RB = RubberBand::RubberBandStretcher;
  TLibraryStretch(const TPlanarSong& song, double tempo)
      : FSong(song),
        FStretcher(kKeyLockRate, 2,
                   RB::OptionProcessRealTime | RB::OptionStretchPrecise | RB::OptionThreadingNever |
                       RB::OptionChannelsTogether,
                   1.0 / tempo, 1.0),
        FOutLeft(kWorkFrames),
        FOutRight(kWorkFrames) {
    FStretcher.setMaxProcessSize(kWorkFrames);
  }
  bool Done() const { return FFed >= FSong.left.size() && FStretcher.available() <= 0; }
  int64_t Made() const { return FMade; }
  // Feeds and drains until `frames` more output frames are made or the song
  // is through.
  void Run(int64_t frames) {
    const int64_t until = FMade + frames;
    const std::size_t total = FSong.left.size();
    float* out[2] = {FOutLeft.data(), FOutRight.data()};
    while (FMade < until && !Done()) {
      if (FFed < total) {
        const std::size_t take = std::min<std::size_t>({FStretcher.getSamplesRequired(), kWorkFrames, total - FFed});
        const float* in[2] = {FSong.left.data() + FFed, FSong.right.data() + FFed};
        FFed += take;
        FStretcher.process(in, take, FFed >= total);
      }
      for (int available; (available = FStretcher.available()) > 0;)
        FMade += static_cast<int64_t>(FStretcher.retrieve(out, std::min(available, kWorkFrames)));
    }
  }

 private:
  const TPlanarSong& FSong;
  RB FStretcher;
  std::vector<float> FOutLeft, FOutRight;
  std::size_t FFed = 0;
  int64_t FMade = 0;
};

void BM_RubberbandLibrary(benchmark::State& state) {
  SetThreadDenormalMode();
  const TPlanarSong song(Song());
  double cpu = 0.0;
  int64_t made = 0;
  for (auto _ : state) {
    const double start = ThreadCpu();
    TLibraryStretch stretch(song, kTempo);
    stretch.Run(INT64_MAX);
    made += stretch.Made();
    cpu += ThreadCpu() - start;
  }
  g_libraryCpu = cpu;
  SetKeyLockCounters(state, cpu, made);
}

// --- Four decks ---

double g_fourLibraryCpu = 0.0;
constexpr int kTickOutput = 22050;  // what a key-lock tick stretches

// Four stretchers, one per deck's song and tempo, taking turns a tick's
// output at a time as the decks' key-lock threads do.
void BM_RubberbandFourDecks(benchmark::State& state) {
  SetThreadDenormalMode();
  std::vector<std::unique_ptr<TPlanarSong>> songs;
  for (const auto& song : DeckSongs()) songs.push_back(std::make_unique<TPlanarSong>(song));
  double cpu = 0.0;
  int64_t made = 0;
  for (auto _ : state) {
    const double start = ThreadCpu();
    std::vector<std::unique_ptr<TLibraryStretch>> stretches;
    for (int n = 0; n < kKeyLockDecks; ++n) stretches.push_back(std::make_unique<TLibraryStretch>(*songs[n], kDeckTempo[n]));
    for (bool busy = true; busy;) {
      busy = false;
      for (auto& stretch : stretches) {
        stretch->Run(kTickOutput);
        busy = busy || !stretch->Done();
      }
    }
    cpu += ThreadCpu() - start;
    for (auto& stretch : stretches) made += stretch->Made();
  }
  g_fourLibraryCpu = cpu;
  SetKeyLockCounters(state, cpu, made / kKeyLockDecks);
}

// Four decks rendered as the mixer renders them (each buffer: the render
// preparation steps, then each deck's render), every deck's key-lock tick
// every 110 ms on this thread, all playing to their songs' ends.
void BM_KeyLockFourDecks(benchmark::State& state) {
  SetThreadDenormalMode();
  if (!DeckFiles().Ready()) return state.SkipWithError("could not write the songs");
  std::vector<std::unique_ptr<CSoundSource>> decks;
  for (int n = 0; n < kKeyLockDecks; ++n) {
    decks.push_back(KeyLockDeck(n, DeckFiles().Folder(), DeckFiles().Paths()[n], kDeckTempo[n]));
    if (!decks.back()) return state.SkipWithError("a song did not load");
  }
  std::vector<float> out(kKeyLockDecks * 2 * kKeyLockChunk);
  double cpu = 0.0;
  int64_t frames = 0;
  for (auto _ : state) {
    for (auto& deck : decks) {
      deck->JumpTo(0.0);
      deck->PlayPause(1);
    }
    const double start = ThreadCpu();
    for (int since = kTickFrames, playing = kKeyLockDecks; playing > 0; since += kKeyLockChunk) {
      if (since >= kTickFrames) {
        for (auto& deck : decks) deck->KeyLockTick();
        since = 0;
      }
      for (int step = 0; step < 3; ++step)
        for (auto& deck : decks) deck->PrepareRender(step);
      playing = 0;
      for (int n = 0; n < kKeyLockDecks; ++n) {
        if (!decks[n]->IsPlaying()) continue;
        decks[n]->Render(out.data() + n * 2 * kKeyLockChunk, kKeyLockChunk);
        frames += kKeyLockChunk;
        ++playing;
      }
      benchmark::DoNotOptimize(out.data());
    }
    cpu += ThreadCpu() - start;
  }
  SetKeyLockCounters(state, cpu, frames / kKeyLockDecks);
  if (g_fourLibraryCpu > 0) state.counters["x_peer"] = cpu / g_fourLibraryCpu;
}

BENCHMARK(BM_RubberbandLibrary)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_KeyLockDeck)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RubberbandFourDecks)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_KeyLockFourDecks)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
