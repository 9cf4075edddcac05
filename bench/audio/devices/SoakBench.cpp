// Soak of the live engine: four decks play generated tracks at rate 1.03
// through their mixer channels (equaliser on, a flanger and an echo each;
// deck A with the high-quality key lock), the mixer and the router to the
// virtual sound device, paced by its clock in real time with every deck
// thread running. Ten minutes; the environment variable HM_SOAK_SECONDS sets
// another length (30 for a smoke check). Near its end each deck jumps back,
// as a DJ would. Counters:
// - drops: the main device's drop counter over the run (must stay 0);
// - core_pct: the process's processor time over the run as a share of one core;
// - late_renders: device buffers whose render took longer than they play,
//   and worst_render_ms, the longest render against buffer_ms;
// - load_avg: the machine's mean one-minute load average while it ran.
// There is no peer: the figures are the engine's own under a real-time pace
// (bench/mix compares the same render with sox, unpaced).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/deck/SoundSource.h"
#include "audio/devices/AudioDeviceIndex.h"
#include "audio/devices/QVAudioDevice.h"
#include "audio/devices/QVAudioRouter.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "../../BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSoakRate = 44100;
constexpr int kSoakDecks = 4;
constexpr int kTrackSeconds = 90;
constexpr int kPitch = 300;  // +3 %
constexpr int kDefaultSeconds = 600;

double ProcessCpu() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

double LoadAverage() {
  double load[1] = {0.0};
  return getloadavg(load, 1) == 1 ? load[0] : 0.0;
}

// Written on the device's thread while it plays, read after the router closed.
struct TRenderTiming {
  CQVAudioMixer* FMixer = nullptr;
  int64_t FRenders = 0;
  int64_t FLate = 0;
  double FWorst = 0.0;  // seconds
  double FBuffer = 0.0;  // seconds one render plays
};

void TimedRender(void* context, float* deckBuses[4], float* samplerMic, float* cue, float* master, int frames) {
  auto* timing = static_cast<TRenderTiming*>(context);
  const auto start = Clock::now();
  RenderMixerBuses(timing->FMixer, deckBuses, samplerMic, cue, master, frames);
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  const double plays = static_cast<double>(frames) / kSoakRate;
  ++timing->FRenders;
  if (took > plays) ++timing->FLate;
  timing->FWorst = std::max(timing->FWorst, took);
  timing->FBuffer = plays;
}

int SoakSeconds() {
  const char* text = std::getenv("HM_SOAK_SECONDS");
  const int seconds = text ? std::atoi(text) : kDefaultSeconds;
  return seconds > 0 ? seconds : kDefaultSeconds;
}

void BM_SoakFourDecks(benchmark::State& state) {
  const std::string folder = benchsupport::MakeTempFolder("hm_soak_bench");
  if (folder.empty()) return state.SkipWithError("no temporary folder");
  struct Cleanup {
    std::string path;
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } cleanup{folder};

  std::vector<std::unique_ptr<CSoundSource>> decks;
  std::vector<std::unique_ptr<CQVMixerChannel>> channels;
  CQVAudioMixer mixer(kMixerMainBusFrames);
  for (int n = 0; n < kSoakDecks; ++n) {
    const std::string path = folder + "/track" + std::to_string(n) + ".wav";
    if (!benchsupport::WriteWav16(path, benchsupport::ChordTrack(n, kTrackSeconds)))
      return state.SkipWithError("could not write the tracks");
    auto deck = std::make_unique<CSoundSource>(n, wxString::FromUTF8(folder + "/"));
    deck->LoadSong(wxString::FromUTF8(path), 0, nullptr, 0);
    decks.push_back(std::move(deck));
  }
  // The loader threads cache the songs whole.
  const auto loadLimit = Clock::now() + std::chrono::seconds(120);
  for (auto& deck : decks)
    while (deck->GetLoadedPercent() < 100 && Clock::now() < loadLimit)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int n = 0; n < kSoakDecks; ++n) {
    CSoundSource* deck = decks[static_cast<size_t>(n)].get();
    if (deck->GetLoadedPercent() < 100) return state.SkipWithError("a track did not load");
    deck->SetPitch(kPitch);
    if (n == 0) {
      deck->SetHighQualityTimeStretch(1);
      deck->SetKeyLock(1);
    }
    channels.push_back(benchsupport::AddEffectChannel(mixer, deck, n, 100));
  }
  mixer.SetCrossfaderCurve(50);
  mixer.SetCrossfader(64);

  InitAudioDevices();
  const int device = FindAudioDevice("Null output (virtual)", 0);
  if (device < 0) {
    ExitAudioDevices();
    return state.SkipWithError("no virtual sound device");
  }
  TRenderTiming timing;
  timing.FMixer = &mixer;
  CQVAudioRouter router(&mixer, nullptr, nullptr, 0);
  router.SetBusRenderer(&TimedRender, &timing);

  const int seconds = SoakSeconds();
  uint64_t drops = 0;
  double cpu = 0.0, wall = 0.0, loadSum = 0.0;
  int loadSamples = 0;
  for (auto _ : state) {
    router.OpenDevices(device, -1, CQVAudioRouter::kDefaultBufferFrames, nullptr, 0);
    CQVAudioDevice* main = router.GetMainDevice();
    if (!main || main->GetKind() != CQVAudioDevice::kKindDirectSound) {
      router.Close();
      ExitAudioDevices();
      return state.SkipWithError("the virtual device did not open");
    }
    for (int d = 0; d < kSoakDecks; ++d) router.SetDeckOutput(d, 1);
    router.SetSamplerMicOutput(1);
    const uint64_t dropsBefore = main->GetDropCount();
    for (auto& deck : decks) deck->PlayPause(1);
    const double cpuStart = ProcessCpu();
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    auto nextLoad = start;
    while (Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      for (auto& deck : decks)
        if (deck->GetPosition() > deck->GetLength() - 10 * kSoakRate) deck->JumpTo(5.0 * kSoakRate);
      if (Clock::now() >= nextLoad) {
        loadSum += LoadAverage();
        ++loadSamples;
        nextLoad += std::chrono::seconds(10);
      }
    }
    cpu += ProcessCpu() - cpuStart;
    wall += std::chrono::duration<double>(Clock::now() - start).count();
    drops += main->GetDropCount() - dropsBefore;
    for (auto& deck : decks) deck->PlayPause(0);
    router.Close();
  }
  ExitAudioDevices();
  state.counters["drops"] = static_cast<double>(drops);
  state.counters["core_pct"] = wall > 0 ? cpu / wall * 100 : 0.0;
  state.counters["cpu_s"] = cpu;
  state.counters["seconds"] = wall;
  state.counters["renders"] = static_cast<double>(timing.FRenders);
  state.counters["late_renders"] = static_cast<double>(timing.FLate);
  state.counters["worst_render_ms"] = timing.FWorst * 1000;
  state.counters["buffer_ms"] = timing.FBuffer * 1000;
  state.counters["load_avg"] = loadSamples > 0 ? loadSum / loadSamples : 0.0;
}
BENCHMARK(BM_SoakFourDecks)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
