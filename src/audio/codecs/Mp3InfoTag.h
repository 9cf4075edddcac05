#pragma once
// The Xing/Info tag an MP3 encoder writes into the stream's first frame: the
// count of audio frames and, in the LAME extension, the encoder delay and the
// padding at the end. Decoders trim both, so the sound's exact length is
// frames x samples per frame - delay - padding. Stateless; any thread.
#include <cstddef>
#include <cstdint>

struct Mp3InfoTag {
  int sampleRate = 0;
  int samplesPerFrame = 0;  // 1,152 (MPEG-1) or 576 (MPEG-2 and 2.5)
  int64_t frames = 0;       // audio frames after the tag's own frame
  int delay = 0;            // encoder delay at the start, in samples
  int padding = 0;          // padding at the end, in samples

  // The samples the encoder was given, or -1 when the tag does not say.
  int64_t SoundFrames() const;
};

// Bytes of the ID3v2 tag that starts at data (header, body and footer), or
// 0 when none starts there.
int64_t Id3v2TagBytes(const unsigned char* data, std::size_t size);

// Parses the start of a file (ID3v2 tags first are skipped; 0 when one ends
// past `size`). 1 when the first MPEG layer III frame carries a Xing or Info
// tag with a frame count and a LAME extension, else 0 and the tag is left as
// it was.
int ParseMp3InfoTag(const unsigned char* data, std::size_t size, Mp3InfoTag* tag);
