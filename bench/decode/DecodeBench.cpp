// Decoding speed of the codec chain: five-minute MP3 and FLAC files at
// 44,100 and 48,000 Hz decoded to 44,100 Hz stereo float frames (the 48 kHz
// ones converted), set against the floor of that work in the
// same run: a plain loop over libavformat, libavcodec and libswresample in
// this process (one thread, the same files, the same output format), with
// nothing of ours around it. Reports both times and their ratio (ours /
// the loop's), in elapsed time and in processor time of the thread; the
// files are made by the ffmpeg tool at the start.
#include <benchmark/benchmark.h>
#include <wx/string.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../BenchSupport.h"
#include "audio/codecs/CodecChain.h"
#include "effects/CpuFeatures.h"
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
    for (int rate : {44100, 48000}) {
      const std::string source = "aevalsrc=0.3*sin(2*PI*(220+20*sin(t))*t)+0.1*sin(2*PI*3000*t)|"
                                 "0.3*sin(2*PI*(330+30*sin(t))*t)+0.1*sin(2*PI*5000*t):s=" +
                                 std::to_string(rate) + ":d=300";
      const std::string stem = FFolder + "/five" + std::to_string(rate);
      if (hmtest::RunFfmpeg({"-f", "lavfi", "-i", source, "-c:a", "libmp3lame", "-b:a", "192k", stem + ".mp3"}))
        FMp3[rate == 48000] = stem + ".mp3";
      if (hmtest::RunFfmpeg({"-f", "lavfi", "-i", source, "-c:a", "flac", stem + ".flac"}))
        FFlac[rate == 48000] = stem + ".flac";
    }
  }
  ~Fixtures() {
    std::error_code ec;
    if (!FFolder.empty()) std::filesystem::remove_all(FFolder, ec);
  }
  const std::string& Mp3(int rate = 44100) const { return FMp3[rate == 48000]; }
  const std::string& Flac(int rate = 44100) const { return FFlac[rate == 48000]; }

 private:
  std::string FFolder, FMp3[2], FFlac[2];
};

const Fixtures& Files() {
  static const Fixtures files;
  return files;
}

using benchsupport::ThreadCpu;

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The floor: the file decoded and converted to 44,100 Hz interleaved stereo
// float by the libraries alone. The number of frames made, or -1 on a fault.
int64_t DecodeWithLibraries(const std::string& path, std::vector<float>& out) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return -1;
  int64_t frames = -1;
  const AVCodec* codec = nullptr;
  AVCodecContext* context = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const int stream = avformat_find_stream_info(format, nullptr) >= 0
                         ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0)
                         : -1;
  if (stream >= 0 && (context = avcodec_alloc_context3(codec)) != nullptr &&
      avcodec_parameters_to_context(context, format->streams[stream]->codecpar) >= 0) {
    context->thread_count = 1;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (avcodec_open2(context, codec, nullptr) >= 0 &&
        swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, 44100, &context->ch_layout,
                            context->sample_fmt, context->sample_rate, 0, nullptr) >= 0 &&
        // The chain's conversion settings, so a converted file costs both
        // sides the same filter.
        av_opt_set_int(resampler, "filter_size", 64, 0) >= 0 &&
        av_opt_set_int(resampler, "exact_rational", 1, 0) >= 0 && swr_init(resampler) >= 0) {
      frames = 0;
      auto convert = [&](const uint8_t** in, int count) {
        const int room = swr_get_out_samples(resampler, count);
        if (out.size() < static_cast<size_t>(room) * 2) out.resize(static_cast<size_t>(room) * 2);
        auto* target = reinterpret_cast<uint8_t*>(out.data());
        const int made = swr_convert(resampler, &target, room, in, count);
        if (made > 0) frames += made;
      };
      auto drain = [&] {
        while (avcodec_receive_frame(context, frame) >= 0)
          convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      };
      while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0) drain();
        av_packet_unref(packet);
      }
      avcodec_send_packet(context, nullptr);
      drain();
      convert(nullptr, 0);
    }
  }
  swr_free(&resampler);
  avcodec_free_context(&context);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avformat_close_input(&format);
  return frames;
}

void DecodeAgainstLibraries(benchmark::State& state, const std::string& path) {
  if (path.empty()) {
    state.SkipWithError("the ffmpeg tool could not make the test file");
    return;
  }
  // The vector paths the program takes, as its start-up chooses them.
  InitCpuFeatures();
  constexpr int kBlock = 44100;
  std::vector<float> block(kBlock * 2);
  std::vector<float> floorBlock;
  int64_t peerFrames = 0;
  double ours = 0.0;
  double theirs = 0.0;
  double oursCpu = 0.0;
  double theirsCpu = 0.0;
  int64_t frames = 0;
  for (auto _ : state) {
    double cpu = ThreadCpu();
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
    oursCpu += ThreadCpu() - cpu;
    benchmark::DoNotOptimize(block.data());
    cpu = ThreadCpu();
    start = std::chrono::steady_clock::now();
    const int64_t floorFrames = DecodeWithLibraries(path, floorBlock);
    theirs += Seconds(start);
    theirsCpu += ThreadCpu() - cpu;
    if (floorFrames < 0) {
      state.SkipWithError("the libraries cannot decode the file");
      return;
    }
    benchmark::DoNotOptimize(floorBlock.data());
    peerFrames = floorFrames;
    ours += mine;
    state.SetIterationTime(mine);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_s"] = ours / n;
  state.counters["floor_s"] = theirs / n;
  state.counters["x_floor"] = theirs > 0.0 ? ours / theirs : 0.0;
  // Processor time of this thread: the steadier ratio on a busy machine.
  state.counters["x_floor_cpu"] = theirsCpu > 0.0 ? oursCpu / theirsCpu : 0.0;
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["floor_frames"] = static_cast<double>(peerFrames);
}

void BM_DecodeMp3FiveMinutes(benchmark::State& state) { DecodeAgainstLibraries(state, Files().Mp3()); }
BENCHMARK(BM_DecodeMp3FiveMinutes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_DecodeFlacFiveMinutes(benchmark::State& state) { DecodeAgainstLibraries(state, Files().Flac()); }
BENCHMARK(BM_DecodeFlacFiveMinutes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_DecodeMp3At48kHzFiveMinutes(benchmark::State& state) { DecodeAgainstLibraries(state, Files().Mp3(48000)); }
BENCHMARK(BM_DecodeMp3At48kHzFiveMinutes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_DecodeFlacAt48kHzFiveMinutes(benchmark::State& state) { DecodeAgainstLibraries(state, Files().Flac(48000)); }
BENCHMARK(BM_DecodeFlacAt48kHzFiveMinutes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
