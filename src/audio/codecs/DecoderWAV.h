#pragma once
// Reader and writer of uncompressed WAV files (PCM of 8, 16 or 24 bits, or
// 32-bit IEEE float). A reader refuses anything but the plain 16-byte "fmt "
// chunk; the writer produces the canonical 44-byte header.
#include <cstdint>

#include "audio/codecs/BaseCodec.h"
#include "audio/codecs/PcmFile.h"

class CDecoderWAV : public CBaseCodec {
 public:
  static constexpr int kHeaderBytes = 44;

  explicit CDecoderWAV(int ownerId);
  ~CDecoderWAV() override;

  int Open(const wxString& path, TQVAudioFormat* format, int write) override;
  int Read(void* buffer, int frames, int64_t position) override;
  // Stops short rather than let the data outgrow the 32-bit size fields.
  int Write(const void* buffer, int frames) override;
  int IsBigEndian() override { return 0; }
  float GetSeconds() override;
  // A writer completes the header and moves the file into place.
  void Close() override;
  const char* GetName() override { return "wav"; }

 private:
  int OpenReader(const wxString& path, TQVAudioFormat* format);
  int OpenWriter(const wxString& path, const TQVAudioFormat* format);

  int FOpen = 0;
  int FBytesPerFrame = 1;
  int64_t FFrames = 0;  // frames written since open
  int FSampleRate = 0;
  uint64_t FDataBytes = 0;
  int FWriting = 0;
  TPcmFrameReader FReader;
  CPcmFileWriter FWriter;
  TQVAudioFormat FFormat;
};
