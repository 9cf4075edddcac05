/*
 * Runs CEncoderLame against the real libmp3lame and checks both the files it leaves and the
 * messages it logs. Most tests open an encoder, write a tone in blocks and close it, then read the
 * file back as decoded sound through DecodeMp3 or frame by frame through ReadMp3Frames. Close has
 * to come before reading back, because it encodes what is still buffered. FilteredLame stands in
 * for the library's symbol lookup where a test needs an entry point to be missing or to fail.
 */
#include "audio/recording/EncoderLame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Mp3TestSupport.h"
#include "support/FfmpegTool.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/ReadOnlyPath.h"
#include "support/TempFolder.h"

using hmtest::TempFolder;
using hmtest::Wx;

namespace {

constexpr int kEncodeFrames = 110250;  // 2.5 s: two whole chunks and a half

// Builds the line the encoder logs on a successful Open; the wording must match the encoder's own
// message exactly.
std::string OpenLine(int rate, int channels, int kbps, int vbr) {
  char line[128];
  std::snprintf(line, sizeof line, "lame encoding at %d Hz, %d channels, %d kbps bitrate, vbr=%d", rate, channels,
                kbps, vbr);
  return line;
}

// Writes the tone in blocks of 10,000 frames; returns GetSeconds before Close.
float EncodeTone(CEncoderLame& encoder, const std::string& path, int channels, int frames) {
  TQVAudioFormat format{44100, channels, 16, 16, 0, 0};
  EXPECT_EQ(encoder.Open(Wx(path), &format, 1), 1);
  const std::vector<int16_t> pcm = hmtest::ToneSamples(frames, channels);
  // The block size does not divide the one-second chunk: frames 40000 to 49999 span the boundary
  // at 44100, so a block has to be split between two chunks. For 110250 frames the last block
  // holds 250.
  for (int at = 0; at < frames; at += 10000) {
    const int n = std::min(10000, frames - at);
    EXPECT_EQ(encoder.Write(pcm.data() + static_cast<std::size_t>(at) * channels, n), n);
  }
  // Has to be read before Close, which sets it back to 0. For 110250 frames it gives 88200 / 44100
  // = 2.0, as the last 22050 frames are still waiting.
  const float seconds = encoder.GetSeconds();
  encoder.Close();
  return seconds;
}

}  // namespace

// One encoder writes every file of the table in turn, as the recorder's does.
TEST(EncoderLame, EveryFileOfOneEncoderIsCompleteAndTagged) {
  struct Case {
    int channels, vbr, kbps;
    const char* tag;
  };
  // The rows go from constant to variable rate, then to mono, and end with the first row's
  // settings again, so a setting left over from an earlier file shows up as a wrong tag, channel
  // count or bit rate.
  const Case cases[] = {{2, 0, 192, "Info"}, {2, 1, 128, "Xing"}, {1, 0, 128, "Info"}, {2, 0, 192, "Info"}};
  TempFolder dir;
  CEncoderLame encoder(101);
  ASSERT_EQ(encoder.IsLibraryLoaded(), 1) << "the system's libmp3lame is a dependency";
  EXPECT_STREQ(encoder.GetName(), "lamenc");
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index);
    const std::string path = dir / ("take" + std::to_string(index++) + ".mp3");
    // A new capture for each row, so the opening line found below cannot come from an earlier
    // file.
    hmtest::LogCapture log;
    encoder.SetBitrate(c.kbps);
    encoder.SetVBR(c.vbr);
    // Only whole chunks are encoded while writing.
    EXPECT_FLOAT_EQ(EncodeTone(encoder, path, c.channels, kEncodeFrames), 88200.0f / 44100.0f);
    EXPECT_TRUE(log.Contains(OpenLine(44100, c.channels, c.kbps, c.vbr)));
    EXPECT_EQ(encoder.GetSeconds(), 0.0f);

    // The last half second is in the file too.
    const hmtest::DecodedMp3 back = hmtest::DecodeMp3(path);
    ASSERT_TRUE(back.opened);
    EXPECT_EQ(back.format.FSampleRate, 44100);
    EXPECT_EQ(back.format.FChannels, c.channels);
    // SoundFrames stops at the last loud sample, so the end is only known roughly; one MP3 frame
    // of 1152 is allowed. Losing the buffered remainder would leave the sound 22050 frames short.
    EXPECT_NEAR(hmtest::SoundFrames(back), kEncodeFrames, 1152);
    // Samples are compared index by index, so this also fails if the encoder's delay is left at
    // the start of the decoded sound.
    EXPECT_LT(hmtest::RelativeError(back.samples, hmtest::ToneSamples(kEncodeFrames, c.channels)), 0.1);

    const hmtest::Mp3Frames frames = hmtest::ReadMp3Frames(TempFolder::ReadFile(path));
    EXPECT_EQ(frames.tag, c.tag);
    EXPECT_TRUE(frames.lameTag);
    // 110250 / 1152 is 95 in whole numbers. The margin covers the tag frame, which is counted too,
    // and the encoder's delay and padding.
    EXPECT_NEAR(frames.count, kEncodeFrames / 1152, 4);
    // Variable rate mixes frame rates, so only constant rate can be held to a single value.
    // ReadMp3Frames leaves the tag frame's own rate out of the set.
    if (!c.vbr) {
      EXPECT_EQ(frames.bitrates, std::set<int>{c.kbps});
    }
  }
}

TEST(EncoderLame, EntryPointsAreCheckedWhenTheLibraryLoads) {
  // The unary plus turns the lambda into a plain function pointer, which the cast needs. A null
  // result is how lame_init reports failure.
  const auto failingInit = reinterpret_cast<void*>(+[]() -> void* { return nullptr; });
  struct Case {
    std::set<std::string> hidden;
    void* init;  // replaces lame_init when set
    // Makes Lookup offer beVersion, which fills in 1 and 32; these appear as v1.32 in the expected
    // message.
    bool withVersion;
    int loaded;
    std::vector<std::string> logged;
  };
  const std::string kMissing = "lame: library does not contain standard symbols";
  const Case cases[] = {
      {{}, nullptr, false, 1, {}},
      {{"lame_set_preset"}, nullptr, false, 0, {kMissing}},
      {{"lame_init"}, nullptr, true, 0, {"lame: lame_enc.dll v1.32 is not compatible", kMissing}},
      {{}, failingInit, false, 0, {"lame: error on init"}},
      // Optional ones: the file then has no LAME tag.
      {{"lame_set_VBR_min_bitrate_kbps", "lame_mp3_tags_fid", "lame_get_lametag_frame"}, nullptr, false, 1, {}},
  };
  TempFolder dir;
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index);
    const std::string path = dir / ("take" + std::to_string(index++) + ".mp3");
    // Declared before the encoder so that it is destroyed after it: the encoder's symbol source
    // points at this table, whose destructor also closes the library.
    hmtest::FilteredLame table;
    ASSERT_NE(table.library, nullptr);
    table.hidden = c.hidden;
    table.withVersion = c.withVersion;
    if (c.init) table.replaced["lame_init"] = c.init;
    hmtest::LogCapture log;
    CEncoderLame encoder(101, table.Source());
    EXPECT_EQ(encoder.IsLibraryLoaded(), c.loaded);
    for (const std::string& line : c.logged) EXPECT_TRUE(log.Contains(line)) << line;
    if (!c.loaded) {
      TQVAudioFormat format{44100, 2, 16, 16, 0, 0};
      EXPECT_EQ(encoder.Open(Wx(path), &format, 1), 0);
      EXPECT_TRUE(log.Contains("lame: library not opened/found"));
      EXPECT_FALSE(std::filesystem::exists(path));
      continue;
    }
    // Checked before EncodeTone, because a successful Open logs a line of its own.
    EXPECT_EQ(log.Messages().size(), 0u);
    EncodeTone(encoder, path, 2, 44100);
    const hmtest::Mp3Frames frames = hmtest::ReadMp3Frames(TempFolder::ReadFile(path));
    EXPECT_GT(frames.count, 30);
    EXPECT_EQ(frames.lameTag, c.hidden.count("lame_get_lametag_frame") == 0);
  }
}

TEST(EncoderLame, FailedOpensReturnZeroAndLeaveItClosed) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "locked");
  hmtest::ReadOnlyPath locked(dir / "locked");
  CEncoderLame encoder(101);
  ASSERT_EQ(encoder.IsLibraryLoaded(), 1);
  struct Case {
    std::string path;
    TQVAudioFormat format;
    int write;
    const char* logged;
  };
  // Each row spoils one thing: the write flag, the sample width, the channel count or the folder.
  const Case cases[] = {
      {dir / "read.mp3", {44100, 2, 16, 16, 0, 0}, 0, "lame: already opened"},
      {dir / "wide.mp3", {44100, 2, 24, 24, 0, 0}, 1, "cannot encode 44100 Hz, 2 channels, 24 bits"},
      {dir / "six.mp3", {44100, 6, 16, 16, 0, 0}, 1, "cannot encode 44100 Hz, 6 channels"},
      {dir / "missing/take.mp3", {44100, 2, 16, 16, 0, 0}, 1, "not opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    hmtest::LogCapture log;
    // Open takes a pointer to a format it may change, and the table is const.
    TQVAudioFormat format = c.format;
    EXPECT_EQ(encoder.Open(Wx(c.path), &format, c.write), 0);
    EXPECT_TRUE(log.Contains(c.logged));
    EXPECT_EQ(encoder.Write(hmtest::ToneSamples(100, 2).data(), 100), 0);
    EXPECT_FALSE(std::filesystem::exists(c.path));
  }
  if (locked.ok()) {
    hmtest::LogCapture log;
    TQVAudioFormat format{44100, 2, 16, 16, 0, 0};
    EXPECT_EQ(encoder.Open(Wx(dir / "locked/take.mp3"), &format, 1), 0);
    EXPECT_TRUE(log.Contains("lame: output file '" + (dir / "locked/take.mp3") + "' not opened"));
  }
  // Still usable after all that, and a second Open of an open file is refused.
  TQVAudioFormat format{44100, 2, 16, 16, 0, 0};
  ASSERT_EQ(encoder.Open(Wx(dir / "good.mp3"), &format, 1), 1);
  hmtest::LogCapture log;
  EXPECT_EQ(encoder.Open(Wx(dir / "other.mp3"), &format, 1), 0);
  EXPECT_TRUE(log.Contains("lame: already opened"));
  // Less than one chunk, so these frames are encoded only in Close; finding them in good.mp3 shows
  // that the refused Open left the first file alone.
  EXPECT_EQ(encoder.Write(hmtest::ToneSamples(20000, 2).data(), 20000), 20000);
  encoder.Close();
  EXPECT_NEAR(hmtest::SoundFrames(hmtest::DecodeMp3(dir / "good.mp3")), 20000, 1152);
  EXPECT_FALSE(std::filesystem::exists(dir / "other.mp3"));

  // A library that refuses the settings (a result below 0) leaves no open
  // file either, and the next Open is tried afresh.
  hmtest::FilteredLame table;
  table.replaced["lame_init_params"] = reinterpret_cast<void*>(+[](void*) { return -1; });
  CEncoderLame refusing(101, table.Source());
  ASSERT_EQ(refusing.IsLibraryLoaded(), 1);
  // The second attempt would log "already opened" if the first had left the encoder half open.
  for (int attempt = 0; attempt < 2; ++attempt) {
    hmtest::LogCapture refusal;
    EXPECT_EQ(refusing.Open(Wx(dir / "refused.mp3"), &format, 1), 0);
    EXPECT_TRUE(refusal.Contains("lame: encoder refused the settings (-1)"));
    EXPECT_FALSE(refusal.Contains("already opened"));
    EXPECT_EQ(refusing.Write(hmtest::ToneSamples(100, 2).data(), 100), 0);
  }
  // Looks through the whole folder rather than for one name, so a leftover such as refused.mp3
  // with a further ending is caught too.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename().string().rfind("refused", 0), std::string::npos) << entry.path();
}

TEST(EncoderLame, AFullDiskFailsTheWriteAndKeepsWhatWasWritten) {
  TempFolder dir;
  CEncoderLame encoder(101);
  ASSERT_EQ(encoder.IsLibraryLoaded(), 1);
  const std::vector<int16_t> pcm = hmtest::ToneSamples(44100, 2);
  TQVAudioFormat format{44100, 2, 16, 16, 0, 0};
  hmtest::LogCapture log;
  {
    // The limit lasts for this block only, and Close falls inside it, so the final flush meets the
    // full disk as well.
    hmtest::FileSizeLimit full(20000);  // room for about one second
    ASSERT_EQ(encoder.Open(Wx(dir / "full.mp3"), &format, 1), 1);
    int results = 0;
    // Counts the failed writes instead of naming one, since the second in which the limit is
    // reached depends on the encoded size.
    for (int second = 0; second < 4; ++second) results += encoder.Write(pcm.data(), 44100) == 0 ? 1 : 0;
    EXPECT_GE(results, 1);
    encoder.Close();
  }
  EXPECT_TRUE(log.Contains("lame: output file write error"));
  const hmtest::DecodedMp3 back = hmtest::DecodeMp3(dir / "full.mp3");
  ASSERT_TRUE(back.opened);
  EXPECT_GT(hmtest::SoundFrames(back), 20000);
  // The next file is written in full.
  EXPECT_EQ(EncodeTone(encoder, dir / "next.mp3", 2, 44100), 1.0f);
  EXPECT_NEAR(hmtest::SoundFrames(hmtest::DecodeMp3(dir / "next.mp3")), 44100, 1152);
}

// An MP3's length is that of the sound the encoder was given: the delay and
// padding its tag declares are not counted, and the decoded sound runs right
// up to that length. Files from our LAME writer and from the ffmpeg tool (with
// an ID3 tag in front), MPEG-1 and MPEG-2.
TEST(EncoderLame, Mp3LengthLeavesOutTheEncoderDelayAndPadding) {
  TempFolder folder;
  constexpr int kLength = 88200;  // no whole number of MP3 frames
  std::vector<std::pair<std::string, int>> files;
  {
    CEncoderLame encoder(101);
    ASSERT_EQ(encoder.IsLibraryLoaded(), 1);
    encoder.SetBitrate(192);
    TQVAudioFormat format{44100, 2, 16, 16, 0, 0};
    const std::string path = folder / "lame.mp3";
    ASSERT_EQ(encoder.Open(Wx(path), &format, 1), 1);
    const std::vector<int16_t> pcm = hmtest::ToneSamples(kLength, 2);
    EXPECT_EQ(encoder.Write(pcm.data(), kLength), kLength);
    encoder.Close();
    files.emplace_back(path, kLength);
  }
  for (int rate : {44100, 22050}) {
    const std::string source = "aevalsrc=0.5*sin(2*PI*440*t)|0.25*sin(2*PI*660*t):s=" + std::to_string(rate) + ":d=2";
    const std::string path = folder / ("tool" + std::to_string(rate) + ".mp3");
    // 22050 Hz gives MPEG-2 layer III, whose highest bit rate is 160 kbps, hence the lower rate
    // for that file.
    ASSERT_TRUE(hmtest::RunFfmpeg(
        {"-f", "lavfi", "-i", source, "-c:a", "libmp3lame", "-b:a", rate == 44100 ? "192k" : "64k", path}));
    files.emplace_back(path, 2 * rate);
  }
  for (const auto& [path, frames] : files) {
    SCOPED_TRACE(path);
    const hmtest::DecodedMp3 back = hmtest::DecodeMp3(path);
    ASSERT_TRUE(back.opened);
    EXPECT_EQ(back.format.FLengthFrames, frames);
    // Near a zero crossing the tone stays under SoundFrames' threshold for a few samples, so the
    // last loud frame lies slightly before the end. The margin of 30 is still far below one MP3
    // frame.
    EXPECT_NEAR(hmtest::SoundFrames(back), frames, 30);
  }
}
