/*
 * Feeds a synthetic stereo bus to CQVRecorder and compares the files it writes with values worked
 * out separately. Bus makes the input and Expected gives the 16-bit sample each frame must become,
 * while ReadPcm or DecodeMp3 fetches the result. Every recording runs Start, Feed, Stop, and files
 * are read only after Stop, which writes out what is still pending. In threaded mode Feed returns
 * before the data reaches the file, so progress and write errors are awaited with WaitFor.
 */
#include "audio/recording/QVRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Mp3TestSupport.h"
#include "audio/codecs/DecoderAIF.h"
#include "audio/codecs/DecoderWAV.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/ReadOnlyPath.h"
#include "support/TempFolder.h"

using hmtest::TempFolder;
using hmtest::Wx;

namespace {

// Bus values and the 16-bit samples they must become.
struct Conversion {
  float in;
  int16_t out;
};
// The rule is value x 30000, cut towards zero and limited to the 16-bit range. 1.1 gives 33000 and
// is held at 32767; -0.00001 gives -0.3 and becomes 0, where rounding down would give -1. NaN must
// come out as silence.
const Conversion kConversions[] = {{0.5f, 15000},   {1.1f, 32767},  {-1.1f, -32768},
                                   {-0.00001f, 0},  {1.0f, 30000},  {-0.25f, -7500},
                                   {std::numeric_limits<float>::quiet_NaN(), 0}};
constexpr int kSpecialFrames = sizeof kConversions / sizeof kConversions[0];

// The master bus: the table's values on both channels, then the test tone.
std::vector<float> Bus(int frames) {
  // Always interleaved stereo, also for mono recorders, which mix the two channels themselves.
  std::vector<float> bus(static_cast<std::size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c)
      bus[static_cast<std::size_t>(i) * 2 + c] = i < kSpecialFrames ? kConversions[i].in : hmtest::TestTone(i, c);
  return bus;
}

// What a 16-bit file must hold for frame i of Bus (the tone within 1 step).
int16_t Expected(int frame, int channel, int channels) {
  // Both channels carry the same table value, so their average is that value again and one column
  // serves stereo and mono alike.
  if (frame < kSpecialFrames) return kConversions[frame].out;
  const float v = channels == 2 ? hmtest::TestTone(frame, channel)
                                : 0.5f * (hmtest::TestTone(frame, 0) + hmtest::TestTone(frame, 1));
  // Cuts towards zero like the recorder, unlike ToneSamples, which rounds.
  return static_cast<int16_t>(std::trunc(v * 30000.0));
}

// Polls for roughly ten seconds at most. The condition is evaluated once more after the loop, so
// it has to stay true once reached, and any side effect in it, such as a Feed, happens again.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

// Reads a whole WAV or AIFF file with the engine's own reader; samples native.
std::vector<int16_t> ReadPcm(const std::string& path, int channels) {
  std::unique_ptr<CBaseCodec> reader;
  if (path.size() >= 3 && path.substr(path.size() - 3) == "wav")
    reader = std::make_unique<CDecoderWAV>(30);
  else
    reader = std::make_unique<CDecoderAIF>(30);
  TQVAudioFormat format;
  // An empty result makes the callers' size checks fail, so a file that cannot be opened does not
  // pass unnoticed.
  if (!reader->Open(Wx(path), &format, 0)) return {};
  EXPECT_EQ(format.FSampleRate, 44100);
  EXPECT_EQ(format.FChannels, channels);
  EXPECT_EQ(format.FSampleBits, 16);
  std::vector<int16_t> samples(static_cast<std::size_t>(format.FLengthFrames) * channels);
  EXPECT_EQ(reader->Read(samples.data(), format.FLengthFrames, 0), format.FLengthFrames);
  // AIFF stores the high byte first; swapping here lets the tests compare both formats with the
  // same native values.
  if (reader->IsBigEndian())
    for (int16_t& s : samples) s = static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(s)));
  return samples;
}

std::string Head(const std::string& path, std::size_t bytes) { return TempFolder::ReadFile(path).substr(0, bytes); }

bool IsMp3(std::string path) {
  // The path is taken by value because it is lowered in place. The cast matters for non-ASCII
  // bytes, as tolower is undefined for negative values other than EOF.
  for (char& ch : path) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".mp3") == 0;
}

}  // namespace

// Each recorder writes all its rows in turn: the writers are reused.
TEST(Recorder, WritesTheBusToEveryFileTypeAndReadsBack) {
  struct Case {
    int threaded, mono;
    const char* name;
  };
  // The threaded stereo recorder takes five of these rows, switching between WAV, AIFF and MP3 and
  // writing two MP3 files in succession; the other three combinations get one row each.
  const Case cases[] = {{1, 0, "take.wav"}, {1, 0, "take.AIF"},  {1, 0, "take.MP3"}, {1, 0, "again.mp3"},
                        {1, 0, "take.aiff"}, {0, 0, "direct.wav"}, {1, 1, "mono.wav"}, {0, 1, "mono.aif"}};
  constexpr int kFirst = 44100, kLast = 22050;  // one second, then half a second
  const std::vector<float> bus = Bus(kFirst + kLast);
  TempFolder dir;
  std::map<std::pair<int, int>, std::unique_ptr<CQVRecorder>> recorders;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first use of a key creates an empty pointer, which the next line fills; later rows with
    // the same key get the same recorder.
    auto& recorder = recorders[{c.threaded, c.mono}];
    if (!recorder) recorder = std::make_unique<CQVRecorder>(c.threaded, c.mono);
    ASSERT_EQ(recorder->IsMp3Available(), 1);
    const std::string path = dir / c.name;
    const int channels = c.mono ? 1 : 2;
    ASSERT_EQ(recorder->Start(path.c_str()), 1);
    EXPECT_EQ(recorder->IsRecording(), 1);
    EXPECT_EQ(recorder->Feed(bus.data(), kFirst), kFirst);
    // The writer passes the first second on while recording.
    EXPECT_TRUE(WaitFor([&] { return recorder->GetSeconds() >= 1.0f; })) << recorder->GetSeconds();
    // Fed only after the first second has been passed on, so the ring has room and the count of
    // dropped frames must stay 0. The offset is doubled because each frame is two floats.
    EXPECT_EQ(recorder->Feed(bus.data() + kFirst * 2, kLast), kLast);
    recorder->Stop();
    EXPECT_EQ(recorder->GetSeconds(), 0.0f);
    EXPECT_EQ(recorder->IsRecording(), 0);
    EXPECT_EQ(recorder->GetDroppedFrames(), 0);
    EXPECT_EQ(recorder->Feed(bus.data(), 100), 0);

    // Everything fed before Stop is in the file.
    if (IsMp3(path)) {
      const hmtest::DecodedMp3 back = hmtest::DecodeMp3(path);
      ASSERT_TRUE(back.opened);
      EXPECT_EQ(back.format.FChannels, 2);
      EXPECT_NEAR(hmtest::SoundFrames(back), kFirst + kLast, 1152);
      std::vector<int16_t> expected;
      for (int i = 0; i < kFirst + kLast; ++i)
        for (int ch = 0; ch < 2; ++ch) expected.push_back(Expected(i, ch, 2));
      EXPECT_LT(hmtest::RelativeError(back.samples, expected), 0.1);
      const hmtest::Mp3Frames frames = hmtest::ReadMp3Frames(TempFolder::ReadFile(path));
      EXPECT_EQ(frames.tag, "Xing");  // variable bit rate
      EXPECT_TRUE(frames.lameTag);
      continue;
    }
    const std::vector<int16_t> samples = ReadPcm(path, channels);
    // Has to stop the test on a mismatch, because the loop below indexes samples by the expected
    // length.
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(kFirst + kLast) * channels);
    // Counted rather than reported one by one: a stereo file has 132300 samples, and a systematic
    // error would flood the output.
    int wrong = 0;
    for (int i = 0; i < kFirst + kLast; ++i)
      for (int ch = 0; ch < channels; ++ch) {
        const int16_t want = Expected(i, ch, channels);
        const int16_t got = samples[static_cast<std::size_t>(i) * channels + ch];
        // The table's values must match exactly; the tone may differ by one step, since it is
        // computed in floating point on both sides.
        if (i < kSpecialFrames) EXPECT_EQ(got, want) << "frame " << i;
        else if (std::abs(got - want) > 1) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Recorder, TheEndingOfThePathChoosesTheWriter) {
  struct Case {
    const char* name;
    bool withMp3;
    int started;
    std::string head;  // the file's first bytes
  };
  // The start of an MPEG-1 layer III frame header without a checksum, so the file must begin with
  // a frame and not with an ID3 tag.
  const std::string kMpegSync = "\xFF\xFB";
  const Case cases[] = {
      {"take.WAV", true, 1, "RIFF"},   {"takewav", true, 1, "RIFF"},  // the whole path's ending counts
      {"take.AIF", true, 1, "FORM"},   {"take.aiff", true, 1, "FORM"}, {"take.MP3", true, 1, kMpegSync},
      {"take.mp3", false, 0, ""},      {"take.ogg", true, 0, ""},      {"take.flac", true, 0, ""},
      {"take.wav.txt", true, 0, ""},
  };
  TempFolder dir;
  hmtest::FilteredLame noEncoder;
  // One of the entry points the encoder cannot do without; hiding it makes the whole library count
  // as unavailable.
  noEncoder.hidden = {"lame_encode_flush"};
  const TLameSymbolSource noEncoderSource = noEncoder.Source();
  CQVRecorder withMp3(1, 0);
  // Both the table and the source object are declared earlier, so they outlive the recorder that
  // is given their addresses.
  CQVRecorder withoutMp3(1, 0, &noEncoderSource);
  EXPECT_EQ(withMp3.IsMp3Available(), 1);
  EXPECT_EQ(withoutMp3.IsMp3Available(), 0);
  const std::vector<float> bus = Bus(4410);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CQVRecorder& recorder = c.withMp3 ? withMp3 : withoutMp3;
    const std::string path = dir / c.name;
    hmtest::LogCapture log;
    EXPECT_EQ(recorder.Start(Wx(path)), c.started);
    EXPECT_EQ(recorder.IsRecording(), c.started);
    EXPECT_EQ(recorder.Feed(bus.data(), 4410), c.started ? 4410 : 0);
    // Also called after a refused Start, where it must do no harm. For the others it completes the
    // file before its head is read.
    recorder.Stop();
    if (!c.started) {
      EXPECT_TRUE(log.Contains("recorder: cannot record to '" + path + "'"));
      EXPECT_FALSE(std::filesystem::exists(path));
      continue;
    }
    EXPECT_EQ(Head(path, c.head.size()), c.head);
  }
}

TEST(Recorder, StartDuringARecordingKeepsTheFirstOne) {
  TempFolder dir;
  CQVRecorder recorder(1, 0);
  const std::vector<float> bus = Bus(44100);
  ASSERT_EQ(recorder.Start((dir / "first.wav").c_str()), 1);
  EXPECT_EQ(recorder.Feed(bus.data(), 22050), 22050);
  EXPECT_EQ(recorder.Start((dir / "second.wav").c_str()), 0);
  // The second half still goes to the first file: 22050 + 22050 frames make the 44100 checked
  // below.
  EXPECT_EQ(recorder.Feed(bus.data() + 22050 * 2, 22050), 22050);
  recorder.Stop();
  recorder.Stop();  // a second Stop does nothing
  EXPECT_EQ(ReadPcm(dir / "first.wav", 2).size(), 44100u * 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "second.wav"));
}

// More than the ring holds at once: the excess is lost and counted, and the
// recording goes on without a write failure.
TEST(Recorder, AFullRingDropsFramesWithoutAWriteFailure) {
  TempFolder dir;
  CQVRecorder recorder(1, 0);
  constexpr int kFed = 4 * 44100;
  const std::vector<float> bus = Bus(kFed);
  hmtest::LogCapture log;
  ASSERT_EQ(recorder.Start((dir / "over.wav").c_str()), 1);
  // Feed reports the full count even though part of it did not fit; the loss shows only in
  // GetDroppedFrames.
  EXPECT_EQ(recorder.Feed(bus.data(), kFed), kFed);
  EXPECT_GE(recorder.GetDroppedFrames(), 44100);
  EXPECT_EQ(recorder.Feed(bus.data(), 441), 441);
  // Taken after the last Feed, so it covers both calls, whether or not the small block found room.
  const int64_t dropped = recorder.GetDroppedFrames();
  recorder.Stop();
  EXPECT_TRUE(log.Contains("frames lost"));
  EXPECT_FALSE(log.Contains("failed"));
  // Every frame is either written or counted as dropped. With 44100 dropped, for example, 176400 +
  // 441 - 44100 = 132741 frames must be in the file.
  EXPECT_EQ(ReadPcm(dir / "over.wav", 2).size(), static_cast<std::size_t>(kFed + 441 - dropped) * 2);
}

TEST(Recorder, AReadOnlyOrFullTargetIsAFailure) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "locked");
  hmtest::ReadOnlyPath locked(dir / "locked");
  CQVRecorder recorder(1, 0);
  const std::vector<float> bus = Bus(4410);
  // One recorder goes through all three types, so a failure with one writer must not spoil the
  // next.
  for (const char* name : {"take.wav", "take.aif", "take.mp3"}) {
    SCOPED_TRACE(name);
    if (locked.ok()) {
      // Nothing can be created: no recording at all.
      const std::string path = dir / ("locked/" + std::string(name));
      hmtest::LogCapture log;
      EXPECT_EQ(recorder.Start(path.c_str()), 0);
      EXPECT_EQ(recorder.IsRecording(), 0);
      EXPECT_EQ(recorder.Feed(bus.data(), 4410), 0);
      EXPECT_TRUE(log.Contains("recorder: cannot record to '" + path + "'"));
    }
    // The disk fills up during the recording: Feed reports it.
    const std::string path = dir / ("full-" + std::string(name));
    hmtest::LogCapture log;
    {
      // One block of 4410 stereo frames takes 17640 bytes as 16-bit PCM, so WAV and AIFF pass the
      // limit with the first block; MP3 needs more of them.
      hmtest::FileSizeLimit full(16384);
      ASSERT_EQ(recorder.Start(path.c_str()), 1);
      // The writer thread meets the error some time after Feed has accepted the data, so blocks
      // are fed until one is refused.
      EXPECT_TRUE(WaitFor([&] { return recorder.Feed(bus.data(), 4410) == 0; }));
      recorder.Stop();
    }
    EXPECT_TRUE(log.Contains("recorder: writing '" + path + "' failed"));
    // The next recording starts clean.
    const std::string next = dir / ("next-" + std::string(name));
    // Start has to clear the failure of the recording before, or this Feed would return 0 as well.
    ASSERT_EQ(recorder.Start(next.c_str()), 1);
    EXPECT_EQ(recorder.Feed(bus.data(), 4410), 4410);
    recorder.Stop();
    EXPECT_TRUE(std::filesystem::exists(next));
  }
}

// The audio thread keeps feeding while recordings start and stop: Stop waits
// for a Feed in progress, so every file holds whole blocks and nothing else.
TEST(Recorder, FeedingWhileRecordingsStartAndStop) {
  constexpr int kBlock = 512;
  const std::vector<float> bus = Bus(kBlock);
  for (int threaded : {1, 0}) {
    SCOPED_TRACE(threaded);
    TempFolder dir;
    CQVRecorder recorder(threaded, 0);
    std::atomic<bool> done{false};
    // Plays the audio thread: it feeds all the time, also between takes, when the recorder has to
    // ignore the blocks.
    std::thread audio([&] {
      while (!done) {
        recorder.Feed(bus.data(), kBlock);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    for (int take = 0; take < 5; ++take) {
      ASSERT_EQ(recorder.Start((dir / ("take" + std::to_string(take) + ".wav")).c_str()), 1);
      // Long enough for many blocks, at most about 150 with the pause of 200 microseconds between
      // them.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      recorder.Stop();
    }
    done = true;
    // The thread uses the recorder and the bus by reference, so it must have ended before they go
    // out of scope.
    audio.join();
    for (int take = 0; take < 5; ++take) {
      const std::vector<int16_t> samples = ReadPcm(dir / ("take" + std::to_string(take) + ".wav"), 2);
      EXPECT_GT(samples.size(), 0u);
      EXPECT_EQ(samples.size() % (kBlock * 2), 0u);
      // Every block is the same, so frame 100, well past the special values, must recur at the
      // same place in each. A partly written or shifted block would put another sample there.
      for (std::size_t i = 0; i + kBlock * 2 <= samples.size(); i += kBlock * 2)
        ASSERT_EQ(samples[i + 2 * 100], Expected(100, 0, 2)) << "block at " << i;
    }
  }
}
