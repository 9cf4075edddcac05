#pragma once
// The file reader a deck decodes its song through. The deck needs only these
// four operations of its codec chain; keeping them behind an interface lets
// a deck be driven by a generated source (very long songs, stress runs)
// without a file of that size.
#include <cstdint>
#include <memory>

#include "audio/codecs/BaseCodec.h"

class wxString;

class CDeckReader {
 public:
  virtual ~CDeckReader() = default;
  // As CQVCodecChain::Open for reading: 1 when opened; format's length field
  // becomes the song length in frames at the requested rate.
  virtual int Open(const wxString& path, TQVAudioFormat* format, int maxFrames) = 0;
  // Interleaved 16-bit frames at a position in requested-rate frames; the
  // frames delivered.
  virtual int ReadBlock(int16_t* out, int frames, int position) = 0;
  virtual void SyncPosition(int frames, int flag) = 0;
  virtual void Close() = 0;
};

// The deck's real reader: a codec chain with the given owner id.
std::unique_ptr<CDeckReader> MakeCodecChainDeckReader(int ownerId);
