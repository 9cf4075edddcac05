// The whole analysis engine (waveform values, loudness, key over the whole
// track, tempo and beats) over generated five-minute drum tracks, set against
// command-line tempo estimators run on the same WAV files in the same run:
// `aubio tempo`, the median beat interval of `aubio beat`, and `sox ... | bpm`.
// The engine is also measured without loudness and key analysis, the work the
// peers do. Each reports "x_realtime" (seconds of audio per second of wall
// time, file reading included), the BPM found, its error against the tempo
// the track was made with, and the error after folding half and double tempo
// ("fold_error"). A peer that is not installed is skipped
// (bench/analysis/run-tempo-bench.sh installs them). At the end, the whole
// file analyser on MP3 and FLAC copies of the tracks against the same peers.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/string.h>
#include <xmmintrin.h>

#include "analysis/QVAudioDetectionPexla.h"
#include "analysis/TrackAnalyzer.h"
#include "audio/codecs/CodecChain.h"
#include "audio/codecs/DecoderWAV.h"
#include "audio/codecs/StripesFolder.h"
#include "common/SongDatabase.h"
#include "effects/CpuFeatures.h"
#include "support/FfmpegTool.h"
#include "../BenchSupport.h"

extern char** environ;

namespace {

constexpr int kTempoRate = 44100;
constexpr int kTempoSeconds = 300;
constexpr int kTempi[] = {70, 90, 100, 120, 128, 140, 174};

// ---- Generated material -------------------------------------------------

class Random {
 public:
  explicit Random(uint32_t seed) : FState(seed) {}
  float Next() {  // -1..1
    FState = FState * 1664525u + 1013904223u;
    return static_cast<float>(FState >> 8) / (1 << 23) - 1.0f;
  }

 private:
  uint32_t FState;
};

struct TDrums {
  std::vector<float> FKick, FSnare, FHat;
};

const TDrums& Drums() {
  static const TDrums drums = [] {
    TDrums d;
    Random noise(7);
    d.FKick.resize(kTempoRate * 35 / 100);
    for (std::size_t i = 0; i < d.FKick.size(); ++i) {
      const double t = static_cast<double>(i) / kTempoRate;
      // Pitch falling from 155 Hz to 45 Hz.
      const double phase = 2.0 * M_PI * (45.0 * t + 110.0 * 0.04 * (1.0 - std::exp(-t / 0.04)));
      d.FKick[i] = static_cast<float>(std::min(1.0, t / 0.001) * std::exp(-t / 0.3) * std::sin(phase));
    }
    d.FSnare.resize(kTempoRate / 4);
    for (std::size_t i = 0; i < d.FSnare.size(); ++i) {
      const double t = static_cast<double>(i) / kTempoRate;
      d.FSnare[i] = static_cast<float>(0.35 * std::sin(2.0 * M_PI * 190.0 * t) * std::exp(-t / 0.06) +
                                       0.5 * noise.Next() * std::exp(-t / 0.09));
    }
    d.FHat.resize(kTempoRate * 6 / 100);
    float last = 0.0f;
    for (std::size_t i = 0; i < d.FHat.size(); ++i) {
      const double t = static_cast<double>(i) / kTempoRate;
      const float n = noise.Next();
      d.FHat[i] = static_cast<float>(0.5 * (n - last) * std::exp(-t / 0.012));
      last = n;
    }
    return d;
  }();
  return drums;
}

// One bar of 16 steps per instrument, a bit per step (bit 0 the first).
struct TPattern {
  uint16_t FKick, FSnare, FHat;
};

constexpr uint16_t Steps(std::initializer_list<int> steps) {
  uint16_t bits = 0;
  for (int s : steps) bits = static_cast<uint16_t>(bits | (1u << s));
  return bits;
}

TPattern PatternFor(int bpm) {
  const uint16_t eighths = Steps({0, 2, 4, 6, 8, 10, 12, 14});
  const uint16_t fourOnTheFloor = Steps({0, 4, 8, 12});
  const uint16_t backbeat = Steps({4, 12});
  switch (bpm) {
    case 70: return {Steps({0, 10}), backbeat, eighths};                 // half-time groove
    case 90: return {Steps({0, 7, 10}), backbeat, eighths};              // hip-hop
    case 100: return {Steps({0, 8, 11}), backbeat, eighths};
    case 140: return {fourOnTheFloor, backbeat, 0xFFFF};                 // techno, 16th hats
    case 174: return {Steps({0, 10}), backbeat, eighths};                // drum and bass
    default: return {fourOnTheFloor, backbeat, Steps({2, 6, 10, 14})};  // house
  }
}

std::vector<short> DrumTrack(int bpm) {
  const TDrums& drums = Drums();
  const TPattern pattern = PatternFor(bpm);
  std::vector<float> mix(static_cast<std::size_t>(kTempoSeconds) * kTempoRate, 0.0f);
  Random velocity(static_cast<uint32_t>(bpm));
  const auto add = [&](const std::vector<float>& hit, std::size_t at, float level) {
    for (std::size_t i = 0; i < hit.size() && at + i < mix.size(); ++i) mix[at + i] += level * hit[i];
  };
  const double step = 60.0 / bpm / 4.0;
  for (int s = 0;; ++s) {
    const std::size_t at = static_cast<std::size_t>(std::lround((0.05 + s * step) * kTempoRate));
    if (at >= mix.size()) break;
    const int bit = 1 << (s % 16);
    const float v = 1.0f + 0.1f * velocity.Next();
    if (pattern.FKick & bit) add(drums.FKick, at, 0.7f * v);
    if (pattern.FSnare & bit) add(drums.FSnare, at, 0.5f * v);
    if (pattern.FHat & bit) add(drums.FHat, at, (s % 2 ? 0.12f : 0.2f) * v);
  }
  std::vector<short> stereo(mix.size() * 2);
  for (std::size_t i = 0; i < mix.size(); ++i)
    stereo[2 * i] = stereo[2 * i + 1] =
        static_cast<short>(std::lround(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f));
  return stereo;
}

// ---- WAV files, through the engine's own WAV codec ------------------------

using benchsupport::WriteWav16;

// Reads a file WriteWav16 wrote one block at a time, as the analysers decode.
class WavReader {
 public:
  explicit WavReader(const std::string& path) {
    if (FReader.Open(wxString::FromUTF8(path), &FFormat, 0)) FFrames = FFormat.FLengthFrames;
  }
  int Frames() const { return FFrames; }
  // Up to `frames` stereo frames into out; the count read.
  int Read(short* out, int frames) { return FFrames > 0 ? FReader.Read(out, frames, -1) : 0; }

 private:
  CDecoderWAV FReader{kCodecOwnerAnalyzer};
  TQVAudioFormat FFormat;
  int FFrames = 0;
};

// The tracks, written once per run into a private folder that goes with the
// process.
class TrackFolder {
 public:
  TrackFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hm_tempo_bench_XXXXXX").string();
    if (::mkdtemp(pattern.data())) FPath = pattern;
  }
  ~TrackFolder() {
    std::error_code ignored;
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ignored);
  }
  // The WAV file of a tempo; empty when it cannot be written.
  std::string Track(int bpm) {
    auto it = FFiles.find(bpm);
    if (it != FFiles.end()) return it->second;
    std::string path = FPath.empty() ? "" : FPath + "/drums_" + std::to_string(bpm) + ".wav";
    if (!path.empty() && !WriteWav16(path, DrumTrack(bpm))) path.clear();
    return FFiles[bpm] = path;
  }
  // The track encoded by ffmpeg ("mp3" at 192 kbit/s, "flac", or
  // "gaps.flac": the FLAC of the track with 15 s of digital silence in every
  // minute, where decaying filters reach denormal numbers); empty when it
  // cannot be made.
  std::string Encoded(int bpm, const std::string& format) {
    const std::string key = std::to_string(bpm) + "." + format;
    auto it = FEncoded.find(key);
    if (it != FEncoded.end()) return it->second;
    std::string wav = Track(bpm);
    if (format == "gaps.flac" && !wav.empty()) {
      std::vector<short> stereo = DrumTrack(bpm);
      for (std::size_t i = 0; i < stereo.size() / 2; ++i)
        if (i % (60 * kTempoRate) >= 45 * kTempoRate) stereo[2 * i] = stereo[2 * i + 1] = 0;
      wav = FPath + "/drums_" + std::to_string(bpm) + "_gaps.wav";
      if (!WriteWav16(wav, stereo)) wav.clear();
    }
    std::string path = wav.empty() ? "" : FPath + "/drums_" + key;
    std::vector<std::string> args = {"-i", wav};
    if (format == "mp3") args.insert(args.end(), {"-c:a", "libmp3lame", "-b:a", "192k"});
    args.push_back(path);
    if (!path.empty() && !hmtest::RunFfmpeg(args)) path.clear();
    return FEncoded[key] = path;
  }
  const std::string& Path() const { return FPath; }

 private:
  std::map<std::string, std::string> FEncoded;
  std::string FPath;
  std::map<int, std::string> FFiles;
};

TrackFolder& Tracks() {
  static TrackFolder folder;
  return folder;
}

// ---- Peers ----------------------------------------------------------------

// Runs the commands as a pipeline (no shell, arguments passed as they are)
// and returns the last one's standard output; false when a command cannot be
// started or fails.
bool RunPipeline(const std::vector<std::vector<std::string>>& commands, std::string* out) {
  out->clear();
  std::vector<pid_t> children;
  int input = -1;  // the read end of the previous command's output
  bool ok = true;
  for (std::size_t c = 0; c < commands.size() && ok; ++c) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
      ok = false;
      break;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : commands[c]) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    ok = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (ok) children.push_back(pid);
    ::close(pipeFds[1]);
    if (input >= 0) ::close(input);
    input = pipeFds[0];
  }
  if (input >= 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(input, buffer, sizeof buffer)) > 0) out->append(buffer, static_cast<std::size_t>(n));
    ::close(input);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}

// The first number in the text; 0 when none.
double FirstNumber(const std::string& text) {
  const char* p = text.c_str();
  while (*p && !(*p >= '0' && *p <= '9')) ++p;
  return std::strtod(p, nullptr);
}

// ---- Reporting -------------------------------------------------------------

void Report(benchmark::State& state, int truth, double bpm) {
  state.counters["x_realtime"] = benchmark::Counter(kTempoSeconds, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bpm"] = bpm;
  state.counters["error"] = std::fabs(bpm - truth);
  state.counters["fold_error"] =
      std::min({std::fabs(bpm - truth), std::fabs(2.0 * bpm - truth), std::fabs(bpm / 2.0 - truth)});
}

// The engine without loudness and key analysis: the same work as the peers
// (waveform values, tempo and beats).
class TempoOnlyEngine : public QVAudioDetectionPexla {
 protected:
  void AnalyzeMono(float*, int, int) override {}
};

template <class Engine>
void RunEngine(benchmark::State& state) {
  const int truth = static_cast<int>(state.range(0));
  const std::string path = Tracks().Track(truth);
  if (path.empty()) return state.SkipWithError("cannot write the track");
  auto engine = std::make_unique<Engine>();
  engine->SetBeatOffsets(55.0f, 65.0f);
  std::vector<float> waveform;
  std::vector<short> block(2 * kTempoRate);
  double bpm = 0.0;
  for (auto _ : state) {
    WavReader reader(path);
    const int frames = reader.Frames();
    waveform.assign(static_cast<std::size_t>(frames) / 100 + 441, 0.0f);
    engine->Start(frames, -1);
    int count = 0;
    for (int at = 0, n; (n = reader.Read(block.data(), kTempoRate)) > 0; at += n) {
      engine->FeedInt16(block.data(), n, 2, waveform.data() + at / 100, 1);
      count = at / 100 + static_cast<int>(std::nearbyint(n / 100.0));
    }
    engine->detectAudioFeatures(waveform.data(), count, 0);
    bpm = engine->GetBPM();
    benchmark::DoNotOptimize(waveform.data());
  }
  char key[kDetectionKeyTextSize];
  engine->GetKey(key);
  state.SetLabel(std::string("key ") + key);
  Report(state, truth, bpm);
}

void BM_EngineTrack(benchmark::State& state) { RunEngine<QVAudioDetectionPexla>(state); }
void BM_EngineTempoOnly(benchmark::State& state) { RunEngine<TempoOnlyEngine>(state); }

using TPipeline = std::vector<std::vector<std::string>>;

// `aubio tempo` averages the tempi of single beat intervals, which a missed
// or doubled beat skews; the median interval of `aubio beat` is the fairer
// reading of the same tracker.
double MedianIntervalBPM(const std::string& beats) {
  std::vector<double> times, intervals;
  for (const char* p = beats.c_str(); *p;) {
    char* end;
    const double t = std::strtod(p, &end);
    if (end == p) {
      ++p;
      continue;
    }
    times.push_back(t);
    p = end;
  }
  for (std::size_t i = 1; i < times.size(); ++i) intervals.push_back(times[i] - times[i - 1]);
  if (intervals.empty()) return 0.0;
  std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
  const double median = intervals[intervals.size() / 2];
  return median > 0.0 ? 60.0 / median : 0.0;
}

void RunPeerOn(benchmark::State& state, const std::string& path, int truth,
               TPipeline (*commands)(const std::string&), double (*reading)(const std::string&)) {
  if (path.empty()) return state.SkipWithError("cannot write the track");
  std::string out;
  double bpm = 0.0;
  for (auto _ : state) {
    if (!RunPipeline(commands(path), &out)) return state.SkipWithError("peer not installed or failed");
    bpm = reading(out);
  }
  Report(state, truth, bpm);
}

void RunPeer(benchmark::State& state, TPipeline (*commands)(const std::string&),
             double (*reading)(const std::string&) = FirstNumber) {
  const int truth = static_cast<int>(state.range(0));
  RunPeerOn(state, Tracks().Track(truth), truth, commands, reading);
}

TPipeline AubioCommand(const std::string& path) { return {{"aubio", "tempo", path}}; }

TPipeline AubioBeatCommand(const std::string& path) { return {{"aubio", "beat", path}}; }

TPipeline BpmCommand(const std::string& path) {
  return {{"sox", path, "-t", "raw", "-r", "44100", "-e", "float", "-c", "1", "-"}, {"bpm"}};
}

void BM_AubioTempo(benchmark::State& state) { RunPeer(state, AubioCommand); }
void BM_AubioBeatMedian(benchmark::State& state) { RunPeer(state, AubioBeatCommand, MedianIntervalBPM); }
void BM_SoxBpm(benchmark::State& state) { RunPeer(state, BpmCommand); }

void Tempi(benchmark::internal::Benchmark* b) {
  // Whole-file runs of a second or so: one per repetition, the median kept.
  b->ArgName("bpm")->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
  b->ReportAggregatesOnly(true);
  for (int bpm : kTempi) b->Arg(bpm);
}

BENCHMARK(BM_EngineTrack)->Apply(Tempi);
BENCHMARK(BM_EngineTempoOnly)->Apply(Tempi);
BENCHMARK(BM_AubioTempo)->Apply(Tempi);
BENCHMARK(BM_AubioBeatMedian)->Apply(Tempi);
BENCHMARK(BM_SoxBpm)->Apply(Tempi);

// ---- The whole file analysis -------------------------------------------------
//
// CTrackAnalyzer::AnalyzeFile on MP3 and FLAC files (and FLACs with quiet gaps) (decoding, waveform
// values, loudness, key, tempo and beats, the waveform file and the song
// record), each run on a fresh thread that starts with flush-to-zero and
// denormals-are-zero off and is then set up only by what the analyser does
// itself. "forced" switches both modes on first, as the analyser's own set-up
// does on processors whose denormals-are-zero support the probe confirms.
// The peers decode the same files: `aubio tempo`, and `sox ... | bpm`.

constexpr const char* kFormats[] = {"mp3", "flac", "gaps.flac"};
constexpr unsigned kFtzDaz = 0x8000 | 0x0040;

// Analyses the file on its own thread; the BPM stored for it.
double AnalyzeOnThread(CTrackAnalyzer& analyzer, const std::string& path, bool forced) {
  double bpm = 0.0;
  std::thread worker([&] {
    _mm_setcsr(forced ? _mm_getcsr() | kFtzDaz : _mm_getcsr() & ~kFtzDaz);
    analyzer.AnalyzeFile(wxString::FromUTF8(path));
    TQVSongRecord record;
    const wxString name = wxString::FromUTF8(std::filesystem::path(path).filename().string());
    if (GetSongRecord(name, record)) bpm = record.FBpm;
  });
  worker.join();
  return bpm;
}

void RunAnalyzer(benchmark::State& state, bool forced) {
  const std::string format = kFormats[state.range(0)];
  const int truth = static_cast<int>(state.range(1));
  const std::string path = Tracks().Encoded(truth, format);
  if (path.empty()) return state.SkipWithError("cannot encode the track (ffmpeg missing?)");
  InitCpuFeatures();
  LoadSongDatabase(wxString::FromUTF8(Tracks().Path() + "/no-such-db.zrx"));  // an empty database
  SetStripesFolder(wxString::FromUTF8(Tracks().Path()));
  CTrackAnalyzer analyzer;
  double bpm = 0.0;
  for (auto _ : state) bpm = AnalyzeOnThread(analyzer, path, forced);
  if (bpm == 0.0) return state.SkipWithError("no record stored");
  state.SetLabel(format);
  Report(state, truth, bpm);
}

void BM_AnalyzeFile(benchmark::State& state) { RunAnalyzer(state, false); }
void BM_AnalyzeFileForced(benchmark::State& state) { RunAnalyzer(state, true); }

void RunFilePeer(benchmark::State& state, TPipeline (*commands)(const std::string&)) {
  const std::string format = kFormats[state.range(0)];
  const int truth = static_cast<int>(state.range(1));
  state.SetLabel(format);
  RunPeerOn(state, Tracks().Encoded(truth, format), truth, commands, FirstNumber);
}

void BM_FileAubioTempo(benchmark::State& state) { RunFilePeer(state, AubioCommand); }
void BM_FileSoxBpm(benchmark::State& state) { RunFilePeer(state, BpmCommand); }

void Files(benchmark::internal::Benchmark* b) {
  b->ArgNames({"format", "bpm"})->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
  b->ReportAggregatesOnly(true);
  for (int format = 0; format < 3; ++format)
    for (int bpm : {90, 128, 174}) b->Args({format, bpm});
}

BENCHMARK(BM_AnalyzeFile)->Apply(Files);
BENCHMARK(BM_AnalyzeFileForced)->Apply(Files);
BENCHMARK(BM_FileAubioTempo)->Apply(Files);
BENCHMARK(BM_FileSoxBpm)->Apply(Files);

}  // namespace
