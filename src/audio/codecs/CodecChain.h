#pragma once
// The per-player file reader: owns one of each decoder, opens a path with the
// first decoder that takes it, and delivers frames in the format the player
// asked for (float or 16-bit), converting sample size, byte order, channel
// count and rate on the way. Each chain is used by one thread at a time;
// decoder work of all chains is serialised by g_decoderLock.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "audio/codecs/BaseCodec.h"
#include "audio/codecs/StreamResampler.h"

class wxString;

// Held around every decoder Open, Read and Close made through a chain, except
// the 16-bit read that needs no conversion.
extern std::mutex g_decoderLock;

// Owner ids of the players.
constexpr int kCodecOwnerAnalyzer = 30;
constexpr int kCodecOwnerPreviewBase = 40;  // + the pre-listen player's id
constexpr int kCodecOwnerSampler = 50;

class CQVCodecChain {
 public:
  static constexpr int kMaxCodecs = 16;
  static constexpr int kMinReadFrames = 256;
  // Limits of what a decoder may report; anything outside is refused so that
  // no header can make the buffers grow without bound.
  static constexpr int kMaxChannels = 32;
  static constexpr int kMaxSampleRate = 768000;

  explicit CQVCodecChain(int ownerId);
  // Closes, then deletes the decoders from the last to the first.
  ~CQVCodecChain();
  CQVCodecChain(const CQVCodecChain&) = delete;
  CQVCodecChain& operator=(const CQVCodecChain&) = delete;

  // Appends the decoders in their fixed order (the video decoder only for
  // owner ids below 50).
  void RegisterDecoders(int ownerId);
  // Takes ownership and appends: 1 when fewer than 16 are registered, the
  // decoder is not null and no file is open; else 0 (the caller keeps it).
  int RegisterDecoder(CBaseCodec* decoder);

  // requested->FLengthFrames becomes the length at requested->FSampleRate.
  // Lengths and positions are 64-bit all the way to the decoder: a long file
  // at a high rate holds more source frames than an int counts.
  // maxFrames is the largest frame count any later read will ask for.
  int Open(const wxString& path, TQVAudioFormat* requested, int write, int maxFrames);
  // Float frames at the requested rate and channel count; position in
  // requested-rate frames. 0 for a null buffer, frames < 256 or > maxFrames,
  // a negative position or one past kCodecMaxFrames, or nothing open.
  int Read(float* out, int frames, int64_t position);
  // The same as interleaved 16-bit frames of the requested channel count.
  int ReadBlock(int16_t* out, int frames, int64_t position);
  void Close();
  float GetSeconds();
  void SyncPosition(int frames, int flag);

  int IsOpen() const { return FOpenIndex >= 0 ? 1 : 0; }
  // Format of the open file as its decoder reported it.
  const TQVAudioFormat& GetOpenFormat() const { return FOpenFormat; }

 private:
  int HasVideoDecoder() const;
  int CanRead(const void* out, int frames, int64_t position) const;
  // Tries the decoders on path under the decoder lock; 1 when one took it.
  int OpenWithDecoders(const wxString& path, TQVAudioFormat* requested, int write, int maxFrames);
  int UnpackKaraoke(const wxString& archive, wxString& path);
  void RemoveExtracted();
  // In place from the decoder's raw samples at `buffer`.
  static void ConvertToFloat(float* buffer, int samples, int bits);
  static void MapChannels(float* buffer, int frames, int from, int to);
  // Decodes `frames` frames at `position` into `buffer` as float frames of the
  // requested channel count; what the decoder did not deliver is silence.
  int DecodeFloat(float* buffer, int frames, int64_t position);
  int ReadConverted(float* out, int frames, int64_t position);
  void StartStream(int64_t position);
  // Source frames [from, from + count) as float frames of the requested
  // channels; before the start: silence.
  void DecodeSource(float* buffer, int64_t from, int count);

  TQVAudioFormat FOpenFormat;
  TQVAudioFormat FRequestedFormat;
  int FBufferSamples = 0;
  std::unique_ptr<float[]> FWorkBuffer;  // raw decoder output, converted in place
  std::unique_ptr<float[]> FFloatBuffer;  // float frames for the 16-bit read
  int FCodecCount = 0;
  int FOpenIndex = -1;
  CBaseCodec* FCodecs[kMaxCodecs] = {};
  int FMaxFrames = 0;
  // Rate conversion. A read that continues the last one continues the
  // converter's stream; any other read starts a new stream a little before
  // its position (silence before the file's start), so that the filter is
  // primed with the sound before it. Source frame FStreamSource is the
  // stream's first; its first FDiscard output frames are dropped, and output
  // frame q of the stream lies at source FStreamSource + q x rate / wanted.
  StreamResampler FResampler;
  int64_t FNextPosition = -1;
  int64_t FStreamPosition = 0;  // output position of the stream's first frame
  int64_t FStreamSource = 0;
  int64_t FSourceNext = 0;     // next source frame to feed
  int64_t FSourceEnd = 0;      // where the decoder's sound ended, else INT64_MAX
  int64_t FDiscard = 0;
  // The file unpacked from an archive for the open file, and the folder of
  // this chain's own that holds it (UTF-8); both empty otherwise.
  std::string FExtractedPath;
  std::string FExtractFolder;
};
