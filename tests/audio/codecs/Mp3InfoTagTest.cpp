#include "audio/codecs/Mp3InfoTag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// An ID3v2 tag of `body` bytes, then a first frame (MPEG-1 or MPEG-2 layer
// III, 44.1 or 22.05 kHz stereo) holding an Info tag with a frame count, the
// given flags' fields and a LAME extension with delay and padding.
std::vector<unsigned char> TaggedStart(int body, bool mpeg1, unsigned flags, const char* encoder) {
  std::vector<unsigned char> d;
  if (body > 0) {
    const unsigned char id3[] = {'I', 'D', '3', 4, 0, 0, static_cast<unsigned char>(body >> 21 & 0x7F),
                                 static_cast<unsigned char>(body >> 14 & 0x7F),
                                 static_cast<unsigned char>(body >> 7 & 0x7F), static_cast<unsigned char>(body & 0x7F)};
    d.insert(d.end(), id3, id3 + 10);
    d.insert(d.end(), static_cast<std::size_t>(body), 0);
  }
  d.insert(d.end(), {0xFF, static_cast<unsigned char>(mpeg1 ? 0xFB : 0xF3), 0x90, 0x00});
  d.insert(d.end(), mpeg1 ? 32 : 17, 0);  // side information
  d.insert(d.end(), {'I', 'n', 'f', 'o', 0, 0, 0, static_cast<unsigned char>(flags)});
  d.insert(d.end(), {0, 0, 0x02, 0xFF});  // 767 frames
  if (flags & 2) d.insert(d.end(), 4, 0x11);
  if (flags & 4) d.insert(d.end(), 100, 0x22);
  if (flags & 8) d.insert(d.end(), 4, 0x33);
  const std::size_t ext = d.size();
  d.insert(d.end(), 36, 0);
  std::memcpy(&d[ext], encoder, std::strlen(encoder));
  // Delay 576, padding 1,008: 0x240 and 0x3F0 as two 12-bit values.
  d[ext + 21] = 0x24;
  d[ext + 22] = 0x03;
  d[ext + 23] = 0xF0;
  return d;
}

}  // namespace

TEST(Mp3InfoTag, ReadsDelayAndPaddingBehindTheFields) {
  const struct {
    int id3;
    bool mpeg1;
    unsigned flags;
    const char* encoder;
    int rate, samplesPerFrame;
  } cases[] = {{0, true, 1, "LAME3.100", 44100, 1152},
               {300, true, 15, "LAME3.100", 44100, 1152},
               {0, false, 5, "Lavc59.37", 22050, 576},
               {70000, true, 9, "Lavf59.27", 44100, 1152}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " " << c.encoder);
    const std::vector<unsigned char> d = TaggedStart(c.id3, c.mpeg1, c.flags, c.encoder);
    Mp3InfoTag tag;
    ASSERT_EQ(ParseMp3InfoTag(d.data(), d.size(), &tag), 1);
    EXPECT_EQ(tag.sampleRate, c.rate);
    EXPECT_EQ(tag.samplesPerFrame, c.samplesPerFrame);
    EXPECT_EQ(tag.frames, 767);
    EXPECT_EQ(tag.delay, 576);
    EXPECT_EQ(tag.padding, 1008);
    EXPECT_EQ(tag.SoundFrames(), 767 * c.samplesPerFrame - 576 - 1008);
    // Cut anywhere before the end of the delay field, the start says nothing.
    for (std::size_t size = d.size() > 1000 ? d.size() - 1000 : 0; size + 12 < d.size(); ++size) {
      Mp3InfoTag cut;
      ASSERT_EQ(ParseMp3InfoTag(d.data(), size, &cut), 0) << size;
      EXPECT_EQ(cut.frames, 0);
    }
  }
  // No frame count, or an encoder whose values decoders ignore: no length.
  Mp3InfoTag tag;
  const std::vector<unsigned char> noCount = TaggedStart(0, true, 0, "LAME3.100");
  EXPECT_EQ(ParseMp3InfoTag(noCount.data(), noCount.size(), &tag), 0);
  const std::vector<unsigned char> other = TaggedStart(0, true, 1, "GOGO");
  EXPECT_EQ(ParseMp3InfoTag(other.data(), other.size(), &tag), 0);
  EXPECT_EQ(tag.SoundFrames(), -1);
}
