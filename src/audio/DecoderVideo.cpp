/*
 * Keeps a table of live decoders by owner id for GetVideoDecoder, while opening, reading and
 * writing do nothing and return 0.
 */
#include "audio/DecoderVideo.h"

namespace {

CDecoderVideo* g_videoDecoders[kVideoDecoderSlots] = {};

// The cast turns a negative index into a huge one, so -1 fails the same single test as 128.
bool IsSlot(int index) { return static_cast<unsigned>(index) < static_cast<unsigned>(kVideoDecoderSlots); }

}  // namespace

CDecoderVideo::CDecoderVideo(int ownerId) : CBaseCodec(ownerId) {
  if (IsSlot(ownerId)) g_videoDecoders[ownerId] = this;
}

CDecoderVideo::~CDecoderVideo() {
  const int id = GetOwnerId();
  // A later decoder with the same id may have taken the entry, which must then survive this one's
  // end.
  if (IsSlot(id) && g_videoDecoders[id] == this) g_videoDecoders[id] = nullptr;
}

int CDecoderVideo::Open(const wxString& path, TQVAudioFormat* format, int write) {
  (void)path;
  (void)format;
  (void)write;
  return 0;
}

int CDecoderVideo::Read(void* buffer, int frames, int position) {
  (void)buffer;
  (void)frames;
  (void)position;
  return 0;
}

int CDecoderVideo::Write(const void* buffer, int frames) {
  (void)buffer;
  (void)frames;
  return 0;
}

CDecoderVideo* GetVideoDecoder(int index) { return IsSlot(index) ? g_videoDecoders[index] : nullptr; }
