// Decoding speed of the codec chain: a five-minute MP3 and FLAC decoded to
// 44,100 Hz stereo float frames, set against the ffmpeg tool decoding the same
// file to 32-bit float in the same run. Reports both times and their ratio
// (ours / ffmpeg's); the files are made by the ffmpeg tool at the start.
#include <benchmark/benchmark.h>
#include <wx/string.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/codecs/CodecChain.h"
#include "support/FfmpegTool.h"

namespace {

// The generated files, removed when the program ends.
class Fixtures {
 public:
  Fixtures() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/hmbench-XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    FFolder = pattern;
    const std::string source = "aevalsrc=0.3*sin(2*PI*(220+20*sin(t))*t)+0.1*sin(2*PI*3000*t)|"
                               "0.3*sin(2*PI*(330+30*sin(t))*t)+0.1*sin(2*PI*5000*t):s=44100:d=300";
    const std::string mp3 = FFolder + "/five.mp3";
    const std::string flac = FFolder + "/five.flac";
    if (hmtest::RunFfmpeg({"-f", "lavfi", "-i", source, "-c:a", "libmp3lame", "-b:a", "192k", mp3})) FMp3 = mp3;
    if (hmtest::RunFfmpeg({"-f", "lavfi", "-i", source, "-c:a", "flac", flac})) FFlac = flac;
  }
  ~Fixtures() {
    std::error_code ec;
    if (!FFolder.empty()) std::filesystem::remove_all(FFolder, ec);
  }
  const std::string& Mp3() const { return FMp3; }
  const std::string& Flac() const { return FFlac; }

 private:
  std::string FFolder, FMp3, FFlac;
};

const Fixtures& Files() {
  static const Fixtures files;
  return files;
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void DecodeAgainstFfmpeg(benchmark::State& state, const std::string& path) {
  if (path.empty()) {
    state.SkipWithError("the ffmpeg tool could not make the test file");
    return;
  }
  constexpr int kBlock = 44100;
  std::vector<float> block(kBlock * 2);
  double ours = 0.0;
  double theirs = 0.0;
  int64_t frames = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    CQVCodecChain chain(kCodecOwnerAnalyzer);
    TQVAudioFormat request{44100, 2, 32, 32, 0, 0};
    if (!chain.Open(wxString::FromUTF8(path.c_str()), &request, 0, kBlock)) {
      state.SkipWithError("the chain cannot open the file");
      return;
    }
    frames = 0;
    for (int at = 0; at < request.FLengthFrames; at += kBlock) frames += chain.Read(block.data(), kBlock, at);
    chain.Close();
    const double mine = Seconds(start);
    benchmark::DoNotOptimize(block.data());
    start = std::chrono::steady_clock::now();
    if (!hmtest::RunFfmpeg({"-i", path, "-f", "f32le", "-ar", "44100", "-ac", "2", "/dev/null"})) {
      state.SkipWithError("the ffmpeg tool failed");
      return;
    }
    theirs += Seconds(start);
    ours += mine;
    state.SetIterationTime(mine);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_s"] = ours / n;
  state.counters["ffmpeg_s"] = theirs / n;
  state.counters["ratio"] = theirs > 0.0 ? ours / theirs : 0.0;
  state.counters["frames"] = static_cast<double>(frames);
}

void BM_DecodeMp3FiveMinutes(benchmark::State& state) { DecodeAgainstFfmpeg(state, Files().Mp3()); }
BENCHMARK(BM_DecodeMp3FiveMinutes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_DecodeFlacFiveMinutes(benchmark::State& state) { DecodeAgainstFfmpeg(state, Files().Flac()); }
BENCHMARK(BM_DecodeFlacFiveMinutes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
