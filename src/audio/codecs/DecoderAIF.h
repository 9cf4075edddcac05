#pragma once
// Reader and writer of uncompressed AIFF files: big-endian samples of 16 or
// 24 bits, or 32-bit floats, 11,025 to 96,000 Hz when reading. The writer
// produces a 54-byte header and byte-swaps the caller's native samples.
#include <cstdint>

#include "audio/codecs/BaseCodec.h"
#include "audio/codecs/PcmFile.h"

class CDecoderAIF : public CBaseCodec {
 public:
  static constexpr int kHeaderBytes = 54;
  static constexpr int kMinReadRate = 11025;
  static constexpr int kMaxReadRate = 96000;

  explicit CDecoderAIF(int ownerId);
  ~CDecoderAIF() override;

  int Open(const wxString& path, TQVAudioFormat* format, int write) override;
  // Samples stay big-endian.
  int Read(void* buffer, int frames, int64_t position) override;
  // Native samples in; the caller's buffer is not changed.
  int Write(const void* buffer, int frames) override;
  int IsBigEndian() override { return 1; }
  // The file's length when reading, the time written when writing.
  float GetSeconds() override;
  void Close() override;
  const char* GetName() override { return "aiff"; }

 private:
  int OpenReader(const wxString& path, TQVAudioFormat* format);
  int OpenWriter(const wxString& path, const TQVAudioFormat* format);

  int FOpen = 0;
  int FBytesPerFrame = 1;
  int FSampleRate = 0;
  int FWriting = 0;
  TQVAudioFormat FFormat;
  TPcmFrameReader FReader;
  CPcmFileWriter FWriter;
  int64_t FFramesWritten = 0;
  // Byte-swapped samples on their way to the file.
  unsigned char FSwapBuffer[8192];
};
