// Picture side of the video decoder, each figure set against a peer measured
// in the same run:
// - a backward seek to minute 5 of a CD+G file (re-open, then catching up
//   over every packet before it), against showing the same five minutes
//   picture by picture;
// - decoding a 720p H.264 video to BGRA pictures on one core, against plain
//   libavcodec decoding the same file on one thread without any conversion.
// The files are made at the start (the CD+G graphics by the tests' writer,
// sound and video by the ffmpeg tool) and removed at the end.
#include <benchmark/benchmark.h>
#include <wx/string.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "audio/codecs/DecoderVideo.h"
#include "support/CdgWriter.h"
#include "support/FfmpegTool.h"

namespace {

class VideoFixtures {
 public:
  VideoFixtures() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/hmbench-XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    FFolder = pattern;
    const std::string cdg = FFolder + "/six.cdg";
    if (hmtest::WriteCdg(cdg, 360.0) &&
        hmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=330:d=360", "-c:a", "libmp3lame", "-b:a", "64k",
                           FFolder + "/six.mp3"}))
      FCdg = cdg;
    const std::string clip = FFolder + "/clip720.mp4";
    if (hmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=10", "-f", "lavfi", "-i",
                           "sine=d=10", "-c:v", "libx264", "-preset", "veryfast", "-b:v", "3M", "-pix_fmt", "yuv420p",
                           "-c:a", "aac", clip}))
      FClip = clip;
  }
  ~VideoFixtures() {
    std::error_code ec;
    if (!FFolder.empty()) std::filesystem::remove_all(FFolder, ec);
  }
  std::string FFolder, FCdg, FClip;
};

const VideoFixtures& VideoFiles() {
  static const VideoFixtures files;
  return files;
}

double VideoSeconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

struct AlignedPixels {
  explicit AlignedPixels(std::size_t bytes)
      : data(static_cast<unsigned char*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64)), &std::free) {}
  std::unique_ptr<unsigned char, decltype(&std::free)> data;
};

void BM_CdgBackwardSeekToMinute5(benchmark::State& state) {
  if (VideoFiles().FCdg.empty()) {
    state.SkipWithError("the test files could not be made");
    return;
  }
  CDecoderVideo video(-1);
  TQVAudioFormat format{};
  if (!video.Open(wxString::FromUTF8(VideoFiles().FCdg.c_str()), &format, 0)) {
    state.SkipWithError("the decoder cannot open the file");
    return;
  }
  AlignedPixels pixels(static_cast<std::size_t>(video.GetWidth()) * video.GetHeight() * 4);
  double time = 0.0;
  const int rate = format.FSampleRate;
  double seek = 0.0;
  double play = 0.0;
  for (auto _ : state) {
    video.seekTo(pixels.data.get(), &time, 330 * rate);  // somewhere after minute 5 first
    auto start = std::chrono::steady_clock::now();
    if (!video.seekTo(pixels.data.get(), &time, 300 * rate)) {
      state.SkipWithError("no picture at minute 5");
      return;
    }
    const double mine = VideoSeconds(start);
    seek += mine;
    state.SetIterationTime(mine);
    // The peer: the same five minutes shown picture by picture from the start.
    video.seekTo(pixels.data.get(), &time, 0);
    start = std::chrono::steady_clock::now();
    while (time < 300.0 && video.seekTo(pixels.data.get(), &time, -1)) {
    }
    play += VideoSeconds(start);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["seek_s"] = seek / n;
  state.counters["picture_by_picture_s"] = play / n;
  state.counters["ratio"] = play > 0.0 ? seek / play : 0.0;
}
BENCHMARK(BM_CdgBackwardSeekToMinute5)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Plain libavcodec: every picture of the file's video stream decoded on one
// thread, nothing converted. Returns the pictures, 0 on failure.
int DecodeWithLibavcodec(const std::string& path) {
  AVFormatContext* demuxer = nullptr;
  if (avformat_open_input(&demuxer, path.c_str(), nullptr, nullptr) < 0) return 0;
  int pictures = 0;
  const int index = avformat_find_stream_info(demuxer, nullptr) >= 0
                        ? av_find_best_stream(demuxer, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                        : -1;
  const AVCodec* codec = index >= 0 ? avcodec_find_decoder(demuxer->streams[index]->codecpar->codec_id) : nullptr;
  AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  if (context && avcodec_parameters_to_context(context, demuxer->streams[index]->codecpar) >= 0 &&
      (context->thread_count = 1, avcodec_open2(context, codec, nullptr) >= 0)) {
    while (av_read_frame(demuxer, packet) >= 0) {
      if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0)
        while (avcodec_receive_frame(context, frame) == 0) ++pictures;
      av_packet_unref(packet);
    }
    avcodec_send_packet(context, nullptr);
    while (avcodec_receive_frame(context, frame) == 0) ++pictures;
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  avformat_close_input(&demuxer);
  return pictures;
}

void BM_VideoDecode720p(benchmark::State& state) {
  if (VideoFiles().FClip.empty()) {
    state.SkipWithError("the test files could not be made");
    return;
  }
  const wxString path = wxString::FromUTF8(VideoFiles().FClip.c_str());
  double ours = 0.0;
  double theirs = 0.0;
  int pictures = 0;
  int peerPictures = 0;
  for (auto _ : state) {
    CDecoderVideo video(-1);
    TQVAudioFormat format{};
    if (!video.Open(path, &format, 0)) {
      state.SkipWithError("the decoder cannot open the file");
      return;
    }
    AlignedPixels pixels(static_cast<std::size_t>(video.GetWidth()) * video.GetHeight() * 4);
    double time = 0.0;
    pictures = 0;
    auto start = std::chrono::steady_clock::now();
    while (video.seekTo(pixels.data.get(), &time, -1)) ++pictures;
    const double mine = VideoSeconds(start);
    ours += mine;
    state.SetIterationTime(mine);
    start = std::chrono::steady_clock::now();
    peerPictures = DecodeWithLibavcodec(VideoFiles().FClip);
    theirs += VideoSeconds(start);
  }
  state.counters["pictures"] = pictures;
  state.counters["fps_per_core"] = ours > 0.0 ? pictures * static_cast<double>(state.iterations()) / ours : 0.0;
  state.counters["libavcodec_fps"] =
      theirs > 0.0 ? peerPictures * static_cast<double>(state.iterations()) / theirs : 0.0;
  state.counters["ratio"] = theirs > 0.0 ? ours / theirs : 0.0;
}
BENCHMARK(BM_VideoDecode720p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
