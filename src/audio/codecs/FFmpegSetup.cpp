/*
 * Counts the users of FFmpeg in the process, turns paths into URLs, and opens demuxers and
 * decoders. A demuxer must be open before FFmpegOpenStreamDecoder can pick a stream from it.
 */
#include "audio/codecs/FFmpegSetup.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <wx/string.h>

#include <atomic>

namespace {

std::atomic<int> g_useCount{0};

}  // namespace

void FFmpegInit() {
  if (g_useCount.fetch_add(1) == 0) av_log_set_level(AV_LOG_QUIET);
}

void FFmpegRelease() {
  // The count never drops below zero: at -1 the next FFmpegInit would not see 0 and would leave
  // the log level alone.
  int count = g_useCount.load();
  while (count > 0 && !g_useCount.compare_exchange_weak(count, count - 1)) {
  }
}

std::string FFmpegInputUrl(const wxString& path) {
  const wxScopedCharBuffer utf8 = path.utf8_str();
  std::string url(utf8.data(), utf8.length());
  if (url.rfind("lh:", 0) != 0) url = "file:" + url;
  return url;
}

int FFmpegOpenInput(const std::string& url, AVFormatContext** demuxer) {
  *demuxer = nullptr;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int opened = avformat_open_input(demuxer, url.c_str(), nullptr, &options);
  // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
  // failure alike.
  av_dict_free(&options);
  if (opened < 0) {
    *demuxer = nullptr;
    return 0;
  }
  return 1;
}

int FFmpegOpenStreamDecoder(AVFormatContext* demuxer, int streamIndex, AVCodecContext** codec) {
  for (unsigned i = 0; i < demuxer->nb_streams; ++i)
    if (static_cast<int>(i) != streamIndex) demuxer->streams[i]->discard = AVDISCARD_ALL;
  // streamIndex must lie in 0 .. nb_streams - 1.
  const AVStream* stream = demuxer->streams[streamIndex];
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  *codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
  if (!*codec) return 0;
  // Lets the decoder place in time what it trims or reorders.
  (*codec)->pkt_timebase = stream->time_base;
  if (avcodec_parameters_to_context(*codec, stream->codecpar) < 0 || avcodec_open2(*codec, decoder, nullptr) < 0) {
    avcodec_free_context(codec);
    return 0;
  }
  return 1;
}
