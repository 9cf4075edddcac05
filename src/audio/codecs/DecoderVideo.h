#pragma once
// The decoder of music videos and CD+G karaoke files, first in the codec
// chains of the decks and the pre-listen player.
//
// Sound side: an ordinary reader used by the player's loader thread through
// its codec chain (under the decoder lock). A ".cdg" file takes its sound from
// the ".mp3" file of the same name.
//
// Picture side: the video subsystem finds a deck's decoder with
// GetVideoDecoder and pulls converted pictures with seekTo on its own thread.
// Sound and pictures come from two separate demuxers on the same file, so the
// two sides share no decoding state. One picture lock per decoder is held by
// seekTo and by the picture parts of Open and Close, so a deck unloading its
// song never frees what the video thread is decoding.
//
// Units: the format record gives the sound's rate and its length in frames at
// that rate (the chain converts it to the rate its player asked for);
// SyncPosition takes deck frames at 44,100 Hz; seekTo's target is in frames at
// GetAudioSampleRate().
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "audio/codecs/BaseCodec.h"
#include "audio/codecs/DecoderFFMpeg.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// What the video side installs to hear of the deck position: (owner, deck
// position in seconds, the deck's own flag).
using VideoPositionCallback = void (*)(void* owner, float seconds, int flag);

class CDecoderVideo : public CBaseCodec {
 public:
  // Bits of FStateBits.
  static constexpr int kStateOpened = 0x80;
  static constexpr int kStateClosed = 0x100;

  // Stores itself in the video decoder table at its owner id (0..127).
  explicit CDecoderVideo(int ownerId);
  // Closes, and clears its table entry when the entry still points to it.
  ~CDecoderVideo() override;

  // Takes files ending with avi, asf, flv, mkv, mpg, mpe, mpeg, mov, m4v, mp4,
  // wmv, vob or cdg (any case) that hold a sound and a picture stream.
  int Open(const wxString& path, TQVAudioFormat* format, int write) override;
  // Interleaved 16-bit sound at the file's rate, as the FFmpeg audio decoder
  // delivers it.
  int Read(void* buffer, int frames, int64_t position) override;
  int Write(const void*, int) override { return 0; }
  int IsBigEndian() override { return 0; }
  float GetSeconds() override;
  void Close() override;
  const char* GetName() override { return "ffmpeg-video"; }
  // Reports the deck position to the installed callback, when there is one.
  void SyncPosition(int frames, int flag) override;

  int64_t SkipSamples(int64_t frames);

  // Picture side (the video thread). Produces the next picture into pixels
  // (16-byte aligned, GetWidth() x GetHeight() pixels of the output format),
  // after repositioning to target (frames at the sound's rate) unless target
  // is -1 or no picture was produced yet. *time receives the picture's time in
  // seconds relative to the first sound frame. 1 when a picture was produced.
  int seekTo(void* pixels, double* time, int target);
  // The same into a buffer of capacity bytes: 0 and nothing written when the
  // picture at the current output size would not fit (the file may have been
  // replaced by one of a larger size since the caller sized its buffer).
  int seekTo(void* pixels, double* time, int target, size_t capacity);
  // The sound's rate while open, else 44,100.
  int GetAudioSampleRate();
  // The picture stream's frame rate while open, else 0.
  double GetFrameRate();
  // -1 while closed; else the output size when set above 0, otherwise the
  // picture stream's size.
  int GetWidth();
  int GetHeight();
  // Output size (-1 = the stream's) and 4 (BGRA) or 3 (RGB) bytes per pixel.
  void SetOutputFormat(int width, int height, int bytesPerPixel);
  int GetBytesPerPixel();
  double GetStartTime();
  void SetStartTime(double seconds);
  int GetFirstPictureSeen();
  // 1 while the open file is CD+G graphics.
  int IsCdg() const { return FCdg.load(); }

  // kStateOpened after an Open, kStateClosed after a Close; both stay set
  // until the video side, having reacted, writes 0.
  std::atomic<int> FStateBits{0};
  // Installed by the video side; the callback may be null.
  std::atomic<void*> FOwner{nullptr};
  std::atomic<VideoPositionCallback> FPositionCallback{nullptr};
  // The video side's way to set (callback and owner) or clear (null) both:
  // a call running in SyncPosition ends before this returns, so an owner
  // may be deleted right after clearing itself.
  void SetPositionCallback(VideoPositionCallback callback, void* owner);

 private:
  // Picture-side helpers; the picture lock is held.
  int OpenVideoStream();
  void CloseVideoStream();
  int ReopenVideoStream();
  void Reposition(double seconds);
  // Whether the key picture a seek to stamp (stream time) would start from
  // was already read: going on from here reaches stamp for less.
  bool KeyPictureAlreadyRead(int64_t stamp);
  // Notes how far the demuxer has gone (the video packet just read).
  void NoteRead();
  void SetSkipping(int level);
  // Feeds packets until the decoder gives a picture; 0 at the end.
  int NextPicture();
  int ConvertPicture(void* pixels);

  CDecoderFFMpeg FSound;  // the sound side
  std::atomic<int> FOpen{0};
  std::atomic<int> FCdg{0};
  std::atomic<int> FAudioRate{44100};
  double FAudioStartTime = 0.0;  // file time of the first sound frame

  std::mutex FCallbackLock;  // held by SyncPosition's call and SetPositionCallback
  std::mutex FPictureLock;
  // Everything below is guarded by FPictureLock.
  std::string FVideoUrl;
  int FPictureOpen = 0;
  int FPictureWidth = -1;
  int FPictureHeight = -1;
  int FOutputWidth = -1;
  int FOutputHeight = -1;
  int FBytesPerPixel = 4;
  int FFirstPictureSeen = 0;
  double FStartTime = 0.0;
  double FLastPictureTime = -1.0;
  int64_t FPacketTimeStamp = 0;  // pts of the packet being decoded
  // The latest pts among the packets read since the file was opened or the
  // last seek (INT64_MIN: none): how far the demuxer has gone.
  int64_t FFurthestRead = INT64_MIN;
  int FVideoIndex = -1;
  int FInputEnded = 0;
  AVFormatContext* FVideoDemuxer = nullptr;
  AVCodecContext* FVideoCodec = nullptr;
  AVFrame* FFrame = nullptr;
  AVPacket* FPacket = nullptr;
  SwsContext* FScaler = nullptr;
};

constexpr int kVideoDecoderSlots = 128;

// The video decoder of a player by owner id, for the video side; null for an
// empty entry or an index outside 0..127. Entries change only while players
// are built and torn down.
CDecoderVideo* GetVideoDecoder(int index);
