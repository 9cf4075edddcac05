#pragma once
// Decoder of compressed audio (MP3, AAC, Ogg Vorbis, FLAC, WMA, and the sound
// of video files) through FFmpeg. Delivers interleaved 16-bit samples at the
// file's own rate and channel count; the codec chain converts them. Only
// local files are opened. Used by one thread at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/codecs/BaseCodec.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

class CDecoderFFMpeg : public CBaseCodec {
 public:
  explicit CDecoderFFMpeg(int ownerId);
  ~CDecoderFFMpeg() override;

  int Open(const wxString& path, TQVAudioFormat* format, int write) override;
  // A position other than the one where the last read ended seeks so that the
  // frames delivered are those a read from the start would give there. Always
  // returns frames; what the file does not hold is delivered as silence.
  int Read(void* buffer, int frames, int64_t position) override;
  int Write(const void*, int) override { return 0; }
  int IsBigEndian() override { return 0; }
  float GetSeconds() override;
  void Close() override;
  const char* GetName() override { return "ffmpeg-audio"; }

  // Decodes and drops frames; returns the frames dropped (fewer at the end).
  int64_t SkipSamples(int64_t frames);
  // The file's time of the first sound frame, in seconds (0 while closed).
  double GetStartSeconds() const { return FOpen ? FStartSeconds : 0.0; }

 private:
  int OpenStream();
  void CloseStream();
  // Moves up to bytes of decoded samples to out (null drops them); returns
  // the bytes moved, decoding further frames as needed.
  int64_t TakeSamples(unsigned char* out, int64_t bytes);
  // Decodes the next frame of the stream into FPending; 0 at the end. With
  // a target that has room for all the frame can give (room bytes), the
  // samples go straight there instead and *written counts them.
  int DecodeFrame(unsigned char* target = nullptr, int64_t room = 0, int64_t* written = nullptr);
  int ConvertFrame(unsigned char* target, int64_t room, int64_t* written);
  void Seek(int64_t position);
  int SeekNear(int64_t position, int64_t preroll);
  void RestartFromTheBeginning();
  void ResetDecoding();

  int FOpen = 0;
  std::string FUrl;
  // Where the next read continues, in frames.
  int64_t FPosition = 0;
  TQVAudioFormat FFormat;
  int FStreamIndex = -1;
  AVFormatContext* FDemuxer = nullptr;
  AVCodecContext* FCodec = nullptr;
  SwrContext* FConverter = nullptr;
  AVPacket* FPacket = nullptr;
  AVFrame* FFrame = nullptr;
  int FBytesPerFrame = 0;
  int64_t FStartTime = 0;  // stream time of sample 0
  double FStartSeconds = 0.0;
  int FInputEnded = 0;      // the demuxer has no more packets
  // Samples of the last decoded frame not yet delivered. It holds one frame,
  // grown to the largest frame met, so a read of any size is served.
  std::vector<unsigned char> FPending;
  std::size_t FPendingOffset = 0;
  std::size_t FPendingBytes = 0;
  // Converter input of the frame now configured.
  int FConverterFormat = -1;
  int FConverterRate = 0;
  int FConverterChannels = 0;
  uint64_t FConverterMask = 0;
};
