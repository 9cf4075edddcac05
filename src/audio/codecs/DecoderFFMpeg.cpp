#include "audio/codecs/DecoderFFMpeg.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

#include <wx/string.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "audio/codecs/FFmpegSetup.h"
#include "audio/codecs/Mp3InfoTag.h"
#include "common/DebugLog.h"
#include "common/QVFileSystem.h"

namespace {

const char* const kSuffixes[] = {"mp3", "mp4", "m4a", "m3e", "aac", "ogg", "wav", "aif",
                                 "aiff", "au", "fla", "flac", "wma", "avi", "asf", "flv",
                                 "mkv", "mpg", "mpe", "mpeg", "mov", "m4v", "vob", "wmv"};

bool HasAudioSuffix(const wxString& path) {
  for (const char* suffix : kSuffixes)
    if (QVFileSystem::WxEndsWithNoCase(path, suffix)) return true;
  return false;
}

// A layout whose channel order is known; an unspecified one becomes the
// default layout of its channel count.
void KnownLayout(const AVChannelLayout& from, AVChannelLayout* to) {
  if (from.order == AV_CHANNEL_ORDER_UNSPEC || !av_channel_layout_check(&from) ||
      av_channel_layout_copy(to, &from) < 0)
    av_channel_layout_default(to, from.nb_channels);
}

// Decoders warm up over this much sound before the position a seek aims at,
// so that the samples there match those of a read from the start.
// The MP3 decoder's own delay, which it trims besides the encoder's.
constexpr int kMp3DecoderDelay = 529;

int64_t PrerollFrames(int rate) { return std::max(rate / 5, 1); }

// The encoder's tag at the start of an MP3, after any ID3v2 tags (which may
// be large: cover pictures). 0 when there is none.
int ReadMp3InfoTag(const std::string& url, Mp3InfoTag* tag) {
  AVIOContext* io = nullptr;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int opened = avio_open2(&io, url.c_str(), AVIO_FLAG_READ, nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) return 0;
  unsigned char head[8192];
  int64_t at = 0;
  int found = 0;
  for (int tags = 0; tags < 16; ++tags) {
    if (avio_seek(io, at, SEEK_SET) < 0) break;
    const int got = avio_read(io, head, sizeof head);
    if (got < 10) break;
    const int64_t skip = Id3v2TagBytes(head, static_cast<std::size_t>(got));
    if (skip == 0) {
      found = ParseMp3InfoTag(head, static_cast<std::size_t>(got), tag);
      break;
    }
    at += skip;
  }
  avio_closep(&io);
  return found;
}

}  // namespace

CDecoderFFMpeg::CDecoderFFMpeg(int ownerId) : CBaseCodec(ownerId) { FFmpegInit(); }

CDecoderFFMpeg::~CDecoderFFMpeg() {
  Close();
  FFmpegRelease();
}

int CDecoderFFMpeg::OpenStream() {
  if (!FFmpegOpenInput(FUrl, &FDemuxer)) return 0;
  FDemuxer->flags |= AVFMT_FLAG_GENPTS;
  if (avformat_find_stream_info(FDemuxer, nullptr) < 0) return 0;
  for (unsigned i = 0; i < FDemuxer->nb_streams && FStreamIndex < 0; ++i)
    if (FDemuxer->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) FStreamIndex = static_cast<int>(i);
  if (FStreamIndex < 0) return 0;
  // Pictures and other streams are not even read.
  if (!FFmpegOpenStreamDecoder(FDemuxer, FStreamIndex, &FCodec) || !(FPacket = av_packet_alloc()) ||
      !(FFrame = av_frame_alloc()))
    return 0;
  const AVStream* stream = FDemuxer->streams[FStreamIndex];
  FStartTime = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  FStartSeconds = static_cast<double>(FStartTime) * av_q2d(stream->time_base);
  return 1;
}

void CDecoderFFMpeg::CloseStream() {
  swr_free(&FConverter);
  av_frame_free(&FFrame);
  av_packet_free(&FPacket);
  avcodec_free_context(&FCodec);
  avformat_close_input(&FDemuxer);
  FPendingOffset = FPendingBytes = 0;
  FConverterFormat = -1;
  FConverterRate = FConverterChannels = 0;
  FConverterMask = 0;
  FStreamIndex = -1;
  FInputEnded = 0;
}

int CDecoderFFMpeg::Open(const wxString& path, TQVAudioFormat* format, int write) {
  (void)write;  // this class only reads
  if (FOpen || !format || !HasAudioSuffix(path)) return 0;
  FUrl = FFmpegInputUrl(path);
  if (!OpenStream()) {
    CloseStream();
    return 0;
  }
  const AVStream* stream = FDemuxer->streams[FStreamIndex];
  const int rate = stream->codecpar->sample_rate;
  const int channels = stream->codecpar->ch_layout.nb_channels;
  if (rate <= 0 || channels <= 0) {
    CloseStream();
    return 0;
  }
  // The container's duration, else the stream's own, else unknown (0).
  double seconds = 0.0;
  if (FDemuxer->duration != AV_NOPTS_VALUE && FDemuxer->duration > 0)
    seconds = static_cast<double>(FDemuxer->duration) / AV_TIME_BASE;
  else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  double length = std::rint(seconds * rate);
  // The container's length of an MP3 counts the encoder's delay and padding.
  // Where the decoder trims them (its first sample lies past the delay), the
  // tag gives the exact length of the sound.
  Mp3InfoTag tag;
  if (stream->codecpar->codec_id == AV_CODEC_ID_MP3 && ReadMp3InfoTag(FUrl, &tag) && tag.sampleRate == rate &&
      tag.SoundFrames() >= 0 &&
      av_rescale_q(FStartTime, stream->time_base, AVRational{1, rate}) == tag.delay + kMp3DecoderDelay)
    length = static_cast<double>(tag.SoundFrames());
  length = std::min(length, static_cast<double>(kCodecMaxFrames));
  FFormat = TQVAudioFormat{rate, channels, 16, 16, 0, static_cast<int64_t>(length)};
  FBytesPerFrame = channels * 2;
  FPosition = 0;
  FOpen = 1;
  *format = FFormat;
  return 1;
}

void CDecoderFFMpeg::Close() {
  CloseStream();
  std::vector<unsigned char>().swap(FPending);
  FUrl.clear();
  FPosition = 0;
  FOpen = 0;
}

float CDecoderFFMpeg::GetSeconds() {
  return FOpen ? static_cast<float>(static_cast<double>(FFormat.FLengthFrames) / FFormat.FSampleRate) : 0.0f;
}

int CDecoderFFMpeg::ConvertFrame(unsigned char* target, int64_t room, int64_t* written) {
  const AVFrame* frame = FFrame;
  const int count = frame->nb_samples;
  if (count <= 0 || frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0) return 0;
  // Whatever the frame holds is converted into the stream's announced rate and
  // channel count, so a stream that changes on the way cannot overrun a read.
  const uint64_t mask = frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame->ch_layout.u.mask : 0;
  if (!FConverter || frame->format != FConverterFormat || frame->sample_rate != FConverterRate ||
      frame->ch_layout.nb_channels != FConverterChannels || mask != FConverterMask) {
    AVChannelLayout in{};
    AVChannelLayout out{};
    KnownLayout(frame->ch_layout, &in);
    const AVChannelLayout& announced = FDemuxer->streams[FStreamIndex]->codecpar->ch_layout;
    if (announced.nb_channels == FFormat.FChannels) KnownLayout(announced, &out);
    else av_channel_layout_default(&out, FFormat.FChannels);
    const int made = swr_alloc_set_opts2(&FConverter, &out, AV_SAMPLE_FMT_S16, FFormat.FSampleRate, &in,
                                         static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (made < 0 || swr_init(FConverter) < 0) {
      swr_free(&FConverter);
      return 0;
    }
    FConverterFormat = frame->format;
    FConverterRate = frame->sample_rate;
    FConverterChannels = frame->ch_layout.nb_channels;
    FConverterMask = mask;
  }
  const int most = swr_get_out_samples(FConverter, count);
  if (most <= 0) return 0;
  const std::size_t bytes = static_cast<std::size_t>(most) * FBytesPerFrame;
  // Straight into the reader's buffer when all of it fits: one copy less.
  const bool direct = target && written && static_cast<int64_t>(bytes) <= room;
  if (!direct && FPending.size() < bytes) FPending.resize(bytes);
  uint8_t* out = direct ? target : FPending.data();
  const int got = swr_convert(FConverter, &out, most, const_cast<const uint8_t**>(frame->extended_data), count);
  if (got <= 0) return 0;
  if (direct) {
    *written = static_cast<int64_t>(got) * FBytesPerFrame;
    return 1;
  }
  FPendingOffset = 0;
  FPendingBytes = static_cast<std::size_t>(got) * FBytesPerFrame;
  return 1;
}

int CDecoderFFMpeg::DecodeFrame(unsigned char* target, int64_t room, int64_t* written) {
  if (!FDemuxer || !FCodec) return 0;
  for (;;) {
    const int received = avcodec_receive_frame(FCodec, FFrame);
    if (received == 0) {
      if (ConvertFrame(target, room, written)) return 1;
      continue;  // an empty or unusable frame
    }
    if (received != AVERROR(EAGAIN) || FInputEnded) return 0;
    if (av_read_frame(FDemuxer, FPacket) < 0) {
      FInputEnded = 1;
      avcodec_send_packet(FCodec, nullptr);  // drain what the decoder holds
      continue;
    }
    // A damaged packet is dropped; decoding goes on with the next one.
    if (FPacket->stream_index == FStreamIndex) avcodec_send_packet(FCodec, FPacket);
    av_packet_unref(FPacket);
  }
}

int64_t CDecoderFFMpeg::TakeSamples(unsigned char* out, int64_t bytes) {
  int64_t done = 0;
  while (done < bytes) {
    if (FPendingBytes == 0) {
      int64_t written = 0;
      if (!DecodeFrame(out ? out + done : nullptr, bytes - done, &written)) break;
      done += written;
      continue;
    }
    const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(FPendingBytes), bytes - done));
    if (out) std::memcpy(out + done, FPending.data() + FPendingOffset, n);
    FPendingOffset += n;
    FPendingBytes -= n;
    done += static_cast<int64_t>(n);
  }
  return done;
}

int64_t CDecoderFFMpeg::SkipSamples(int64_t frames) {
  if (!FOpen || frames < 1) return 0;
  return TakeSamples(nullptr, frames * FBytesPerFrame) / FBytesPerFrame;
}

void CDecoderFFMpeg::ResetDecoding() {
  if (FCodec) avcodec_flush_buffers(FCodec);
  if (FConverter) swr_init(FConverter);  // drops what a resampler still holds
  FPendingOffset = FPendingBytes = 0;
  FInputEnded = 0;
}

void CDecoderFFMpeg::RestartFromTheBeginning() {
  // Opening again gives exactly the state a read from the start begins with;
  // a seek to the start does not everywhere (priming packets before time 0).
  CloseStream();
  if (!OpenStream()) {
    DebugLog("warning: CDecoderFFMpeg -- cannot reopen '%s'", FUrl.c_str());
    CloseStream();
  }
}

int CDecoderFFMpeg::SeekNear(int64_t position, int64_t preroll) {
  if (!FDemuxer) return 0;
  const AVStream* stream = FDemuxer->streams[FStreamIndex];
  const AVRational frameTime{1, FFormat.FSampleRate};
  ResetDecoding();
  const int64_t target = FStartTime + av_rescale_q(position - preroll, frameTime, stream->time_base);
  if (av_seek_frame(FDemuxer, FStreamIndex, target, AVSEEK_FLAG_BACKWARD) < 0) return 0;
  ResetDecoding();
  if (!DecodeFrame()) return 0;
  const int64_t pts = FFrame->pts != AV_NOPTS_VALUE ? FFrame->pts : FFrame->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) return 0;
  // Sample 0 is the stream's start time, as in a read from the start.
  const int64_t at = av_rescale_q_rnd(pts - FStartTime, stream->time_base, frameTime,
                                      static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
  // A frame after the point asked for carries a time stamp the demuxer could
  // only guess (Ogg pages land so), and leaves the decoder no time to warm up.
  if (at < 0 || at > position - preroll) return 0;
  TakeSamples(nullptr, (position - at) * FBytesPerFrame);
  return 1;
}

void CDecoderFFMpeg::Seek(int64_t position) {
  const int64_t preroll = PrerollFrames(FFormat.FSampleRate);
  for (int attempt = 0; attempt < 3 && position >= (preroll << (2 * attempt)); ++attempt)
    if (SeekNear(position, preroll << (2 * attempt))) return;
  // Near the start, or where the file gives no usable time stamps: decode
  // from the beginning, which is always exact.
  RestartFromTheBeginning();
  SkipSamples(position);
}

int CDecoderFFMpeg::Read(void* buffer, int frames, int64_t position) {
  if (!FOpen || !buffer || frames <= 0 || position < -1 || position > kCodecMaxFrames) return 0;
  if (position != -1 && position != FPosition) {
    Seek(position);
    FPosition = position;
  }
  const int64_t wanted = static_cast<int64_t>(frames) * FBytesPerFrame;
  auto* out = static_cast<unsigned char*>(buffer);
  const int64_t got = TakeSamples(out, wanted);
  if (got < wanted) std::memset(out + got, 0, static_cast<std::size_t>(wanted - got));
  FPosition += frames;
  return frames;
}
