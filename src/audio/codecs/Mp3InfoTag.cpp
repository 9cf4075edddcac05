#include "audio/codecs/Mp3InfoTag.h"

#include <cstring>

namespace {

uint32_t Be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// A layer III frame header with a usable rate and bit rate.
bool IsLayer3Header(const unsigned char* h) {
  return h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && ((h[1] >> 3) & 3) != 1 && ((h[1] >> 1) & 3) == 1 &&
         (h[2] >> 4) != 15 && (h[2] >> 4) != 0 && ((h[2] >> 2) & 3) != 3;
}

}  // namespace

int64_t Id3v2TagBytes(const unsigned char* h, std::size_t size) {
  if (size < 10 || std::memcmp(h, "ID3", 3) != 0 || ((h[6] | h[7] | h[8] | h[9]) & 0x80)) return 0;
  // A synch-safe size; a footer follows when flagged.
  const int64_t body = (int64_t{h[6]} << 21) | (int64_t{h[7]} << 14) | (int64_t{h[8]} << 7) | h[9];
  return 10 + body + ((h[5] & 0x10) ? 10 : 0);
}

int64_t Mp3InfoTag::SoundFrames() const {
  if (frames <= 0 || samplesPerFrame <= 0) return -1;
  const int64_t sound = frames * samplesPerFrame - delay - padding;
  return sound >= 0 ? sound : -1;
}

int ParseMp3InfoTag(const unsigned char* data, std::size_t size, Mp3InfoTag* tag) {
  if (!data || !tag) return 0;
  std::size_t at = 0;
  for (int64_t skip; (skip = Id3v2TagBytes(data + at, size - at)) > 0;) {
    if (skip > static_cast<int64_t>(size - at)) return 0;  // the frame lies beyond what was read
    at += static_cast<std::size_t>(skip);
  }
  // Some files hold a few stray bytes before the first frame.
  while (at + 4 <= size && !IsLayer3Header(data + at)) ++at;
  if (at + 4 > size) return 0;
  const unsigned char* h = data + at;
  const int version = (h[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  const bool mono = (h[3] >> 6) == 3;
  static const int kRates[3] = {44100, 48000, 32000};
  const int rate = kRates[(h[2] >> 2) & 3] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
  const std::size_t sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  std::size_t p = at + 4 + sideInfo;
  if (p + 8 > size || (std::memcmp(data + p, "Xing", 4) != 0 && std::memcmp(data + p, "Info", 4) != 0)) return 0;
  const uint32_t flags = Be32(data + p + 4);
  p += 8;
  if (!(flags & 1)) return 0;  // no frame count: the length is not known
  if (p + 4 > size) return 0;
  const uint32_t frames = Be32(data + p);
  p += 4;
  if (flags & 2) p += 4;    // byte count
  if (flags & 4) p += 100;  // seek table
  if (flags & 8) p += 4;    // quality
  // The extension: a 9-byte encoder name, then the delay and padding as two
  // 12-bit values 21 bytes in. Only the encoders whose values decoders honour.
  if (p + 24 > size) return 0;
  const unsigned char* ext = data + p;
  if (std::memcmp(ext, "LAME", 4) != 0 && std::memcmp(ext, "Lavf", 4) != 0 && std::memcmp(ext, "Lavc", 4) != 0)
    return 0;
  const uint32_t gaps = (uint32_t{ext[21]} << 16) | (uint32_t{ext[22]} << 8) | ext[23];
  tag->sampleRate = rate;
  tag->samplesPerFrame = version == 3 ? 1152 : 576;
  tag->frames = frames;
  tag->delay = static_cast<int>(gaps >> 12);
  tag->padding = static_cast<int>(gaps & 0xFFF);
  return 1;
}
