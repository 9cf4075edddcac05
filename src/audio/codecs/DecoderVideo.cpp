/*
 * Implements a two-sided decoder: sound calls go straight to FSound, while pictures run through a
 * demuxer, codec and scaler held here. Open starts the sound first, because it fills the format
 * record and supplies the start time that picture times are measured from. Each seekTo call then
 * optionally runs Reposition, lets NextPicture feed packets until a picture comes out, and has
 * ConvertPicture scale it into the caller's buffer. Reposition and NextPicture share the decoder's
 * state: the target packet sent by the first is received by the second. FPictureOpen tells the
 * picture methods whether the demuxer and codec exist, and can drop to 0 before Close when a
 * reopening fails.
 */
#include "audio/codecs/DecoderVideo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <wx/string.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/codecs/FFmpegSetup.h"
#include "common/DebugLog.h"
#include "common/QVFileSystem.h"

namespace {

std::atomic<CDecoderVideo*> g_videoDecoders[kVideoDecoderSlots] = {};

// The cast turns a negative index into a huge unsigned value, so one comparison rejects both -1
// and 128.
bool IsSlot(int index) { return static_cast<unsigned>(index) < static_cast<unsigned>(kVideoDecoderSlots); }

const char* const kVideoSuffixes[] = {"avi", "asf", "flv", "mkv", "mpg", "mpe", "mpeg",
                                 "mov", "m4v", "mp4", "wmv", "vob", "cdg"};

bool HasVideoSuffix(const wxString& path) {
  for (const char* suffix : kVideoSuffixes)
    if (QVFileSystem::WxEndsWithNoCase(path, suffix)) return true;
  return false;
}

// The sound of a CD+G file is the MP3 of the same name: its suffix written in
// the graphics suffix's case first, then in the other.
wxString SoundOfGraphics(const wxString& path) {
  // Only the three suffix letters are cut and the dot stays: "Song.CDG" gives the stem "Song.",
  // then "Song.MP3" and "Song.mp3".
  const wxString stem = path.Left(path.length() - 3);
  const bool upper = path.Right(3) == "CDG";
  const wxString first = stem + (upper ? "MP3" : "mp3");
  const wxString second = stem + (upper ? "mp3" : "MP3");
  // The second name is chosen only when it exists and the first does not. With neither present the
  // first is returned, and opening it is left to fail in FSound.
  return QVFileSystem::FileExists(first.utf8_str()) || !QVFileSystem::FileExists(second.utf8_str()) ? first : second;
}

}  // namespace

// Registration happens before any file is open, so a decoder found in the table may have no
// picture stream yet; the picture methods check for that themselves.
CDecoderVideo::CDecoderVideo(int ownerId) : CBaseCodec(ownerId), FSound(ownerId) {
  if (IsSlot(ownerId)) g_videoDecoders[ownerId] = this;
}

CDecoderVideo::~CDecoderVideo() {
  Close();
  const int id = GetOwnerId();
  if (IsSlot(id)) {
    CDecoderVideo* self = this;
    // Clears the entry only if it still holds this object: a newer decoder built with the same id
    // keeps its place. A failed exchange overwrites its first argument, hence the local copy of
    // the pointer.
    g_videoDecoders[id].compare_exchange_strong(self, nullptr);
  }
}

int CDecoderVideo::Open(const wxString& path, TQVAudioFormat* format, int write) {
  (void)write;  // this class only reads
  if (FOpen) {
    DebugLog("warning: CDecoderVideo::Open - already opened (1)");
    return 0;
  }
  if (!format || !HasVideoSuffix(path)) return 0;
  const bool cdg = QVFileSystem::WxEndsWithNoCase(path, "cdg") != 0;
  if (!FSound.Open(cdg ? SoundOfGraphics(path) : path, format, 0)) {
    DebugLog("error - OpenAudioStream");
    return 0;
  }
  {
    const std::lock_guard<std::mutex> hold(FPictureLock);
    FVideoUrl = FFmpegInputUrl(path);
    FCdg = cdg ? 1 : 0;
    FFirstPictureSeen = 0;
    FStartTime = 0.0;
    // Must follow FSound.Open, since GetStartSeconds gives 0 while the sound is closed.
    FAudioStartTime = FSound.GetStartSeconds();
    if (!OpenVideoStream()) {
      // OpenVideoStream returns at the first failing step and leaves what it had allocated, so the
      // release is done here. The sound is closed too, which leaves the object ready for another
      // Open.
      CloseVideoStream();
      FCdg = 0;
      FSound.Close();
      DebugLog("error - OpenVideoStream");
      return 0;
    }
    // Buffers are sized from these values, which stay fixed until Close. Should a later picture
    // differ in size, ConvertPicture scales it to this one.
    FPictureWidth = FVideoCodec->width;
    FPictureHeight = FVideoCodec->height;
    FPacketTimeStamp = AV_NOPTS_VALUE;
    FPictureOpen = 1;
  }
  FAudioRate = format->FSampleRate;
  FOpen = 1;
  // Adding the bit keeps an earlier one: a Close followed by an Open before the video side looks
  // shows 0x180.
  FStateBits.fetch_or(kStateOpened);
  return 1;
}

int CDecoderVideo::OpenVideoStream() {
  FVideoIndex = -1;
  // -1.0 means no picture has been delivered since this opening and INT64_MIN that no packet time
  // was noted; either one keeps Reposition from going onward without a seek.
  FLastPictureTime = -1.0;
  FFurthestRead = INT64_MIN;
  if (!FFmpegOpenInput(FVideoUrl, &FVideoDemuxer)) return 0;
  if (avformat_find_stream_info(FVideoDemuxer, nullptr) < 0) {
    DebugLog("error - couldn't find stream information [video]");
    return 0;
  }
  // A cover picture attached to a sound file is no video.
  for (unsigned i = 0; i < FVideoDemuxer->nb_streams && FVideoIndex < 0; ++i) {
    const AVStream* stream = FVideoDemuxer->streams[i];
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
      FVideoIndex = static_cast<int>(i);
  }
  if (FVideoIndex < 0) {
    DebugLog("error - couldn't find a video stream [v]");
    return 0;
  }
  // The sound is read by the other demuxer; here it is not even read. The
  // decoder's bug work-arounds and error concealment stay at their automatic
  // defaults.
  if (!FFmpegOpenStreamDecoder(FVideoDemuxer, FVideoIndex, &FVideoCodec)) return 0;
  if (!(FFrame = av_frame_alloc())) {
    DebugLog("error - couldn't allocate frame (1)");
    return 0;
  }
  if (!(FPacket = av_packet_alloc())) {
    DebugLog("error - couldn't allocate frame (2)");
    return 0;
  }
  return FVideoCodec->width > 0 && FVideoCodec->height > 0 ? 1 : 0;
}

// The FFmpeg release calls accept null and reset the pointers, so this works on a half-opened
// stream and can be repeated. The scaler is kept, because a reopened stream can go on using it.
void CDecoderVideo::CloseVideoStream() {
  av_frame_free(&FFrame);
  av_packet_free(&FPacket);
  avcodec_free_context(&FVideoCodec);
  avformat_close_input(&FVideoDemuxer);
  FVideoIndex = -1;
}

int CDecoderVideo::ReopenVideoStream() {
  CloseVideoStream();
  if (OpenVideoStream()) return 1;
  CloseVideoStream();
  FPictureOpen = 0;  // no more pictures from this file
  return 0;
}

void CDecoderVideo::Close() {
  if (!FOpen) return;
  FOpen = 0;
  FSound.Close();
  {
    const std::lock_guard<std::mutex> hold(FPictureLock);
    // After CD+G graphics the output returns to the stream's size and BGRA; after other videos the
    // settings from SetOutputFormat carry over to the next file.
    if (FCdg) {
      FOutputWidth = FOutputHeight = -1;
      FBytesPerPixel = 4;
    }
    CloseVideoStream();
    sws_freeContext(FScaler);
    FScaler = nullptr;
    FPictureOpen = 0;
    FPictureWidth = FPictureHeight = -1;
    FAudioStartTime = 0.0;
  }
  FAudioRate = 44100;
  FStateBits.fetch_or(kStateClosed);
}

// Takes no picture lock, so a long seek or decode on the video thread does not hold up the sound.
int CDecoderVideo::Read(void* buffer, int frames, int64_t position) { return FSound.Read(buffer, frames, position); }

int64_t CDecoderVideo::SkipSamples(int64_t frames) { return FSound.SkipSamples(frames); }

float CDecoderVideo::GetSeconds() { return FSound.GetSeconds(); }

void CDecoderVideo::SyncPosition(int frames, int flag) {
  // The deck's loader thread: the callback only raises a flag, so the lock
  // is held for moments.
  const std::lock_guard<std::mutex> hold(FCallbackLock);
  const VideoPositionCallback callback = FPositionCallback.load();
  // Called with the lock held, which is what makes SetPositionCallback wait for it. The callback
  // must not call SetPositionCallback itself: the mutex is not recursive. 88,200 frames are
  // reported as 2.0 seconds whatever the file's rate.
  if (callback) callback(FOwner.load(), static_cast<float>(frames) / 44100.0f, flag);
}

void CDecoderVideo::SetPositionCallback(VideoPositionCallback callback, void* owner) {
  const std::lock_guard<std::mutex> hold(FCallbackLock);
  FPositionCallback = callback;
  FOwner = owner;
}

int CDecoderVideo::GetAudioSampleRate() { return FOpen ? FAudioRate.load() : 44100; }

double CDecoderVideo::GetFrameRate() {
  const std::lock_guard<std::mutex> hold(FPictureLock);
  if (!FPictureOpen) return 0.0;
  const AVRational rate = FVideoDemuxer->streams[FVideoIndex]->r_frame_rate;
  // An unknown rate may have a zero denominator, which would spoil the division; 30000/1001 gives
  // about 29.97.
  return rate.den > 0 ? av_q2d(rate) : 0.0;
}

int CDecoderVideo::GetWidth() {
  const std::lock_guard<std::mutex> hold(FPictureLock);
  // The closed state is tested first, so an output size set earlier does not hide the -1.
  return FPictureWidth < 0 ? -1 : FOutputWidth > 0 ? FOutputWidth : FPictureWidth;
}

int CDecoderVideo::GetHeight() {
  const std::lock_guard<std::mutex> hold(FPictureLock);
  return FPictureHeight < 0 ? -1 : FOutputHeight > 0 ? FOutputHeight : FPictureHeight;
}

void CDecoderVideo::SetOutputFormat(int width, int height, int bytesPerPixel) {
  const std::lock_guard<std::mutex> hold(FPictureLock);
  FOutputWidth = width;
  FOutputHeight = height;
  FBytesPerPixel = bytesPerPixel == 3 ? 3 : 4;
}

int CDecoderVideo::GetBytesPerPixel() {
  const std::lock_guard<std::mutex> hold(FPictureLock);
  return FBytesPerPixel;
}

double CDecoderVideo::GetStartTime() {
  const std::lock_guard<std::mutex> hold(FPictureLock);
  return FStartTime;
}

void CDecoderVideo::SetStartTime(double seconds) {
  const std::lock_guard<std::mutex> hold(FPictureLock);
  FStartTime = seconds;
}

int CDecoderVideo::GetFirstPictureSeen() {
  const std::lock_guard<std::mutex> hold(FPictureLock);
  return FFirstPictureSeen;
}

void CDecoderVideo::SetSkipping(int level) {
  const auto discard = static_cast<AVDiscard>(level);
  FVideoCodec->skip_loop_filter = discard;
  FVideoCodec->skip_idct = discard;
  FVideoCodec->skip_frame = discard;
}

void CDecoderVideo::Reposition(double seconds) {
  // Copied by value, because ReopenVideoStream frees the demuxer it is read from.
  const AVRational timeBase = FVideoDemuxer->streams[FVideoIndex]->time_base;
  bool onward = false;
  if (FCdg) {
    // CD+G graphics build on every earlier packet and decode forwards only:
    // going back means starting again from the beginning.
    if (FLastPictureTime > seconds && !ReopenVideoStream()) {
      DebugLog("CDG reopening ERROR !!");
      return;
    }
  } else {
    // Picture times count from the first sound frame; the file's own clock
    // starts where the sound does.
    const int64_t stamp = std::llrint((seconds + FAudioStartTime) / av_q2d(timeBase));
    if (FLastPictureTime >= 0.0 && seconds > FLastPictureTime && KeyPictureAlreadyRead(stamp)) {
      // Forward within what the demuxer reached: a seek would decode again
      // from the same key picture, so the pictures on the way are passed
      // over from here.
      onward = true;
    } else if (av_seek_frame(FVideoDemuxer, FVideoIndex, stamp, AVSEEK_FLAG_BACKWARD) < 0) {
      DebugLog("CDecoderVideo -- seekTo ERROR -- re-opening file !!!");
      // The new demuxer stands at the beginning, so the loop below reads through the file up to
      // the target.
      if (!ReopenVideoStream()) {
        DebugLog("STD reopening ERROR !!");
        return;
      }
    } else {
      // Pictures buffered before the jump must not come out after it. The furthest time is
      // forgotten too, as the demuxer may now stand earlier in the file.
      avcodec_flush_buffers(FVideoCodec);
      FFurthestRead = INT64_MIN;
    }
  }
  // Catch up to the target, skipping what the pictures on the way do not need.
  SetSkipping(FCdg ? AVDISCARD_NONKEY : AVDISCARD_BIDIR);
  // If the file ends before the target, the loop just stops and NextPicture then drains what the
  // decoder still holds.
  while (av_read_frame(FVideoDemuxer, FPacket) >= 0) {
    if (FPacket->stream_index != FVideoIndex) {
      av_packet_unref(FPacket);
      continue;
    }
    const int64_t stamp = FPacket->pts != AV_NOPTS_VALUE ? FPacket->pts : FPacket->dts;
    // A packet without any time gets -1, which is below every target from 0 up, so it is decoded
    // as one on the way.
    const double at = stamp != AV_NOPTS_VALUE ? static_cast<double>(stamp) * av_q2d(timeBase) - FAudioStartTime : -1.0;
    FPacketTimeStamp = FPacket->pts;
    NoteRead();
    const bool reached = at >= seconds;
    // The packet at the target is decoded in full: its picture is the next one.
    if (reached) SetSkipping(AVDISCARD_DEFAULT);
    avcodec_send_packet(FVideoCodec, FPacket);
    av_packet_unref(FPacket);
    if (reached) break;
    while (avcodec_receive_frame(FVideoCodec, FFrame) == 0) av_frame_unref(FFrame);
  }
  // Needed when the file ended before the target: otherwise skipping would stay on for the
  // pictures that follow.
  SetSkipping(AVDISCARD_DEFAULT);
  DebugLog("CDecoderVideo -- seekTo = %f s%s", seconds, onward ? " (on from here)" : "");
}

bool CDecoderVideo::KeyPictureAlreadyRead(int64_t stamp) {
  if (FFurthestRead == INT64_MIN) return false;
  AVStream* stream = FVideoDemuxer->streams[FVideoIndex];
  // Without an index (or with none before stamp) the seek decides.
  const int key = av_index_search_timestamp(stream, stamp, AVSEEK_FLAG_BACKWARD);
  const AVIndexEntry* entry = key >= 0 ? avformat_index_get_entry(stream, key) : nullptr;
  // With the last picture at 10 s and a target of 12 s, a key picture at 8 s was already read, so
  // reading on is shorter. One at 11 s not yet read makes the seek worthwhile, as it jumps over
  // what lies between.
  return entry && entry->timestamp <= FFurthestRead;
}

void CDecoderVideo::NoteRead() {
  // Packets arrive in decoding order, so their times can step back: 0, 3, 1, 2 leaves 3.
  if (FPacket->pts != AV_NOPTS_VALUE) FFurthestRead = std::max(FFurthestRead, FPacket->pts);
}

int CDecoderVideo::NextPicture() {
  for (;;) {
    // Asked before any packet is read, since the decoder may still hold pictures from earlier
    // packets or from Reposition. On success the picture stays in FFrame, and seekTo releases it.
    const int received = avcodec_receive_frame(FVideoCodec, FFrame);
    if (received == 0) return 1;
    if (received != AVERROR(EAGAIN)) return 0;  // the end, or a broken decoder
    if (av_read_frame(FVideoDemuxer, FPacket) < 0) {
      // The end of the file: what the decoder still holds comes out next.
      if (avcodec_send_packet(FVideoCodec, nullptr) < 0) return 0;
      continue;
    }
    if (FPacket->stream_index == FVideoIndex) {
      FPacketTimeStamp = FPacket->pts;
      NoteRead();
      // A damaged packet is dropped; decoding goes on with the next one.
      avcodec_send_packet(FVideoCodec, FPacket);
    }
    av_packet_unref(FPacket);
  }
}

int CDecoderVideo::ConvertPicture(void* pixels) {
  const int width = FOutputWidth > 0 ? FOutputWidth : FPictureWidth;
  const int height = FOutputHeight > 0 ? FOutputHeight : FPictureHeight;
  if (FFrame->width <= 0 || FFrame->height <= 0 || width <= 0 || height <= 0) return 0;
  const AVPixelFormat format = FBytesPerPixel == 3 ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_BGRA;
  // Rebuilt whenever the stream's pictures or the output change size or format.
  FScaler = sws_getCachedContext(FScaler, FFrame->width, FFrame->height, static_cast<AVPixelFormat>(FFrame->format),
                                 width, height, format, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!FScaler) {
    DebugLog("error - frameConverter NOT created !!!");
    return 0;
  }
  uint8_t* planes[4] = {static_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
  // Rows are packed without padding: 640 pixels in BGRA take 2560 bytes.
  const int strides[4] = {width * FBytesPerPixel, 0, 0, 0};
  sws_scale(FScaler, FFrame->data, FFrame->linesize, 0, FFrame->height, planes, strides);
  return 1;
}

int CDecoderVideo::seekTo(void* pixels, double* time, int target) { return seekTo(pixels, time, target, SIZE_MAX); }

int CDecoderVideo::seekTo(void* pixels, double* time, int target, size_t capacity) {
  const std::lock_guard<std::mutex> hold(FPictureLock);
  if (!FPictureOpen || !pixels || (reinterpret_cast<uintptr_t>(pixels) & 15) != 0) return 0;
  const size_t width = static_cast<size_t>(FOutputWidth > 0 ? FOutputWidth : FPictureWidth);
  const size_t height = static_cast<size_t>(FOutputHeight > 0 ? FOutputHeight : FPictureHeight);
  // Tested before any repositioning, so a refusal leaves the stream where it was. The lock is held
  // through the conversion, so the size cannot change in between; 1920 x 1080 in BGRA needs
  // 8,294,400 bytes.
  if (width * height * static_cast<size_t>(FBytesPerPixel) > capacity) return 0;
  // The first picture is taken from the start of the stream whatever the target, because its time
  // becomes FStartTime.
  if (target != -1 && FFirstPictureSeen) {
    Reposition(static_cast<double>(target) / FAudioRate.load());
    // A failed reopening has released the demuxer and codec, which the code below would use.
    if (!FPictureOpen) return 0;
  }
  double seconds = 0.0;
  int produced = 0;
  if (NextPicture()) {
    int64_t stamp = FFrame->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) stamp = FFrame->pkt_dts;
    if (stamp == AV_NOPTS_VALUE) stamp = FFrame->pts;
    if (stamp == AV_NOPTS_VALUE) stamp = 0;
    seconds = static_cast<double>(stamp) * av_q2d(FVideoDemuxer->streams[FVideoIndex]->time_base);
    produced = ConvertPicture(pixels);
    av_frame_unref(FFrame);
  }
  if (produced && !FFirstPictureSeen) {
    FFirstPictureSeen = 1;
    // Stored on the file's own clock, before the sound's start is subtracted: a first picture at
    // 0.7 s with sound from 0.5 s gives a start time of 0.7 but reports 0.2 in *time.
    FStartTime = seconds;
  }
  seconds -= FAudioStartTime;
  // Written even when no picture came out, so callers must go by the return value.
  if (time) *time = seconds;
  if (!produced) return 0;
  FLastPictureTime = seconds;
  return 1;
}

CDecoderVideo* GetVideoDecoder(int index) { return IsSlot(index) ? g_videoDecoders[index].load() : nullptr; }
