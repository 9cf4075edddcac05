// Key-lock cost of one deck: a three-minute WAV file played through the deck
// at rate 1.08 with key lock (the key-lock thread's stretching plus the
// render's ring copies, both on this thread), against the `rubberband`
// command-line tool stretching the same file offline to the same tempo, in
// the same run. Counters: cpu_s (processor seconds), core_pct (share of one
// core while the output plays), x_realtime. The peer is skipped when the
// tool is not installed (bench/audio/deck/run-keylock-bench.sh installs it).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../BenchSupport.h"
#include "audio/deck/SoundSource.h"
#include "effects/CpuFeatures.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 180;
constexpr double kTempo = 1.08;
constexpr int kChunk = 441;         // a 10 ms device buffer
constexpr int kTickFrames = 4851;   // the key-lock thread runs every 110 ms

// Chords changing every half second over a pulse of noise hits: enough
// transients and harmonics to keep the stretcher busy like music does.
std::vector<short> Song() {
  std::vector<short> stereo(static_cast<std::size_t>(kSeconds) * kRate * 2);
  const double roots[] = {110.0, 146.83, 130.81, 164.81};
  uint32_t noise = 1;
  for (int i = 0; i < kSeconds * kRate; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double root = roots[(i / (kRate / 2)) % 4];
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

class SongFile {
 public:
  SongFile() : FFolder(benchsupport::MakeTempFolder("hm_keylock_bench")) {
    if (FFolder.empty()) return;
    const std::string path = FFolder + "/song.wav";
    if (benchsupport::WriteWav16(path, Song())) FPath = path;
  }
  ~SongFile() {
    std::error_code ignored;
    if (!FFolder.empty()) std::filesystem::remove_all(FFolder, ignored);
  }
  const std::string& Path() const { return FPath; }
  const std::string& Folder() const { return FFolder; }

 private:
  std::string FFolder;
  std::string FPath;
};

SongFile& File() {
  static SongFile file;
  return file;
}

using benchsupport::ChildrenCpu;
using benchsupport::ThreadCpu;

void SetCounters(benchmark::State& state, double cpu, int64_t outputFrames) {
  const double seconds = static_cast<double>(outputFrames) / kRate;
  state.counters["cpu_s"] = cpu;
  state.counters["core_pct"] = seconds > 0 ? cpu / seconds * 100 : 0.0;
  state.counters["x_realtime"] = cpu > 0 ? seconds / cpu : 0.0;
}

void BM_KeyLockDeck(benchmark::State& state) {
  SetThreadDenormalMode();
  if (File().Path().empty()) return state.SkipWithError("could not write the song");
  CSoundSource deck(0, wxString::FromUTF8(File().Folder() + "/"), nullptr, 0);
  deck.LoadSong(wxString::FromUTF8(File().Path()), 0, nullptr, 0);
  deck.LoaderTick();
  if (deck.GetLoadedPercent() < 100) return state.SkipWithError("the song did not load");
  deck.SetHighQualityTimeStretch(1);
  deck.SetKeyLock(1);
  deck.SetPitch(static_cast<int>(std::lrint((kTempo - 1) * 10000)));
  std::vector<float> out(2 * kChunk);
  double cpu = 0.0;
  int64_t frames = 0;
  for (auto _ : state) {
    deck.JumpTo(0.0);
    deck.PlayPause(1);
    const double start = ThreadCpu();
    for (int since = kTickFrames; deck.IsPlaying(); since += kChunk, frames += kChunk) {
      if (since >= kTickFrames) {
        deck.KeyLockTick();
        since = 0;
      }
      deck.Render(out.data(), kChunk);
    }
    cpu += ThreadCpu() - start;
  }
  SetCounters(state, cpu, frames);
}
BENCHMARK(BM_KeyLockDeck)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RubberbandTool(benchmark::State& state) {
  if (std::system("command -v rubberband >/dev/null 2>&1") != 0)
    return state.SkipWithError("rubberband (package rubberband-cli) is not installed");
  if (File().Path().empty()) return state.SkipWithError("could not write the song");
  const std::string out = File().Folder() + "/stretched.wav";
  const std::string command = "rubberband -q -T " + std::to_string(kTempo) + " '" + File().Path() + "' '" + out + "'";
  double cpu = 0.0;
  int64_t frames = 0;
  for (auto _ : state) {
    const double start = ChildrenCpu();
    if (std::system(command.c_str()) != 0) return state.SkipWithError("rubberband failed");
    cpu += ChildrenCpu() - start;
    frames += static_cast<int64_t>(std::lrint(kSeconds * kRate / kTempo));
  }
  SetCounters(state, cpu, frames);
}
BENCHMARK(BM_RubberbandTool)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
