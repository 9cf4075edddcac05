/*
 * Checks key detection from single segments up to whole WAV files, using generated progressions
 * whose key is known. Most tests go through a detector in the order Start, Feed, Finish and
 * compare the result's text; the others call the segment analysis, the scorer or the file reader
 * directly. Log captures confirm that rejected input is also reported, and they are cleared
 * between cases so that an earlier message cannot satisfy a later check.
 */
#include "analysis/KeyDetector.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "KeySignals.h"
#include "analysis/MusicalKey.h"
#include "analysis/KeyIndex.h"
#include "support/LogCapture.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSegment = kKeySegmentLength;

// Runs one track through a detector in blocks of one second.
std::string Detect(const std::vector<float>& samples, int keySamples, bool verbose = false) {
  KeyDetector detector;
  // Expectations rather than assertions, because a GoogleTest ASSERT cannot be used in a function
  // that returns a value.
  EXPECT_EQ(detector.Start(keySamples, kRate), 1);
  for (std::size_t at = 0; at < samples.size(); at += kRate)
    detector.Feed(samples.data() + at, static_cast<int>(std::min<std::size_t>(kRate, samples.size() - at)), 1);
  // Filled beforehand so that a Finish that writes nothing shows up as a wrong key.
  char out[kKeyResultTextSize] = "junk";
  EXPECT_EQ(detector.Finish(out, verbose), 1);
  return out;
}

std::string Text(const KeyResult& result, bool verbose) {
  char out[kKeyResultTextSize];
  result.ToText(out, verbose);
  return out;
}

// A folder for one test's files, removed with its contents when the test ends, also when an ASSERT
// leaves the test early.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and process id keep tests running in parallel out of each other's folders.
    FPath = std::filesystem::temp_directory_path() /
            (std::string("hm_key_") + info->name() + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(FPath);
  }
  ~TempFolder() { std::filesystem::remove_all(FPath); }
  std::string File(const char* name) const { return (FPath / name).string(); }

 private:
  std::filesystem::path FPath;
};

std::vector<short> ToStereo16(const std::vector<float>& mono) {
  std::vector<short> out(mono.size() * 2);
  for (std::size_t i = 0; i < mono.size(); ++i) {
    // Samples must stay within about 1.63 either way to fit 16 bits at this scale.
    out[2 * i] = static_cast<short>(std::lround(mono[i] * 20000.0f));
    // The right channel is the left inverted at half level, 20000 beside -10000, so the two differ
    // without cancelling out when summed.
    out[2 * i + 1] = static_cast<short>(-out[2 * i] / 2);
  }
  return out;
}

}  // namespace

TEST(KeyDetector, FindsGeneratedKeys) {
  struct Case {
    // Counted in semitones from A, so 3 is C and 9 is F#.
    int pitchClass;
    bool major;
    const char* name;
    int keyIndex;  // what the song records store
  } cases[] = {{0, false, "Am", 13}, {3, true, "C", 4},   {7, true, "E", 8},
               {9, false, "F#m", 22}, {1, true, "A#", 2}, {5, false, "Dm", 18}};
  for (const auto& c : cases) {
    const std::vector<float> track = keytest::Progression(c.pitchClass, c.major, 30.0);
    const std::string key = Detect(track, static_cast<int>(track.size()));
    EXPECT_EQ(key, c.name);
    EXPECT_EQ(KeyIndexFromName(key.c_str()), c.keyIndex) << key;
  }
}

TEST(KeyDetector, SecondHalfOfTheWindowDecides) {
  // A 20 s window: the scorer starts afresh after the segment at which the
  // analysed audio first passes 10 s, the 54th.
  const int window = 20 * kRate;
  const std::vector<float> cMajor = keytest::Progression(3, true, 20.0);
  // With 54 segments of music, all of it goes to the scorer that is thrown away and the rest is
  // silence, so no key comes out. The 55th is the first that the fresh scorer hears, and it is
  // enough for a key.
  for (int tonalSegments : {54, 55}) {
    std::vector<float> track(cMajor.begin(), cMajor.begin() + tonalSegments * kSegment);
    // Pads with silence to the full window, so that only the amount of music differs between the
    // two runs.
    track.resize(window, 0.0f);
    EXPECT_EQ(Detect(track, window).empty(), tonalSegments == 54) << tonalSegments;
  }

  // C major, then F# major: only the second half counts.
  std::vector<float> track(cMajor.begin(), cMajor.begin() + window / 2);
  const std::vector<float> fSharp = keytest::Progression(9, true, 10.0);
  track.insert(track.end(), fSharp.begin(), fSharp.end());
  EXPECT_EQ(Detect(track, window), "F#");
}

TEST(KeyDetector, NothingToDecide) {
  const std::vector<float> tone = keytest::Progression(0, false, 1.0);
  // A window under two segments: the one segment fed already passes half of
  // it, and the fresh scorer after it hears nothing.
  const std::vector<float> one(tone.begin(), tone.begin() + kSegment);
  // Half of this window is kSegment - 50 samples, which a single segment exceeds.
  EXPECT_EQ(Detect(one, 2 * kSegment - 100, true), "[key: ->, accuracy: 0.010000]");
  // Fewer samples than a segment: nothing analysed, yet a finished track.
  EXPECT_EQ(Detect(std::vector<float>(tone.begin(), tone.begin() + kSegment - 1), kRate), "");
  // Silence leaves the filters empty.
  EXPECT_EQ(Detect(std::vector<float>(3 * kRate, 0.0f), 3 * kRate, true), "[key: ->, accuracy: 0.010000]");

  KeyDetector detector;
  char out[kKeyResultTextSize] = "junk";
  EXPECT_EQ(detector.Feed(tone.data(), kSegment, 1), 0);  // not started
  // A failed Finish still empties the text, so a caller does not read an old result.
  EXPECT_EQ(detector.Finish(out, false), 0);
  EXPECT_STREQ(out, "");
  ASSERT_EQ(detector.Start(kRate, kRate), 1);
  EXPECT_EQ(detector.Finish(out, false), 0);  // started, never fed
  // A new Start is needed here: the detector has to be usable again after a Finish that failed.
  ASSERT_EQ(detector.Start(kRate, kRate), 1);
  EXPECT_EQ(detector.Feed(tone.data(), kSegment * 2, 1), kSegment * 2);
  EXPECT_EQ(detector.Finish(out, false), 1);
  EXPECT_EQ(detector.Finish(out, false), 0);  // the track has ended
  // This looks at the text after the second Finish, which has cleared whatever the first one
  // wrote.
  EXPECT_STREQ(out, "");

  hmtest::LogCapture log;
  EXPECT_EQ(detector.Start(kRate, 0), 0);
  EXPECT_TRUE(log.Contains("KeyDetector::Start(): bad sample rate 0"));
}

TEST(KeyDetector, FeedFormsAgree) {
  const std::vector<float> mono = keytest::Progression(7, false, 12.0);
  const int frames = static_cast<int>(mono.size());
  // The verbose text includes the accuracy to six decimals, so the comparisons below cover more
  // than the key's name.
  const std::string expected = Detect(mono, frames, true);
  // Searching backwards from position 0 tests only whether the text starts with this prefix.
  ASSERT_EQ(expected.rfind("[key: Em->, accuracy: ", 0), 0u) << expected;

  // The whole track in one call: nothing is dropped.
  KeyDetector detector;
  char out[kKeyResultTextSize];
  // The same detector is started again for each form of input, so the test also fails if anything
  // is left over from the previous track.
  detector.Start(frames, kRate);
  EXPECT_EQ(detector.Feed(mono.data(), frames, 1), frames);
  detector.Finish(out, true);
  EXPECT_EQ(out, expected);

  // Interleaved: only the first channel counts.
  std::vector<float> stereo(mono.size() * 2);
  for (std::size_t i = 0; i < mono.size(); ++i) {
    stereo[2 * i] = mono[i];
    // A full-scale alternating signal that would disturb the result if the second channel were
    // mixed in.
    stereo[2 * i + 1] = i % 2 ? 1.0f : -1.0f;
  }
  detector.Start(frames, kRate);
  // Blocks of 10,000 frames cut the track at other places than the one-second blocks did. The
  // offset is doubled because each frame holds two floats.
  for (int at = 0; at < frames; at += 10000)
    detector.Feed(stereo.data() + 2 * at, std::min(10000, frames - at), 2);
  detector.Finish(out, true);
  EXPECT_EQ(out, expected);

  // 16-bit input is taken unscaled: the same as floats of the same values.
  std::vector<short> pcm(stereo.size());
  std::vector<float> pcmAsFloat(mono.size());
  for (std::size_t i = 0; i < stereo.size(); ++i) pcm[i] = static_cast<short>(std::lround(stereo[i] * 30000.0f));
  // A float holds every 16-bit value exactly, so this loses nothing.
  for (std::size_t i = 0; i < mono.size(); ++i) pcmAsFloat[i] = pcm[2 * i];
  detector.Start(frames, kRate);
  EXPECT_EQ(detector.FeedInt16(pcm.data(), frames, 2), frames);
  detector.Finish(out, true);
  // Compared with a fresh run and not with the earlier text, because rounding to whole numbers has
  // changed the samples slightly.
  EXPECT_EQ(out, Detect(pcmAsFloat, frames, true));
}

TEST(KeyDetector, SegmentAnalysis) {
  const std::vector<float> tone = keytest::Progression(3, true, 1.0);
  double chroma[12];
  double work[12];
  hmtest::LogCapture log;

  KeyScorer scorer;
  EXPECT_EQ(analyzeSegment(tone.data(), 0, kRate, chroma, scorer, work), 0);
  // The bank is looked up at half the sample rate, and 1 / 2 is 0 in whole numbers. The segment is
  // skipped with a log message, yet the call still returns 1.
  EXPECT_EQ(analyzeSegment(tone.data(), 1, 1, chroma, scorer, work), 1);  // no bank for rate 0
  EXPECT_TRUE(log.Contains("analyzeSegment(): error"));
  std::vector<float> broken(tone.begin(), tone.begin() + kSegment);
  // One NaN is enough: any sum it enters becomes NaN too.
  broken[4000] = std::numeric_limits<float>::quiet_NaN();
  log.Clear();
  EXPECT_EQ(analyzeSegment(broken.data(), 1, kRate, chroma, scorer, work), 1);
  EXPECT_TRUE(log.Contains("analyzeSegment(): error"));
  // The scorer reports itself empty while chroma is still pending, so without the flush the next
  // check could pass even if a bad segment had been added.
  scorer.Flush();
  EXPECT_TRUE(scorer.IsEmpty());  // skipped segments leave nothing behind
  EXPECT_FALSE(debugKeyScores(scorer)->FKey->IsKnown());

  // analyzeSamples uses the rate it is given as the bank's rate, and adds.
  EXPECT_EQ(analyzeSegment(tone.data(), 1, kRate, chroma, scorer, work), 1);
  double added[12] = {};
  KeyScorer other;
  // Half the rate matches what the segment call above used for its bank. Two calls into the zeroed
  // array must therefore give twice its chroma.
  EXPECT_EQ(analyzeSamples(tone.data(), 0, kSegment, 0.05, kRate / 2, other, added, work), 1);
  EXPECT_EQ(analyzeSamples(tone.data(), 0, kSegment, 0.05, kRate / 2, other, added, work), 1);
  for (int n = 0; n < 12; ++n) EXPECT_NEAR(added[n], 2 * chroma[n], 1e-12 * chroma[n]) << n;
  EXPECT_EQ(analyzeSamples(tone.data(), 0, kSegment, 0.05, 0, other, added, work), 0);
}

TEST(KeyDetector, ScorerAndRanking) {
  KeyScorer scorer;
  double chroma[12] = {};
  chroma[3] = chroma[7] = chroma[10] = 1.0;  // C, E, G
  scorer.AddChroma(chroma, 0.05, 12);
  scorer.AddChroma(chroma, 0.05, 12);
  EXPECT_TRUE(scorer.IsEmpty());  // 0.1 s pending is not yet beyond 0.1 s
  scorer.AddChroma(chroma, 0.05, 12);
  EXPECT_FALSE(scorer.IsEmpty());
  // The whole 0.15 s is handed on at once; nothing above the 0.1 s limit is carried over.
  EXPECT_EQ(scorer.PendingSeconds(), 0.0);

  const std::optional<KeyResult> ranked = debugKeyScores(scorer);
  ASSERT_TRUE(ranked);
  EXPECT_EQ(Text(*ranked, false), "C");
  EXPECT_EQ(ranked->FSecondKey, NoKey());
  EXPECT_GT(ranked->FAccuracy, 0.0);
  EXPECT_LE(ranked->FAccuracy, 1.0);
  char expected[kKeyResultTextSize];
  // Built from the accuracy just measured, so this checks the layout of the text and not a
  // particular value.
  std::snprintf(expected, sizeof expected, "[key: C->, accuracy: %f]", ranked->FAccuracy);
  EXPECT_EQ(Text(*ranked, true), expected);

  // A scorer that heard nothing still yields a result, one without a key, and not an empty
  // optional.
  const std::optional<KeyResult> empty = debugKeyScores(KeyScorer());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->FKey, NoKey());
  EXPECT_EQ(empty->FAccuracy, 0.0);
  EXPECT_EQ(Text(KeyResult(), true), "[key: ->, accuracy: 0.000010]");
}

TEST(KeyDetector, DetectKeyFromWav) {
  TempFolder folder;
  hmtest::LogCapture log;
  EXPECT_FALSE(detectKey(folder.File("missing.wav").c_str()));
  EXPECT_TRUE(log.Contains("detectKey(): error opening file '" + folder.File("missing.wav") + "'"));
  EXPECT_FALSE(detectKey(nullptr));

  // Shorter than its header.
  const std::string tiny = folder.File("tiny.wav");
  // The temporary stream closes at the end of the statement, so the four bytes are on disk before
  // the file is read.
  std::ofstream(tiny) << "RIFF";
  log.Clear();
  EXPECT_FALSE(detectKey(tiny.c_str()));
  EXPECT_TRUE(log.Contains("shorter than a WAV header"));

  // Not 16-bit stereo at 44,100 Hz.
  const std::vector<short> some(8, 100);
  // Each case breaks one condition only: the first the channel count, the second the rate.
  struct Format {
    int channels;
    int rate;
  } wrong[] = {{1, 44100}, {2, 48000}};
  for (const auto& f : wrong) {
    const std::string path = folder.File("wrong.wav");
    // Stops the test if writing fails, since a missing file would be refused as well, for another
    // reason.
    ASSERT_TRUE(keytest::WriteWav(path, some, f.channels, f.rate));
    log.Clear();
    EXPECT_FALSE(detectKey(path.c_str())) << f.channels << " " << f.rate;
    EXPECT_TRUE(log.Contains("is not a 16-bit stereo 44,100 Hz WAV file"));
  }

  // A header and no audio: no key.
  const std::string empty = folder.File("empty.wav");
  ASSERT_TRUE(keytest::WriteWav(empty, {}, 2, kRate));
  // Unlike the refused files above, a valid file without audio gives a result.
  std::optional<KeyResult> result = detectKey(empty.c_str());
  ASSERT_TRUE(result);
  EXPECT_EQ(Text(*result, true), "[key: ->, accuracy: 0.010000]");

  // 12.3 s of G major; the last block is short and gets filled up.
  const std::string music = folder.File("g.wav");
  ASSERT_TRUE(keytest::WriteWav(music, ToStereo16(keytest::Progression(10, true, 12.3)), 2, kRate));
  result = detectKey(music.c_str());
  ASSERT_TRUE(result);
  EXPECT_EQ(Text(*result, false), "G");
  EXPECT_GT(result->FAccuracy, 0.1);
}
