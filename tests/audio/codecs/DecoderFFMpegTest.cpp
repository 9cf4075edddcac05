#include "audio/codecs/DecoderFFMpeg.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/codecs/CodecChain.h"
#include "support/FfmpegTool.h"
#include "support/TempFolder.h"
#include "support/WxUtf8.h"

namespace {

using hmtest::Wx;

// Six seconds of two chirps, so that every position sounds different.
constexpr const char* kStereoChirps =
    "aevalsrc=0.4*sin(2*PI*(200+100*t)*t)|0.3*sin(2*PI*(500+50*t)*t):s=44100:d=6";

std::string MakeFile(const hmtest::TempFolder& folder, const std::string& name, const std::string& source,
                     const std::vector<std::string>& codec) {
  const std::string path = folder / name;
  std::vector<std::string> args = {"-f", "lavfi", "-i", source};
  args.insert(args.end(), codec.begin(), codec.end());
  args.push_back(path);
  EXPECT_TRUE(hmtest::RunFfmpeg(args)) << "cannot make " << name;
  return path;
}

std::vector<int16_t> ReadAt(CDecoderFFMpeg& decoder, int frames, int64_t position, int channels) {
  std::vector<int16_t> out(static_cast<std::size_t>(frames) * channels, 12345);
  EXPECT_EQ(decoder.Read(out.data(), frames, position), frames);
  return out;
}

// The whole stream read from the start in blocks of 1,000 frames.
std::vector<int16_t> ReadAll(CDecoderFFMpeg& decoder, int frames, int channels) {
  std::vector<int16_t> all;
  for (int at = 0; at < frames; at += 1000) {
    const std::vector<int16_t> block = ReadAt(decoder, 1000, at == 0 ? 0 : -1, channels);
    all.insert(all.end(), block.begin(), block.end());
  }
  all.resize(static_cast<std::size_t>(frames) * channels);
  return all;
}

int MaxDifference(const std::vector<int16_t>& block, const std::vector<int16_t>& all, std::size_t from) {
  int worst = 0;
  for (std::size_t i = 0; i < block.size(); ++i) {
    const int expected = from + i < all.size() ? all[from + i] : 0;  // silence after the end
    worst = std::max(worst, std::abs(block[i] - expected));
  }
  return worst;
}

}  // namespace

// A block read after a seek is the block a read from the start gives there:
// exactly for lossless files, within two steps for lossy ones (a slip of one
// sample would differ by hundreds).
TEST(DecoderFFMpeg, SeeksLandWhereSequentialDecodingIs) {
  hmtest::TempFolder folder;
  const struct {
    const char* name;
    std::vector<std::string> codec;
    int tolerance;
  } cases[] = {
      {"chirps.flac", {"-c:a", "flac"}, 0},
      {"chirps.wav", {"-c:a", "pcm_s16le"}, 0},
      {"chirps.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, 2},
      {"chirps.m4a", {"-c:a", "aac", "-b:a", "192k"}, 2},
      {"chirps.ogg", {"-c:a", "libvorbis", "-q:a", "6"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = MakeFile(folder, c.name, kStereoChirps, c.codec);
    CDecoderFFMpeg decoder(kCodecOwnerSampler);
    TQVAudioFormat format;
    ASSERT_EQ(decoder.Open(Wx(path), &format, 0), 1);
    EXPECT_EQ(format.FSampleRate, 44100);
    EXPECT_EQ(format.FChannels, 2);
    EXPECT_EQ(format.FSampleBits, 16);
    EXPECT_GE(format.FLengthFrames, 6 * 44100);
    EXPECT_LE(format.FLengthFrames, 6 * 44100 + 4096);
    const int total = 6 * 44100;
    const std::vector<int16_t> all = ReadAll(decoder, total + 4096, 2);
    std::vector<int> positions = {0, 1000, 115200, 44100 * 3 + 17, total - 1, 5 * 44100, 300};
    for (int i = 0; i < 12; ++i) positions.push_back((i * 104729 + 7919) % total);
    for (int position : positions) {
      const std::vector<int16_t> block = ReadAt(decoder, 2048, position, 2);
      EXPECT_LE(MaxDifference(block, all, static_cast<std::size_t>(position) * 2), c.tolerance) << "at " << position;
    }
    // Reading on continues where the seek left off; past the end comes silence.
    const std::vector<int16_t> next = ReadAt(decoder, 2048, -1, 2);
    EXPECT_LE(MaxDifference(next, all, static_cast<std::size_t>(positions.back() + 2048) * 2), c.tolerance);
    const std::vector<int16_t> beyond = ReadAt(decoder, 1000, total + 50000, 2);
    EXPECT_TRUE(std::all_of(beyond.begin(), beyond.end(), [](int16_t s) { return s == 0; }));
  }
}

// Six channels at 48 kHz: every channel is delivered, one large read loses
// nothing, and the chain keeps the first two channels.
TEST(DecoderFFMpeg, SurroundFileKeepsEveryChannel) {
  hmtest::TempFolder folder;
  const std::string path = MakeFile(
      folder, "surround.flac",
      "aevalsrc=0.5*sin(2*PI*100*t)|0.5*sin(2*PI*200*t)|0.5*sin(2*PI*300*t)|0.5*sin(2*PI*400*t)|"
      "0.5*sin(2*PI*500*t)|0.5*sin(2*PI*600*t):s=48000:d=3:c=5.1",
      {"-c:a", "flac"});
  CDecoderFFMpeg decoder(kCodecOwnerSampler);
  TQVAudioFormat format;
  ASSERT_EQ(decoder.Open(Wx(path), &format, 0), 1);
  EXPECT_EQ(format.FChannels, 6);
  EXPECT_EQ(format.FSampleRate, 48000);
  const std::vector<int16_t> small = ReadAll(decoder, 96000, 6);
  const std::vector<int16_t> large = ReadAt(decoder, 96000, 0, 6);
  EXPECT_EQ(large, small);
  // Channels differ from one another (none dropped or duplicated).
  for (int c = 1; c < 6; ++c) EXPECT_NE(large[100 * 6 + c], large[100 * 6 + c - 1]);
  decoder.Close();

  CQVCodecChain chain(kCodecOwnerSampler);
  TQVAudioFormat request{48000, 2, 32, 32, 0, 0};
  ASSERT_EQ(chain.Open(Wx(path), &request, 0, 48000), 1);
  std::vector<float> out(48000 * 2);
  ASSERT_EQ(chain.Read(out.data(), 48000, 48000), 48000);
  for (int i = 0; i < 48000; ++i)
    for (int c = 0; c < 2; ++c)
      ASSERT_EQ(out[i * 2 + c], static_cast<float>(small[(48000 + i) * 6 + c]) * 0.000030518f) << i;
}

TEST(DecoderFFMpeg, RefusesFilesWithoutUsableAudio) {
  hmtest::TempFolder folder;
  const std::string video = folder / "picture.mp4";
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=d=1:s=64x64", "-c:v", "mpeg4", video}));
  const std::string flac = MakeFile(folder, "good.flac", kStereoChirps, {"-c:a", "flac"});
  const std::string m4a = MakeFile(folder, "good.m4a", kStereoChirps, {"-c:a", "aac"});
  std::string bytes = hmtest::TempFolder::ReadFile(flac);
  for (std::size_t i = 4; i < bytes.size(); i += 3) bytes[i] = static_cast<char>(bytes[i] * 31 + 7);
  hmtest::TempFolder::WriteFile(folder / "damaged.flac", bytes);
  hmtest::TempFolder::WriteFile(folder / "cut.m4a", hmtest::TempFolder::ReadFile(m4a).substr(0, 3000));
  hmtest::TempFolder::WriteFile(folder / "empty.ogg", "");
  // A name that other protocols would read as an instruction to join two files.
  const std::string joined = "concat:" + flac + "|" + flac;
  for (const std::string& path :
       {video, folder / "damaged.flac", folder / "cut.m4a", folder / "empty.ogg", joined, "lh:/" + flac}) {
    CDecoderFFMpeg decoder(kCodecOwnerSampler);
    TQVAudioFormat format;
    EXPECT_EQ(decoder.Open(Wx(path), &format, 0), 0) << path;
    std::vector<int16_t> out(2000);
    EXPECT_EQ(decoder.Read(out.data(), 1000, 0), 0);
  }
  CDecoderFFMpeg decoder(kCodecOwnerSampler);
  TQVAudioFormat format;
  EXPECT_EQ(decoder.Open(Wx(folder / "good.txt"), &format, 0), 0);  // not an audio file name
  ASSERT_EQ(decoder.Open(Wx(flac), &format, 0), 1);
  EXPECT_EQ(decoder.Open(Wx(flac), &format, 0), 0);  // already open
  EXPECT_NEAR(decoder.GetSeconds(), 6.0f, 0.001f);
}

// A stream whose length nobody wrote down opens with length 0 and still plays.
TEST(DecoderFFMpeg, UnknownLengthIsZeroNotNegative) {
  hmtest::TempFolder folder;
  const std::string path = MakeFile(folder, "streamed.flac", kStereoChirps, {"-c:a", "flac"});
  std::string bytes = hmtest::TempFolder::ReadFile(path);
  ASSERT_GT(bytes.size(), 26u);
  bytes[21] = static_cast<char>(bytes[21] & 0xF0);  // the total sample count of the stream header
  for (int i = 22; i < 26; ++i) bytes[i] = 0;
  hmtest::TempFolder::WriteFile(path, bytes);
  CDecoderFFMpeg decoder(kCodecOwnerSampler);
  TQVAudioFormat format;
  ASSERT_EQ(decoder.Open(Wx(path), &format, 0), 1);
  EXPECT_EQ(format.FLengthFrames, 0);
  EXPECT_EQ(decoder.GetSeconds(), 0.0f);
  const std::vector<int16_t> block = ReadAt(decoder, 4096, 44100, 2);
  EXPECT_TRUE(std::any_of(block.begin(), block.end(), [](int16_t s) { return s != 0; }));
}

// A header may claim far more than the file holds: 2^32 frames here, more
// than an int counts. The length arrives whole, and reads near that end are
// silence of the size asked.
TEST(DecoderFFMpeg, ReadsNearTheEndOfALengthPastTheRangeOfAnInt) {
  hmtest::TempFolder folder;
  const std::string path = MakeFile(folder, "claims.flac", "sine=f=440:r=8000:d=0.3", {"-c:a", "flac"});
  std::string bytes = hmtest::TempFolder::ReadFile(path);
  ASSERT_GT(bytes.size(), 26u);
  // The total sample count of the stream header (36 bits from byte 21).
  bytes[21] = static_cast<char>((bytes[21] & 0xF0) | 0x01);
  for (int i = 22; i < 26; ++i) bytes[i] = 0;
  hmtest::TempFolder::WriteFile(path, bytes);
  constexpr int64_t kClaimed = int64_t{1} << 32;

  CDecoderFFMpeg decoder(kCodecOwnerSampler);
  TQVAudioFormat format;
  ASSERT_EQ(decoder.Open(Wx(path), &format, 0), 1);
  ASSERT_EQ(format.FLengthFrames, kClaimed);
  // Beyond what the file holds every read is silence of the size asked.
  for (const int64_t position : {kClaimed - 100, int64_t{-1}, int64_t{-1}, kClaimed - 1}) {
    const std::vector<int16_t> block = ReadAt(decoder, 4096, position, 1);
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](int16_t s) { return s == 0; })) << position;
  }
  // The start still reads what the file holds.
  const std::vector<int16_t> start = ReadAt(decoder, 1000, 0, 1);
  EXPECT_TRUE(std::any_of(start.begin(), start.end(), [](int16_t s) { return s != 0; }));
}
