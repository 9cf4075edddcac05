// Cost of the mix: four decks playing generated 60-second tracks at rate
// 1.03 through their mixer channels (equaliser on, a flanger and an echo
// each, cut-off knob centred) into the mixer's buses, rendered in 441-frame
// device buffers, with key lock off, the grain key lock and the high-quality
// stretcher (its ticks run on this thread too). The peer, in the same run:
// `sox` mixing the same four files, each through three equaliser bands, a
// flanger and an echo, resampled to the same speed (key lock off) or
// time-stretched to the same tempo (key lock on).
//
// Both sides decode what they play: sox reads the WAV files, so our side
// decodes the same stretch of each file through the reader the deck loads
// with, one-second blocks in the deck's 16-bit format, and that time counts.
// The deck's own load is not timed: it also feeds the tempo, key and
// waveform analysis, which sox does not do. Both play the first 58 seconds
// of each file (the decks stop short of the song end). Counters: decode_s and
// mix_s (our two parts), cpu_s (processor seconds, all of it) and core_pct
// (share of one core while the output plays at 44.1 kHz). The peer's
// counters include the start of its five processes and the pipes between
// them, a few milliseconds. The peer is skipped without sox
// (bench/mix/run-mix-bench.sh installs it).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/mixer/CQVAudioMixer.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "audio/deck/DeckBlockCache.h"
#include "audio/deck/DeckReader.h"
#include "audio/deck/SoundSource.h"
#include "effects/CpuFeatures.h"
#include "../BenchSupport.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 60;
constexpr int kDecks = 4;
constexpr double kSpeed = 1.03;
constexpr int kChunk = 441;        // a 10 ms device buffer
constexpr int kTickFrames = 4851;  // the key-lock thread runs every 110 ms
constexpr int kPlayedSeconds = kSeconds - 2;  // of each file, on both sides
constexpr int kLargestRead = 2 * kDeckBlockFrames;  // what the deck's loader opens its reader with

class TrackFiles {
 public:
  TrackFiles() : FFolder(benchsupport::MakeTempFolder("hm_mix_bench")) {
    if (FFolder.empty()) return;
    for (int n = 0; n < kDecks; ++n) {
      const std::string path = FFolder + "/track" + std::to_string(n) + ".wav";
      if (!benchsupport::WriteWav16(path, benchsupport::ChordTrack(n, kSeconds))) return;
      FPaths.push_back(path);
    }
  }
  ~TrackFiles() {
    std::error_code ignored;
    if (!FFolder.empty()) std::filesystem::remove_all(FFolder, ignored);
  }
  bool Ready() const { return FPaths.size() == kDecks; }
  const std::vector<std::string>& Paths() const { return FPaths; }
  const std::string& Folder() const { return FFolder; }

 private:
  std::string FFolder;
  std::vector<std::string> FPaths;
};

TrackFiles& MixFiles() {
  static TrackFiles files;
  return files;
}

using benchsupport::ChildrenCpu;
using benchsupport::ThreadCpu;

// Decodes the played stretch of each file the way the deck's loader does:
// one-second blocks of 16-bit stereo at 44.1 kHz. The processor seconds of
// this thread, or a negative value when a file did not decode whole.
double DecodePlayedInput() {
  std::vector<int16_t> block(2 * static_cast<size_t>(kLargestRead));
  const double start = ThreadCpu();
  for (int n = 0; n < kDecks; ++n) {
    std::unique_ptr<CDeckReader> reader = MakeCodecChainDeckReader(n);
    TQVAudioFormat format;
    format.FSampleRate = kRate;
    format.FChannels = 2;
    format.FContainerBits = format.FSampleBits = 32;
    if (!reader->Open(wxString::FromUTF8(MixFiles().Paths()[n]), &format, kLargestRead)) return -1.0;
    int64_t got = 0;
    for (int b = 0; b < kPlayedSeconds * kRate / kDeckBlockFrames; ++b) {
      got += reader->ReadBlock(block.data(), kDeckBlockFrames, b * kDeckBlockFrames);
      benchmark::DoNotOptimize(block.data());
    }
    reader->Close();
    if (got != static_cast<int64_t>(kPlayedSeconds) * kRate) return -1.0;
  }
  return ThreadCpu() - start;
}

void SetCounters(benchmark::State& state, double cpu, double audioSeconds) {
  state.counters["cpu_s"] = cpu;
  state.counters["core_pct"] = audioSeconds > 0 ? cpu / audioSeconds * 100 : 0.0;
}

// Arg: 0 key lock off, 1 grain key lock, 2 high-quality stretcher.
void BM_MixFourDecks(benchmark::State& state) {
  SetThreadDenormalMode();
  if (!MixFiles().Ready()) return state.SkipWithError("could not write the tracks");
  const int mode = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<CSoundSource>> decks;
  std::vector<std::unique_ptr<CQVMixerChannel>> channels;
  CQVAudioMixer mixer(kMixerMainBusFrames);
  for (int n = 0; n < kDecks; ++n) {
    auto deck = std::make_unique<CSoundSource>(n, wxString::FromUTF8(MixFiles().Folder() + "/"), nullptr, 0);
    deck->LoadSong(wxString::FromUTF8(MixFiles().Paths()[n]), 0, nullptr, 0);
    for (int i = 0; i < 50 && deck->GetLoadedPercent() < 100; ++i) deck->LoaderTick();
    if (deck->GetLoadedPercent() < 100) return state.SkipWithError("a track did not load");
    deck->SetPitch(static_cast<int>(std::lrint((kSpeed - 1) * 10000)));
    deck->SetHighQualityTimeStretch(mode == 2 ? 1 : 0);
    deck->SetKeyLock(mode != 0 ? 1 : 0);
    channels.push_back(benchsupport::AddEffectChannel(mixer, deck.get(), n, 127));
    decks.push_back(std::move(deck));
  }
  mixer.SetCrossfaderCurve(50);
  mixer.SetCrossfader(64);
  std::vector<float> deckBuses(kDecks * 2 * kChunk), sampler(2 * kChunk), cue(2 * kChunk), master(2 * kChunk);
  float* buses[kDecks];
  for (int n = 0; n < kDecks; ++n) buses[n] = deckBuses.data() + n * 2 * kChunk;
  const int64_t playFrames = static_cast<int64_t>(kPlayedSeconds * kRate / kSpeed);
  double decodeCpu = 0.0;
  double mixCpu = 0.0;
  double seconds = 0.0;
  for (auto _ : state) {
    const double decoded = DecodePlayedInput();
    if (decoded < 0) return state.SkipWithError("a track did not decode whole");
    decodeCpu += decoded;
    for (auto& deck : decks) {
      deck->JumpTo(0.0);
      deck->PlayPause(1);
    }
    const double start = ThreadCpu();
    int since = kTickFrames;
    for (int64_t frames = 0; frames < playFrames; frames += kChunk, since += kChunk) {
      if (mode == 2 && since >= kTickFrames) {
        for (auto& deck : decks) deck->KeyLockTick();
        since = 0;
      }
      mixer.Render(buses, sampler.data(), cue.data(), master.data(), kChunk);
      benchmark::DoNotOptimize(master.data());
    }
    mixCpu += ThreadCpu() - start;
    seconds += static_cast<double>(playFrames) / kRate;
    for (auto& deck : decks) deck->PlayPause(0);
  }
  state.counters["decode_s"] = decodeCpu;
  state.counters["mix_s"] = mixCpu;
  SetCounters(state, decodeCpu + mixCpu, seconds);
}
BENCHMARK(BM_MixFourDecks)->ArgName("keylock")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Arg: 0 resampled (speed), 1 time-stretched (tempo).
void BM_SoxFourTracks(benchmark::State& state) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0)
    return state.SkipWithError("sox (package sox) is not installed");
  if (!MixFiles().Ready()) return state.SkipWithError("could not write the tracks");
  const std::string rate = "trim 0 " + std::to_string(kPlayedSeconds) + (state.range(0) ? " tempo " : " speed ") +
                           std::to_string(kSpeed);
  std::string command = "sox -q -m";
  for (const std::string& path : MixFiles().Paths())
    command += " \"|sox -q '" + path + "' -p " + rate +
               " bass +3 equalizer 2000 1.5q -2 treble +1 flanger echo 0.8 0.7 250 0.3\"";
  command += " -t raw /dev/null";  // a null output (-n) would let sox skip the work
  double cpu = 0.0;
  double seconds = 0.0;
  for (auto _ : state) {
    const double start = ChildrenCpu();
    if (std::system(command.c_str()) != 0) return state.SkipWithError("sox failed");
    cpu += ChildrenCpu() - start;
    seconds += kPlayedSeconds / kSpeed;
  }
  SetCounters(state, cpu, seconds);
}
BENCHMARK(BM_SoxFourTracks)->ArgName("keylock")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
