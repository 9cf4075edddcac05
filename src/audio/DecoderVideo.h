#pragma once
// The decoder of music videos and CD+G karaoke files, first in the codec
// chains of the decks and the pre-listen player. Video decoding is not part
// of this build yet: Open refuses every file, so the chain goes on to the
// sound-only decoders.
#include "audio/BaseCodec.h"

class CDecoderVideo : public CBaseCodec {
 public:
  // Stores itself in the video decoder table at its owner id (0..127).
  explicit CDecoderVideo(int ownerId);
  // Clears its table entry when the entry still points to it.
  ~CDecoderVideo() override;

  int Open(const wxString& path, TQVAudioFormat* format, int write) override;
  int Read(void* buffer, int frames, int position) override;
  int Write(const void* buffer, int frames) override;
  int IsBigEndian() override { return 0; }
  float GetSeconds() override { return 0.0f; }
  void Close() override {}
  const char* GetName() override { return "ffmpeg-video"; }
};

constexpr int kVideoDecoderSlots = 128;

// The video decoder of a player by owner id, for the video side; null for an
// empty entry or an index outside 0..127. Entries change only while players
// are built and torn down.
CDecoderVideo* GetVideoDecoder(int index);
