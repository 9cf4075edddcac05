#include "audio/codecs/StreamResampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

// Taps per phase of the filter: the library's default (32) stays within
// about 92 dB of an ideal conversion; 64 gains another 10 dB at a small
// cost.
constexpr int kFilterSize = 64;

}  // namespace

StreamResampler::~StreamResampler() { Close(); }

int StreamResampler::Open(int fromRate, int toRate, int channels) {
  Close();
  if (fromRate <= 0 || toRate <= 0 || channels <= 0) return 0;
  AVChannelLayout layout{};
  // Every channel is converted alike: their meaning does not matter here.
  av_channel_layout_default(&layout, channels);
  int ok = swr_alloc_set_opts2(&FContext, &layout, AV_SAMPLE_FMT_FLT, toRate, &layout, AV_SAMPLE_FMT_FLT, fromRate,
                               0, nullptr) >= 0;
  av_channel_layout_uninit(&layout);
  ok = ok && av_opt_set_int(FContext, "filter_size", kFilterSize, 0) >= 0 &&
       av_opt_set_int(FContext, "exact_rational", 1, 0) >= 0 && swr_init(FContext) >= 0;
  if (!ok) {
    Close();
    return 0;
  }
  FFromRate = fromRate;
  return 1;
}

void StreamResampler::Close() {
  swr_free(&FContext);
  FFromRate = 0;
}

void StreamResampler::Restart() {
  if (FContext) swr_init(FContext);  // drops the history and what is held
}

int StreamResampler::Convert(const float* in, int frames, float* out, int room) {
  if (!FContext || room < 0 || frames < 0 || (frames > 0 && !in)) return -1;
  const auto* source = reinterpret_cast<const uint8_t*>(in);
  auto* target = reinterpret_cast<uint8_t*>(out);
  // A null input would end the stream (flush); feed an empty one instead.
  static const float kNothing = 0.0f;
  if (frames == 0) source = reinterpret_cast<const uint8_t*>(&kNothing);
  const int got = swr_convert(FContext, &target, room, &source, frames);
  return got < 0 ? -1 : got;
}

int64_t StreamResampler::HeldFrames() const { return FContext ? swr_get_delay(FContext, FFromRate) : 0; }
