/*
 * Runs the track analyser over generated audio and checks what comes out: the blocks fed to the
 * engine, the stripe file, the song record and the published result. A recording engine notes each
 * call before optionally passing it on, and a tone decoder stands in for very long files. The
 * fixture gives each test an empty song database, a Stripes folder in a temporary directory and a
 * sink that gathers results in a global list. Expected values come from a second engine fed the
 * same samples by hand, or from arithmetic at 44,100 frames and 441 waveform values per one-second
 * block.
 */
#include "analysis/TrackAnalyzer.h"

#include <gtest/gtest.h>
#include <wx/string.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BeatSignals.h"
#include "KeySignals.h"
#include "analysis/AnalysisResultQueue.h"
#include "analysis/QVAudioDetectionPexla.h"
#include "audio/codecs/CodecChain.h"
#include "analysis/KeyIndex.h"
#include "audio/codecs/StripesFolder.h"
#include "common/SongDatabase.h"
#include "effects/CpuFeatures.h"
#include "support/LogCapture.h"
#include "support/ReadOnlyPath.h"
#include "support/TempFolder.h"
#include "support/WxUtf8.h"

namespace {

constexpr int kTrackRate = 44100;

using hmtest::Wx;

// What the analyser fed to its engine.
struct TFeedLog {
  // The -1 defaults tell an engine that was never started from one started with 0 frames.
  int FTotal = -1;
  int FKeyFrames = -1;
  std::vector<int> FFrames;
  std::vector<int> FKeyFlags;
  std::vector<long> FOffsets;  // waveform position of each block
  // Base address for FOffsets, taken from the first block and null until then.
  const float* FFirst = nullptr;
};

// The standard engine, recording every Start and block; with analyse false
// the blocks go no further, which keeps long fakes quick.
class RecordingEngine : public QVAudioDetectionPexla {
 public:
  // The log is held by reference and must outlive the engine. The tests pass the fixture's FLog,
  // which outlives the analysers they create locally.
  RecordingEngine(TFeedLog& log, bool analyse) : FLog(log), FAnalyse(analyse) {}
  void Start(int totalFrames, int keyFrames) override {
    // Each Start wipes the log, so an engine used for a second file reports only that file's
    // blocks.
    FLog = TFeedLog{};
    FLog.FTotal = totalFrames;
    FLog.FKeyFrames = keyFrames;
    QVAudioDetectionPexla::Start(totalFrames, keyFrames);
  }
  void FeedInt16(const short* interleaved, int frames, int channels, float* waveform, int keyFlag) override {
    if (!FLog.FFirst) FLog.FFirst = waveform;
    FLog.FFrames.push_back(frames);
    FLog.FKeyFlags.push_back(keyFlag);
    // Pointer difference counted in floats: with one-second blocks the third one lands at 882.
    FLog.FOffsets.push_back(static_cast<long>(waveform - FLog.FFirst));
    if (FAnalyse) QVAudioDetectionPexla::FeedInt16(interleaved, frames, channels, waveform, keyFlag);
  }

 private:
  TFeedLog& FLog;
  bool FAnalyse;
};

// A decoder of any length of 16-bit stereo at 44,100 Hz for files ending
// with ".fake", delivering a 150 Hz tone without touching the disk.
class ToneDecoder : public CBaseCodec {
 public:
  explicit ToneDecoder(int frames) : CBaseCodec(kCodecOwnerAnalyzer), FLength(frames) {}
  int Open(const wxString& path, TQVAudioFormat* format, int) override {
    if (!path.EndsWith(".fake")) return 0;
    *format = TQVAudioFormat{kTrackRate, 2, 16, 16, 0, FLength};
    return 1;
  }
  int Read(void* buffer, int frames, int64_t position) override {
    // A negative position means carry on from where the last read ended.
    if (position >= 0) FPosition = static_cast<int>(position);
    // Cuts the read at the end of the tone. With 52,964,099 frames, a read of 44,100 at 52,920,000
    // delivers 44,099, and a read past the end gives 0 instead of a negative count.
    frames = std::max(0, std::min(frames, FLength - FPosition));
    auto* out = static_cast<int16_t*>(buffer);
    for (int i = 0; i < frames; ++i)
      out[2 * i] = out[2 * i + 1] =
          static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 150.0 * (FPosition + i) / kTrackRate));
    FPosition += frames;
    return frames;
  }
  int Write(const void*, int) override { return 0; }
  int IsBigEndian() override { return 0; }
  float GetSeconds() override { return static_cast<float>(FLength) / kTrackRate; }
  void Close() override {}

 private:
  int FLength;
  int FPosition = 0;
};

// One published result. As the whole-file test reads it, FA carries the bits of the tempo float,
// FB the duration in milliseconds and FText the key name.
struct TResult {
  std::string FName, FPath, FText;
  int FA = 0, FB = 0, FC = 0;
};
// Global because the sink is a plain function with no object to write to; SetUp empties it for
// each test.
std::vector<TResult> g_results;
void CollectResult(const wxString& name, const wxString& path, int a, int b, int c, const char* text) {
  // The braces follow the field order of TResult, where the text comes before the three numbers,
  // unlike the parameter order.
  g_results.push_back({name.utf8_string(), path.utf8_string(), text, a, b, c});
}

// Copies the bytes instead of converting the number, since the int holds a float's bit pattern.
float BitsToFloat(int bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Reads the file as raw floats in the machine's byte order. The division drops an incomplete float
// at the end, and the copy is sized by whole values to match.
std::vector<float> ReadStripe(const std::string& path) {
  const std::string bytes = hmtest::TempFolder::ReadFile(path);
  std::vector<float> values(bytes.size() / sizeof(float));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
  return values;
}

// Clicks at 120 BPM over C major chords, 16-bit stereo.
std::vector<short> Music(double seconds) {
  beattest::TClickTrack clicks;
  clicks.FBpm = 120.0;
  clicks.FSeconds = seconds;
  std::vector<float> mono = beattest::Clicks(clicks);
  const std::vector<float> chords = keytest::Progression(3, true, seconds);
  // Pins the length to the exact frame count, padding with silence if needed: 30.5 s gives
  // 1,345,050 frames, which the block counts rely on.
  mono.resize(static_cast<std::size_t>(std::lround(seconds * kTrackRate)), 0.0f);
  for (std::size_t i = 0; i < mono.size() && i < chords.size(); ++i) mono[i] = 0.85f * mono[i] + 0.15f * chords[i];
  return beattest::ToStereo16(mono);
}

// A 150 Hz tone of an exact frame count, for tests where the length matters and tempo or key does
// not.
std::vector<short> Tone(int frames) {
  std::vector<float> mono(frames);
  for (int i = 0; i < frames; ++i) mono[i] = 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 150.0 * i / kTrackRate));
  return beattest::ToStereo16(mono);
}

class TrackAnalyzerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadSongDatabase(Wx(FDir / "missing.zrx"));  // an empty database
    FStripes = FDir / "Stripes";
    std::filesystem::create_directory(FStripes);
    SetStripesFolder(Wx(FStripes));
    g_results.clear();
    SetAnalysisResultSink(CollectResult);
  }
  void TearDown() override {
    // The sink, the folder and the database are global, so they are detached from this test's
    // objects before the next test runs.
    SetAnalysisResultSink(nullptr);
    SetStripesFolder(wxString());
    SaveSongDatabase(Wx(FDir / "teardown.zrx"));
  }
  std::string Wav(const std::string& name, const std::vector<short>& stereo) {
    const std::string path = FDir / name;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_TRUE(keytest::WriteWav(path, stereo, 2, kTrackRate));
    return path;
  }
  // The suffix is added to the full file name, extension included: "Track one.wav" becomes "Track
  // one.wav.zs2".
  std::string Stripe(const std::string& name) const { return FStripes + "/" + name + ".zs2"; }

  hmtest::TempFolder FDir;
  std::string FStripes;
  TFeedLog FLog;
};

// Durations sit on and just above the limits: 60 s still uses the first row, 60.01 s the next. A
// limit changed from "greater" to "greater or equal" would fail at 60, 120, 600 and 900.
TEST(TrackAnalyzerKeyWindow, LastStrictlyExceededRowWins) {
  const struct {
    float seconds, start, length;
  } cases[] = {{0.5f, 0.0f, 1.0f},     {60.0f, 0.0f, 1.0f},    {60.01f, 0.0f, 0.9f},  {120.0f, 0.0f, 0.9f},
               {120.01f, 0.1f, 0.75f}, {240.01f, 0.2f, 0.6f},  {360.01f, 0.25f, 0.45f},
               {600.0f, 0.25f, 0.45f}, {600.01f, 0.3f, 0.3f},  {900.0f, 0.3f, 0.3f},  {900.01f, 0.05f, 0.15f},
               {1200.99f, 0.05f, 0.15f}};
  for (const auto& c : cases) {
    const TKeyWindow w = KeyWindowForDuration(c.seconds);
    EXPECT_EQ(w.FStart, c.start) << c.seconds;
    EXPECT_EQ(w.FLength, c.length) << c.seconds;
  }
}

// 30.5 s: 31 blocks, the last one half full, all in the key window; 13,671
// waveform values; the result record and the song record carry the same
// findings (the loudest sample among them), and a record stored before keeps
// the DJ's cues, loops and EQ.
TEST_F(TrackAnalyzerTest, AnalysesAWholeFileAndKeepsTheDeckFieldsOfItsRecord) {
  const std::vector<short> music = Music(30.5);
  const std::string path = Wav("Track one.wav", music);
  // The same samples fed straight to an engine, block by block.
  QVAudioDetectionPexla reference;
  // The offsets decide the size of the beat marks, and the stripe is compared value for value, so
  // they must match what the analyser uses.
  reference.SetBeatOffsets(55.0f, 65.0f);
  reference.Start(static_cast<int>(music.size() / 2), static_cast<int>(music.size() / 2));
  // Every block owns 441 slots, even the half-full last one, hence 31 x 441 = 13,671 values.
  std::vector<float> expected(31 * 441, 0.0f);
  for (int i = 0; i < 31; ++i)
    reference.FeedInt16(music.data() + 2 * 44100 * i, i < 30 ? 44100 : 22050, 2, expected.data() + 441 * i, 1);
  // Writes the beat marks into the expected values, so it has to run before the comparison with
  // the stripe.
  ASSERT_EQ(reference.detectAudioFeatures(expected.data(), static_cast<int>(expected.size()), 0), 1);
  char expectedKey[128] = "";
  reference.GetKey(expectedKey);
  ASSERT_EQ(KeyIndexFromName(expectedKey), KeyIndexFromName("C"));

  // The old record mixes fields that must survive, such as cues, loops and EQ, with a tempo of 77
  // that the analysis must replace.
  TQVSongRecord before;
  InitSongRecord(before);
  before.FName = "Track one.wav";
  before.FCues[0] = 1234;
  before.FCues[9] = 99;
  before.FLoopIn[2] = 500;
  before.FLoopOut[2] = 900;
  before.FEqMid = 0.25f;
  before.FCurrentCue = 3;
  before.FBpm = 77.0f;
  ASSERT_EQ(StoreSongRecord(before), 1);

  CTrackAnalyzer analyzer(std::make_unique<RecordingEngine>(FLog, true));
  analyzer.AnalyzeFile(Wx(path));

  const int total = 1345050;
  EXPECT_EQ(FLog.FTotal, total);
  // At 30.5 s the key window starts at 0 and has length 1.0, so the key frames equal the whole
  // track.
  EXPECT_EQ(FLog.FKeyFrames, total);
  ASSERT_EQ(FLog.FFrames.size(), 31u);
  for (int i = 0; i < 31; ++i) {
    EXPECT_EQ(FLog.FFrames[i], i < 30 ? 44100 : 22050) << i;
    EXPECT_EQ(FLog.FKeyFlags[i], 1) << i;
    EXPECT_EQ(FLog.FOffsets[i], 441L * i) << i;
  }
  const std::vector<float> stripe = ReadStripe(Stripe("Track one.wav"));
  EXPECT_EQ(stripe.size(), 13671u);
  EXPECT_TRUE(stripe == expected);  // values and beat marks
  ASSERT_EQ(g_results.size(), 1u);
  const TResult& result = g_results[0];
  EXPECT_EQ(result.FName, "Track one.wav");
  EXPECT_EQ(result.FPath, path);
  EXPECT_EQ(BitsToFloat(result.FA), reference.GetBPM());
  EXPECT_EQ(result.FB, 30500);
  EXPECT_EQ(result.FC, -1);
  EXPECT_EQ(result.FText, expectedKey);

  TQVSongRecord after;
  ASSERT_EQ(GetSongRecord("Track one.wav", after), 1);
  EXPECT_EQ(after.FBpm, BitsToFloat(result.FA));
  EXPECT_EQ(after.FDurationMs, 30500);
  EXPECT_EQ(after.FPitchKey, KeyIndexFromName("C"));
  EXPECT_EQ(after.FPGainSet, 1);
  EXPECT_EQ(after.FPGain, reference.GetGain());
  // The loudest sample of either channel, full scale 1.0.
  int loudest = 0;
  // Widened to int before taking the absolute value: -32768 becomes 32768, which a short can't
  // hold, and gives a peak of exactly 1.0.
  for (short v : music) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
  EXPECT_FLOAT_EQ(reference.GetPeak(), loudest / 32768.0f);
  EXPECT_EQ(after.FPeak, reference.GetPeak());
  EXPECT_EQ(after.FCues[0], 1234);
  EXPECT_EQ(after.FCues[9], 99);
  EXPECT_EQ(after.FLoopIn[2], 500);
  EXPECT_EQ(after.FLoopOut[2], 900);
  EXPECT_EQ(after.FEqMid, 0.25f);
  EXPECT_EQ(after.FCurrentCue, 3);
}

TEST_F(TrackAnalyzerTest, RaisedStopFlagEndsBeforeTheNextBlockAndStoresNothing) {
  const std::string path = Wav("Stopped.wav", Music(5.0));
  // Declared before the analyser, which is given its address, so the flag is destroyed after it.
  std::atomic<int> stop{1};
  CTrackAnalyzer analyzer(std::make_unique<RecordingEngine>(FLog, true));
  analyzer.SetStopFlag(&stop);
  analyzer.AnalyzeFile(Wx(path));
  EXPECT_TRUE(FLog.FFrames.empty());
  TQVSongRecord record;
  EXPECT_EQ(GetSongRecord("Stopped.wav", record), 0);
  // The same analyser runs again once the flag is lowered, which shows that a stopped run leaves
  // it usable: 5 s make five blocks.
  stop.store(0);
  analyzer.AnalyzeFile(Wx(path));
  EXPECT_EQ(FLog.FFrames.size(), 5u);
}

TEST_F(TrackAnalyzerTest, FiveMinutesListenToTheMiddleForTheKey) {
  const std::string path = Wav("Long.wav", std::vector<short>(300 * kTrackRate * 2, 0));
  CTrackAnalyzer analyzer(std::make_unique<RecordingEngine>(FLog, false));
  analyzer.AnalyzeFile(Wx(path));
  // 300 s falls in the row with start 0.2 and length 0.6. The window opens at 60 s and lasts 180
  // s: 180 x 44,100 = 7,938,000 frames, or blocks 60 to 239.
  EXPECT_EQ(FLog.FKeyFrames, 7938000);
  ASSERT_EQ(FLog.FKeyFlags.size(), 300u);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(FLog.FKeyFlags[i], i >= 60 && i <= 239 ? 1 : 0) << i;
}

// Length limits: the last whole second allowed and the first refused, an
// empty file and a missing one. Refused files leave no trace at all.
TEST_F(TrackAnalyzerTest, LengthLimits) {
  // The first two lengths differ by a single frame: 52,964,099 makes 1,200 full blocks and one of
  // 44,099, while 52,964,100 is a full 1,201 s and is refused.
  const struct {
    const char* name;
    int frames;  // -1: no file; -2: an empty WAV
    int blocks;  // 0: nothing happens
  } cases[] = {{"longest.fake", 1200 * kTrackRate + 44099, 1201},
               {"too long.fake", 1201 * kTrackRate, 0},
               {"empty.wav", -2, 0},
               {"missing.wav", -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FLog = TFeedLog{};
    g_results.clear();
    const std::string path = FDir / c.name;
    // The .fake files are empty placeholders on disk, as their sound comes from the decoder. The
    // -1 case creates nothing.
    if (c.frames == -2) Wav(c.name, {});
    else if (c.frames >= 0) hmtest::TempFolder::WriteFile(path, "");
    CTrackAnalyzer analyzer(std::make_unique<RecordingEngine>(FLog, false));
    if (c.frames >= 0) {
      ASSERT_EQ(analyzer.CodecChain()->RegisterDecoder(new ToneDecoder(c.frames)), 1);
    }
    hmtest::LogCapture log;
    analyzer.AnalyzeFile(Wx(path));
    TQVSongRecord record;
    const bool stored = GetSongRecord(c.name, record) == 1;
    EXPECT_EQ(static_cast<int>(FLog.FFrames.size()), c.blocks);
    EXPECT_EQ(stored, c.blocks > 0);
    EXPECT_EQ(g_results.size(), c.blocks > 0 ? 1u : 0u);
    EXPECT_EQ(std::filesystem::exists(Stripe(c.name)), c.blocks > 0);
    // A refused file must not even get as far as a failed attempt to write its stripe.
    EXPECT_FALSE(log.Contains("stripe"));
    if (c.blocks > 0) {
      EXPECT_EQ(FLog.FFrames.back(), 44099);
      // Rounded, not cut: 52,964,099 / 44.1 is about 1,200,999.98, stored as 1,201,000 ms.
      EXPECT_EQ(record.FDurationMs, static_cast<int>(std::rint(c.frames / 44.1)));
    }
  }
}

// Short tails and short files: a last block under 256 frames delivers nothing
// and its values stay 0; under ten seconds there is no tempo; under 50 ms no
// full loudness window, so no gain is stored as set.
TEST_F(TrackAnalyzerTest, ShortTailsAndShortFiles) {
  // The first file is nine full blocks plus a tail of 100 frames. The second is a single block of
  // 1,764 frames, 40 ms: enough to deliver values, too short for a loudness window.
  const struct {
    const char* name;
    int frames;
    int lastFrames;
    int gainSet;
  } cases[] = {{"tail.wav", 9 * kTrackRate + 100, 0, 1}, {"blip.wav", 1764, 1764, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQVSongRecord old;
    // The old gain and tempo are set on purpose: a new analysis that finds neither must reset them
    // to 0, not keep them as it keeps the cues.
    InitSongRecord(old);
    old.FName = c.name;
    old.FPGain = 3.0f;
    old.FPGainSet = 1;
    old.FBpm = 128.0f;
    ASSERT_EQ(StoreSongRecord(old), 1);
    CTrackAnalyzer analyzer(std::make_unique<RecordingEngine>(FLog, true));
    analyzer.AnalyzeFile(Wx(Wav(c.name, Tone(c.frames))));
    ASSERT_FALSE(FLog.FFrames.empty());
    // The short tail still reaches the engine as a block, but with 0 frames, so its 441 values
    // remain in the stripe.
    EXPECT_EQ(FLog.FFrames.back(), c.lastFrames);
    const std::vector<float> stripe = ReadStripe(Stripe(c.name));
    const std::size_t blocks = FLog.FFrames.size();
    ASSERT_EQ(stripe.size(), 441 * blocks);
    const auto peak = [&](std::size_t from, std::size_t to) {
      float p = 0.0f;
      for (std::size_t i = from; i < to; ++i) p = std::max(p, std::fabs(stripe[i]));
      return p;
    };
    const std::size_t lastBlock = 441 * (blocks - 1);
    EXPECT_EQ(peak(lastBlock, stripe.size()) > 0.0f, c.lastFrames > 0);
    // With one block there is nothing before the last, and the peak of an empty range would be 0.
    if (blocks > 1) {
      EXPECT_GT(peak(0, lastBlock), 0.0f);
    }
    TQVSongRecord record;
    ASSERT_EQ(GetSongRecord(c.name, record), 1);
    EXPECT_EQ(record.FBpm, 0.0f);
    EXPECT_EQ(record.FPGainSet, c.gainSet);
    if (!c.gainSet) {
      EXPECT_EQ(record.FPGain, 0.0f);
    }
  }
}

// A waveform file that cannot be written is logged; the record and the
// result still come.
TEST_F(TrackAnalyzerTest, UnwritableStripesStillStoreTheRecord) {
  const std::string path = Wav("Stuck.wav", Tone(3 * kTrackRate));
  for (bool unset : {false, true}) {
    SCOPED_TRACE(unset ? "no Stripes folder" : "read-only Stripes folder");
    // Clears what the first pass stored, so the second pass has to produce its own record and
    // result.
    RemoveSongRecord("Stuck.wav");
    g_results.clear();
    hmtest::ReadOnlyPath readOnly(FStripes);
    // Skipping leaves the whole test, so the pass without a folder does not run either.
    if (!unset && !readOnly.ok()) {
      GTEST_SKIP() << "cannot make a folder read-only here";
    }
    if (unset) SetStripesFolder(wxString());
    CTrackAnalyzer analyzer;
    hmtest::LogCapture log;
    analyzer.AnalyzeFile(Wx(path));
    EXPECT_TRUE(log.Contains("can not write stripe"));
    EXPECT_FALSE(std::filesystem::exists(Stripe("Stuck.wav")));
    // With no folder set, a path built from the bare name would land in the working directory.
    EXPECT_FALSE(std::filesystem::exists("Stuck.wav.zs2"));
    TQVSongRecord record;
    EXPECT_EQ(GetSongRecord("Stuck.wav", record), 1);
    EXPECT_EQ(record.FDurationMs, 3000);
    EXPECT_EQ(g_results.size(), 1u);
  }
}

// The analysis thread runs without denormal numbers, whoever started it.
TEST_F(TrackAnalyzerTest, SwitchesItsThreadToFlushToZero) {
  unsigned after = 0;
  std::thread worker([&] {
    // Clears flush-to-zero (0x8000) and denormals-are-zero (0x0040) first, so that the bit found
    // afterwards can only have been set during the analyser's lifetime on this thread.
    _mm_setcsr(_mm_getcsr() & ~0x8040u);  // threads inherit the mode of their creator
    CTrackAnalyzer analyzer;
    // The file does not exist, so the mode must be switched even when nothing can be decoded.
    analyzer.AnalyzeFile(Wx(FDir / "missing.wav"));
    after = _mm_getcsr();
  });
  // The join also makes the worker's write to the captured variable visible here.
  worker.join();
  EXPECT_EQ(after & 0x8000u, 0x8000u);  // flush-to-zero on every processor
}

// The file is real and long enough to analyse, so the missing record and result come from the
// release alone.
TEST_F(TrackAnalyzerTest, ReleasedAnalyserDoesNothing) {
  const std::string path = Wav("Gone.wav", Tone(2 * kTrackRate));
  CTrackAnalyzer analyzer;
  analyzer.Release();
  EXPECT_EQ(analyzer.CodecChain(), nullptr);
  analyzer.AnalyzeFile(Wx(path));
  TQVSongRecord record;
  EXPECT_EQ(GetSongRecord("Gone.wav", record), 0);
  EXPECT_TRUE(g_results.empty());
}

}  // namespace
