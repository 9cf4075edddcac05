#pragma once
// MP3 writer on the codec interface. The LAME library is not linked: the
// encoder loads the system's libmp3lame at run time and resolves the entry
// points it uses by name, so the program runs (without MP3 output) where the
// library is missing. Input is 16-bit PCM, mono or stereo, at any rate; it is
// collected in a ring and encoded in chunks of one second of 44,100 frames.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "audio/codecs/BaseCodec.h"
#include "audio/codecs/PcmFile.h"
#include "common/QVRingBuffer.h"

// Looks an exported name up; null when the library lacks it.
typedef void* (*TLameSymbolLookup)(void* user, const char* name);

// Where the entry points come from when they are not the system library's
// (tests hand in a table with names missing). The source outlives the encoder.
struct TLameSymbolSource {
  TLameSymbolLookup FLookup = nullptr;
  void* FUser = nullptr;
};

// The LAME entry points, in the order they are resolved. The encoder state
// stays opaque; every setter takes an int.
struct TLameEntryPoints {
  typedef void* Handle;
  typedef int (*Setter)(Handle, int);

  Handle (*lame_init)() = nullptr;
  const char* (*get_lame_version)() = nullptr;
  int (*lame_init_params)(Handle) = nullptr;
  int (*lame_encode_buffer)(Handle, const short*, const short*, int, unsigned char*, int) = nullptr;
  int (*lame_encode_buffer_interleaved)(Handle, short*, int, unsigned char*, int) = nullptr;
  int (*lame_encode_flush)(Handle, unsigned char*, int) = nullptr;
  int (*lame_close)(Handle) = nullptr;
  Setter lame_set_in_samplerate = nullptr;
  Setter lame_set_out_samplerate = nullptr;
  Setter lame_set_num_channels = nullptr;
  Setter lame_set_quality = nullptr;
  Setter lame_set_brate = nullptr;
  Setter lame_set_VBR = nullptr;
  Setter lame_set_VBR_q = nullptr;
  Setter lame_set_VBR_min_bitrate_kbps = nullptr;  // optional
  Setter lame_set_mode = nullptr;
  Setter lame_set_preset = nullptr;
  Setter lame_set_error_protection = nullptr;
  Setter lame_set_disable_reservoir = nullptr;
  Setter lame_set_padding_type = nullptr;
  Setter lame_set_bWriteVbrTag = nullptr;
  // Optional: without it the file has no LAME tag frame.
  std::size_t (*lame_get_lametag_frame)(Handle, unsigned char*, std::size_t) = nullptr;
  void (*lame_mp3_tags_fid)(Handle, FILE*) = nullptr;                    // optional
  unsigned long (*beWriteInfoTag)(void*, const char*) = nullptr;         // optional
  // Optional; fills a version record whose third and fourth bytes are the
  // engine's major and minor version.
  void (*beVersion)(void*) = nullptr;
};

class CEncoderLame : public CBaseCodec {
 public:
  // The one library loaded, by its system name only: the dynamic loader's
  // own search, never the working folder or a relative path.
  static constexpr const char* kLibraryName = "libmp3lame.so.0";
  static constexpr int kChunkFrames = 44100;
  static constexpr int kMp3BufferBytes = 244052;
  static constexpr int kTagBufferBytes = 2880;
  static constexpr int kRingBytes = 768000;
  static constexpr int kDefaultBitrate = 128;

  // Loads the system library.
  explicit CEncoderLame(int ownerId);
  // Resolves the entry points from source instead; nothing is loaded.
  CEncoderLame(int ownerId, const TLameSymbolSource& source);
  ~CEncoderLame() override;

  // path: created (through a temporary file that replaces it at Close);
  // format: 16-bit, 1 or 2 channels. 1, or 0 on any failure (logged).
  int Open(const wxString& path, TQVAudioFormat* format, int write) override;
  int Read(void*, int, int64_t) override { return 0; }
  // Native 16-bit samples. Returns frames, or 0 when closed or when the file
  // could not take the encoded data.
  int Write(const void* buffer, int frames) override;
  int IsBigEndian() override { return 0; }
  // Frames encoded so far / rate while open, else 0.
  float GetSeconds() override;
  // Encodes what is left, flushes, writes the LAME tag frame over the
  // placeholder at the start and moves the file into place.
  void Close() override;
  const char* GetName() override { return "lamenc"; }

  int IsLibraryLoaded() const { return FLibraryLoaded; }
  // Both apply from the next Open.
  void SetBitrate(int kbps) { FBitrate = kbps; }
  void SetVBR(int vbr) { FVbr = vbr; }
  // Releases the library; the encoder stays unusable afterwards.
  void UnloadLibrary();

 private:
  int LoadLibrary();
  int ResolveEntryPoints(const TLameSymbolSource& source);
  // Encodes frames taken from the ring and writes them out; 1/0 (logged).
  int EncodeFromRing(int frames);
  int WriteOut(const unsigned char* data, int bytes, const char* failureText);
  void ReleaseFile();

  int FOpen = 0;
  int FLibraryLoaded = 0;
  int FBitrate = kDefaultBitrate;
  int FVbr = 0;
  void* FLibrary = nullptr;  // dlopen handle; null for a given source
  std::unique_ptr<unsigned char[]> FMp3Buffer;
  std::unique_ptr<unsigned char[]> FChunkBuffer;
  int FChunkBytes = 0;
  int FBytesPerFrame = 0;
  TLameEntryPoints FLame;
  TLameEntryPoints::Handle FHandle = nullptr;  // one per open file
  int FMode = 3;                               // 1 variable, 3 constant bitrate
  int FEncodingBitrate = kDefaultBitrate;
  int FVbrQuality = 2;
  unsigned char FTagBuffer[kTagBufferBytes];
  int FTagLength = 0;
  QVRingBuffer FRing;
  CPcmFileWriter FFile;
  TQVAudioFormat FFormat;
  int64_t FFramesEncoded = 0;
  int FWriteFailed = 0;  // a write of this file failed
  std::string FPath;     // UTF-8
};
