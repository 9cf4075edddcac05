// Decoding speed of the codec chain: five-minute MP3 and FLAC files decoded
// to 44,100 Hz stereo float frames. The 44.1 kHz files are set against the
// ffmpeg tool decoding the same file to 32-bit float in the same run; the
// 48 kHz ones, which the chain converts, against the same decoding and
// conversion done in this process with libavcodec and libswresample (the
// chain's filter settings), so that start-up of a tool does not count.
// Reports both times and their ratio (ours / the peer's); the files are made
// by the ffmpeg tool at the start.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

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

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The whole file through the chain in blocks of a second; the frames read.
int64_t DecodeWithChain(const std::string& path, std::vector<float>& block) {
  CQVCodecChain chain(kCodecOwnerAnalyzer);
  TQVAudioFormat request{44100, 2, 32, 32, 0, 0};
  const int size = static_cast<int>(block.size() / 2);
  if (!chain.Open(wxString::FromUTF8(path.c_str()), &request, 0, size)) return -1;
  int64_t frames = 0;
  for (int at = 0; at < request.FLengthFrames; at += size) frames += chain.Read(block.data(), size, at);
  chain.Close();
  return frames;
}

// The peer: the file's audio stream decoded with libavcodec and converted to
// 44,100 Hz stereo float with libswresample, with the chain's filter settings.
int64_t DecodeWithLibraries(const std::string& path, std::vector<float>& block) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return -1;
  int64_t frames = -1;
  AVCodecContext* codec = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const int stream = avformat_find_stream_info(format, nullptr) >= 0
                         ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)
                         : -1;
  const AVCodec* decoder = stream >= 0 ? avcodec_find_decoder(format->streams[stream]->codecpar->codec_id) : nullptr;
  if (decoder && (codec = avcodec_alloc_context3(decoder)) &&
      avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0 &&
      avcodec_open2(codec, decoder, nullptr) >= 0) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, 44100, &codec->ch_layout, codec->sample_fmt,
                            codec->sample_rate, 0, nullptr) >= 0 &&
        av_opt_set_int(swr, "filter_size", 64, 0) >= 0 && av_opt_set_int(swr, "exact_rational", 1, 0) >= 0 &&
        swr_init(swr) >= 0) {
      frames = 0;
      const int room = static_cast<int>(block.size() / 2);
      auto* out = reinterpret_cast<uint8_t*>(block.data());
      bool ended = false;
      while (!ended) {
        if (av_read_frame(format, packet) < 0) {
          ended = true;
          avcodec_send_packet(codec, nullptr);
        } else {
          if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
          av_packet_unref(packet);
        }
        while (avcodec_receive_frame(codec, frame) == 0) {
          const int got = swr_convert(swr, &out, room, const_cast<const uint8_t**>(frame->extended_data),
                                      frame->nb_samples);
          if (got > 0) frames += got;
        }
      }
    }
  }
  swr_free(&swr);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return frames;
}

// The ffmpeg tool decoding the file to 44,100 Hz stereo float.
bool DecodeWithTool(const std::string& path, std::vector<float>&) {
  return hmtest::RunFfmpeg({"-i", path, "-f", "f32le", "-ar", "44100", "-ac", "2", "/dev/null"});
}

bool DecodeWithLibrariesPeer(const std::string& path, std::vector<float>& block) {
  return DecodeWithLibraries(path, block) >= 0;
}

// The chain and the peer decode the same file in turn, each iteration.
void DecodeAgainst(benchmark::State& state, const std::string& path, const char* peerName,
                   bool (*peer)(const std::string&, std::vector<float>&)) {
  if (path.empty()) {
    state.SkipWithError("the ffmpeg tool could not make the test file");
    return;
  }
  std::vector<float> block(44100 * 2);
  double ours = 0.0;
  double theirs = 0.0;
  int64_t frames = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    frames = DecodeWithChain(path, block);
    if (frames < 0) {
      state.SkipWithError("the chain cannot open the file");
      return;
    }
    const double mine = Seconds(start);
    benchmark::DoNotOptimize(block.data());
    start = std::chrono::steady_clock::now();
    if (!peer(path, block)) {
      state.SkipWithError("the peer failed");
      return;
    }
    theirs += Seconds(start);
    benchmark::DoNotOptimize(block.data());
    ours += mine;
    state.SetIterationTime(mine);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_s"] = ours / n;
  state.counters[std::string(peerName) + "_s"] = theirs / n;
  state.counters["ratio"] = theirs > 0.0 ? ours / theirs : 0.0;
  state.counters["frames"] = static_cast<double>(frames);
}

void BM_DecodeMp3FiveMinutes(benchmark::State& state) {
  DecodeAgainst(state, Files().Mp3(), "ffmpeg", DecodeWithTool);
}
BENCHMARK(BM_DecodeMp3FiveMinutes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_DecodeFlacFiveMinutes(benchmark::State& state) {
  DecodeAgainst(state, Files().Flac(), "ffmpeg", DecodeWithTool);
}
BENCHMARK(BM_DecodeFlacFiveMinutes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_DecodeMp3At48kHzFiveMinutes(benchmark::State& state) {
  DecodeAgainst(state, Files().Mp3(48000), "libraries", DecodeWithLibrariesPeer);
}
BENCHMARK(BM_DecodeMp3At48kHzFiveMinutes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_DecodeFlacAt48kHzFiveMinutes(benchmark::State& state) {
  DecodeAgainst(state, Files().Flac(48000), "libraries", DecodeWithLibrariesPeer);
}
BENCHMARK(BM_DecodeFlacAt48kHzFiveMinutes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
