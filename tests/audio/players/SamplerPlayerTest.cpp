// Sampler pads: loading with the frame limit and the stored cue range, tempo,
// the render (rate, loop, direction, end), sync to a deck and a load while
// the audio thread renders.
#include "audio/players/CSamplerPlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "analysis/KeySignals.h"
#include "audio/FakeDeckReader.h"
#include "audio/deck/SoundSource.h"
#include "common/LanguageTexts.h"
#include "common/SongDatabase.h"
#include "support/AnsweringDialogGateway.h"
#include "support/TempFolder.h"

namespace {

using decktest::FakeDeckReader;
using decktest::FakeLeft;

const wxString kPadPath("/samples/Pad.wav");

std::unique_ptr<CSamplerPlayer> MakePad(int length) {
  return std::make_unique<CSamplerPlayer>(3, std::make_unique<FakeDeckReader>(length));
}

std::vector<float> RenderPad(CSamplerPlayer& pad, int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames) * 2, 99.0f);
  pad.Render(out.data(), frames);
  return out;
}

// A sample whose frame k holds 1000 + k on the left, its negation right.
std::vector<int16_t> Ramp(int frames) {
  std::vector<int16_t> s(static_cast<std::size_t>(frames) * 2);
  for (int k = 0; k < frames; ++k) {
    s[2 * k] = static_cast<int16_t>(1000 + k);
    s[2 * k + 1] = static_cast<int16_t>(-(1000 + k));
  }
  return s;
}
float PadRampAt(double position) { return static_cast<float>((1000.0 + position) / 32768.0); }

// The frame the pad plays at rate 0 after a start: where the sample begins.
float FirstFrame(CSamplerPlayer& pad) {
  pad.SetRate(0.0);
  pad.Play(1);
  return RenderPad(pad, 1)[0];
}

// Reports what it is told to, and delivers only part of what it reports.
class ShortReader : public FakeDeckReader {
 public:
  ShortReader(int reported, int delivered) : FakeDeckReader(delivered), FReported(reported) {}
  int Open(const wxString& path, TQVAudioFormat* format, int maxFrames) override {
    FakeDeckReader::Open(path, format, maxFrames);
    format->FLengthFrames = FReported;
    return 1;
  }

 private:
  int FReported;
};

// A deck whose tempo the test sets.
class TempoDeck : public CSoundSource {
 public:
  explicit TempoDeck(const std::string& folder)
      : CSoundSource(0, wxString::FromUTF8(folder + "/"), std::make_unique<FakeDeckReader>(44100), 0) {}
  float GetBPM() override { return FBpm; }
  float FBpm = 0.0f;
};

struct TDeckPhase {
  int FBeat = 22050;
  float FPhase = 0.0f;
};
TDeckPhase g_deckPhase;
CSoundSource* g_leadingDeck = nullptr;
const TSamplerDeckHooks kHooks = {
    [] { return g_leadingDeck; },
    [](CSoundSource*, int* position, int* beat, float* phase, int* index) {
      *position = 0;
      *beat = g_deckPhase.FBeat;
      *phase = g_deckPhase.FPhase;
      *index = 0;
    }};

class SamplerPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadSongDatabase(wxString::FromUTF8(FFolder / "db.zrx"));  // missing: an empty database
    SetSamplerDeckHooks(&kHooks);
  }
  void TearDown() override {
    SetSamplerDeckHooks(nullptr);
    g_leadingDeck = nullptr;
  }
  hmtest::TempFolder FFolder;
};

TEST_F(SamplerPlayer, LoadsBetweenOneFrameAndThirtySeconds) {
  const struct {
    int length;  // -1: the file does not open
    int loads;
  } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {kSamplerMaxFrames, 1}, {kSamplerMaxFrames + 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    auto pad = MakePad(c.length);
    EXPECT_EQ(pad->LoadSample(kPadPath), c.loads);
    EXPECT_EQ(pad->IsLoaded(), c.loads);
    EXPECT_EQ(pad->GetLength(), c.loads ? c.length : 0);
    EXPECT_EQ(pad->GetFilePath(), kPadPath);  // kept even when refused
  }
}

TEST_F(SamplerPlayer, StoredCueRangeIsUsedOnlyWhenItLiesInsideTheFile) {
  constexpr int kFile = 200000;
  const struct {
    int cueIn, cueOut;
    int start, length;
  } cases[] = {
      {44100, 132299, 44100, 88200},  // the range, both ends included
      {0, 132299, 0, kFile},          // no cue-in
      {132299, 44100, 0, kFile},      // out of order
      {44100, 44100, 0, kFile},       // empty
      {44100, kFile, 0, kFile},       // cue-out past the last frame
      {44100, kFile - 1, 44100, kFile - 44100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cueIn << ".." << c.cueOut);
    TQVSongRecord record;
    InitSongRecord(record);
    record.FName = "Pad.wav";
    record.FCueIn = c.cueIn;
    record.FCueOut = c.cueOut;
    ASSERT_EQ(StoreSongRecord(record), 1);
    auto pad = MakePad(kFile);
    ASSERT_EQ(pad->LoadSample(kPadPath), 1);
    EXPECT_EQ(pad->GetLength(), c.length);
    EXPECT_FLOAT_EQ(FirstFrame(*pad), FakeLeft(c.start) / 32768.0f);
  }
}

TEST_F(SamplerPlayer, ShortReadShortensTheSampleAndNoReadLeavesItEmpty) {
  CSamplerPlayer shortened(0, std::make_unique<ShortReader>(100000, 60000));
  ASSERT_EQ(shortened.LoadSample(kPadPath), 1);
  EXPECT_EQ(shortened.GetLength(), 60000);

  CSamplerPlayer nothing(0, std::make_unique<ShortReader>(100000, 0));
  EXPECT_EQ(nothing.LoadSample(kPadPath), 0);
  EXPECT_EQ(nothing.IsLoaded(), 0);
  EXPECT_EQ(nothing.GetLength(), 0);
}

TEST_F(SamplerPlayer, FileShorterThanOneChainReadLoadsWhole) {
  // 100 frames: less than the least the codec chain reads at once.
  const std::vector<int16_t> frames = Ramp(100);
  const std::string path = FFolder / "tiny.wav";
  ASSERT_TRUE(keytest::WriteWav(path, std::vector<short>(frames.begin(), frames.end()), 2, 44100));
  CSamplerPlayer pad(0);
  ASSERT_EQ(pad.LoadSample(wxString::FromUTF8(path)), 1);
  ASSERT_EQ(pad.GetLength(), 100);
  pad.SetPosition(98.0);
  pad.Play(1);
  const std::vector<float> out = RenderPad(pad, 1);
  EXPECT_NEAR(out[0], PadRampAt(99), 1e-6);
  EXPECT_NEAR(out[1], -PadRampAt(99), 1e-6);
}

TEST_F(SamplerPlayer, TempoFromBeats) {
  const struct {
    int frames, beats;
    float bpm, beatLength;
  } cases[] = {
      {88200, 4, 120.0f, 22050.0f},
      {88200, 0, 0.0f, 22050.0f},
      {10, 20, 0.0f, 22050.0f},  // half a frame per beat: no tempo, no division by zero
      {10, 10, 2646000.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.beats << " beats");
    CSamplerPlayer pad(0, nullptr);
    const std::vector<int16_t> s = Ramp(c.frames);
    ASSERT_EQ(pad.SetSampleData(s.data(), c.frames), 1);
    pad.SetBeats(c.beats);
    EXPECT_FLOAT_EQ(pad.GetBPM(), c.bpm);
    EXPECT_FLOAT_EQ(pad.GetBeatLength(), c.beatLength);
  }
  CSamplerPlayer empty(0, nullptr);
  empty.SetBeats(4);
  EXPECT_EQ(empty.GetBPM(), 0.0f);
  EXPECT_EQ(empty.GetBeatLength(), 0.0f);
}

TEST_F(SamplerPlayer, SetSampleDataRefusesOutsideTheLimitsAndEmptiesThePad) {
  CSamplerPlayer pad(0, std::make_unique<FakeDeckReader>(1000));
  ASSERT_EQ(pad.LoadSample(kPadPath), 1);
  const std::vector<int16_t> s = Ramp(10);
  EXPECT_EQ(pad.SetSampleData(s.data(), 0), 0);
  EXPECT_EQ(pad.IsLoaded(), 0);
  EXPECT_EQ(pad.GetFilePath(), wxString());
  EXPECT_EQ(pad.SetSampleData(s.data(), kSamplerMaxFrames + 1), 0);
  EXPECT_EQ(pad.SetSampleData(s.data(), 10), 1);
  EXPECT_EQ(pad.GetLength(), 10);
  EXPECT_EQ(pad.IsPlaying(), 0);
}

TEST_F(SamplerPlayer, HalfRateInterpolatesHalfwayOnEverySecondFrame) {
  CSamplerPlayer pad(0, nullptr);
  const std::vector<int16_t> s = Ramp(64);
  ASSERT_EQ(pad.SetSampleData(s.data(), 64), 1);
  pad.SetRate(0.5);
  pad.Play(1);
  const std::vector<float> out = RenderPad(pad, 8);
  for (int k = 0; k < 8; ++k) {
    EXPECT_NEAR(out[2 * k], PadRampAt(0.5 * (k + 1)), 1e-6) << k;
    EXPECT_NEAR(out[2 * k + 1], -PadRampAt(0.5 * (k + 1)), 1e-6) << k;
  }
}

int g_ends = 0;
int g_endPad = -1;
void CountEnd(int playing, int pad, int unused) {
  EXPECT_EQ(playing, 0);
  EXPECT_EQ(unused, -1);
  ++g_ends;
  g_endPad = pad;
}

TEST_F(SamplerPlayer, PadWithoutLoopStopsAtItsEndAndReportsItOnce) {
  CSamplerPlayer pad(5, nullptr);
  const std::vector<int16_t> s = Ramp(11);
  ASSERT_EQ(pad.SetSampleData(s.data(), 11), 1);
  pad.SetLoop(0);
  pad.FOnEnd = &CountEnd;
  g_ends = 0;
  pad.Play(1);
  std::vector<float> out = RenderPad(pad, 64);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(out[2 * k], PadRampAt(k + 1), 1e-6) << k;
  for (int k = 10; k < 64; ++k) EXPECT_EQ(out[2 * k], 0.0f) << k;
  EXPECT_EQ(g_ends, 1);
  EXPECT_EQ(g_endPad, 5);
  EXPECT_EQ(pad.IsPlaying(), 0);
  EXPECT_EQ(pad.GetPosition(), 0);
  out = RenderPad(pad, 64);
  for (float v : out) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(g_ends, 1);
}

TEST_F(SamplerPlayer, LoopingPadPlayingBackwardsWrapsToTheLastFrame) {
  CSamplerPlayer pad(0, nullptr);
  const std::vector<int16_t> s = Ramp(8);
  ASSERT_EQ(pad.SetSampleData(s.data(), 8), 1);
  pad.SetDirection(-1);
  pad.SetPitch(0);
  EXPECT_DOUBLE_EQ(pad.GetRate(), -1.0);
  pad.Play(1);
  const std::vector<float> out = RenderPad(pad, 10);
  const int expected[] = {7, 6, 5, 4, 3, 2, 1, 0, 7, 6};
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(out[2 * k], PadRampAt(expected[k]), 1e-6) << k;
}

TEST_F(SamplerPlayer, StoppingRewindsSoALoopingPadStartsAgainAtTheTop) {
  CSamplerPlayer pad(0, nullptr);
  const std::vector<int16_t> s = Ramp(100);
  ASSERT_EQ(pad.SetSampleData(s.data(), 100), 1);
  pad.Play(1);
  RenderPad(pad, 30);
  EXPECT_EQ(pad.GetPosition(), 30);
  pad.Play(0);
  EXPECT_EQ(pad.GetPosition(), 0);
  pad.Play(1);
  EXPECT_NEAR(RenderPad(pad, 1)[0], PadRampAt(1), 1e-6);
}

TEST_F(SamplerPlayer, SyncMatchesTheDeckTempoWithinFiftyPercent) {
  TempoDeck deck(FFolder.Path());
  CSamplerPlayer pad(0, nullptr);
  const std::vector<int16_t> s = Ramp(88200);
  ASSERT_EQ(pad.SetSampleData(s.data(), 88200), 1);
  pad.SetBeats(4);  // 120 BPM
  const struct {
    float deckBpm;
    int pitch;
    double rate;
  } cases[] = {{128.0f, 667, 1.0667}, {200.0f, 0, 1.0}, {0.0f, 0, 1.0}, {60.0f, -5000, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deckBpm);
    pad.Play(0);
    pad.SetPitch(0);
    deck.FBpm = c.deckBpm;
    pad.SyncToDeck(&deck);
    EXPECT_EQ(pad.IsPlaying(), 1);
    EXPECT_EQ(pad.GetPitch(), c.pitch);
    EXPECT_NEAR(pad.GetRate(), c.rate, 1e-9);
  }

  // Auto-sync follows the leading deck when play starts.
  deck.FBpm = 128.0f;
  g_leadingDeck = &deck;
  pad.Play(0);
  pad.SetPitch(0);
  pad.SetAutoSync(1);
  pad.Play(1);
  EXPECT_EQ(pad.GetPitch(), 667);
}

// A one-bar loop on auto-sync stays on a 128 BPM deck's beat for 30 seconds,
// and again after the deck's pitch moves: the pad follows the deck's current
// tempo on every buffer, not the rounded tempo it copied at play.
TEST_F(SamplerPlayer, AutoSyncedLoopStaysOnTheDeckBeat) {
  constexpr int kBlock = 512;
  const int bar = static_cast<int>(std::lrint(4 * 60.0 * 44100 / 128.0));
  TempoDeck deck(FFolder.Path());
  deck.FBpm = 128.0f;
  g_leadingDeck = &deck;
  CSamplerPlayer pad(0, nullptr);
  const std::vector<int16_t> s = Ramp(bar);
  ASSERT_EQ(pad.SetSampleData(s.data(), bar), 1);
  pad.SetBeats(4);
  pad.SetAutoSync(1);
  pad.Play(1);

  // Beats the pad played (from its position, unwrapped) less the deck's
  // beats over the same frames, in ms of the deck's beat.
  std::vector<float> out(2 * kBlock);
  double padFrames = 0.0, deckBeats = 0.0;
  int last = 0;
  auto run = [&](double seconds) {
    for (int b = 0; b < seconds * 44100 / kBlock; ++b) {
      for (int step = 0; step < 3; ++step) pad.PrepareRender(step);
      pad.Render(out.data(), kBlock);
      int moved = pad.GetPosition() - last;
      if (moved < -bar / 2) moved += bar;
      padFrames += moved;
      last = pad.GetPosition();
      deckBeats += kBlock * 128.0 * (1.0 + deck.GetPitch() / 10000.0) / (60.0 * 44100);
    }
    const double beatMs = 60000.0 / (128.0 * (1.0 + deck.GetPitch() / 10000.0));
    return (padFrames / (bar / 4.0) - deckBeats) * beatMs;
  };
  const double start = run(0.05);  // after the phase sync
  const double after30s = run(30.0) - start;
  deck.SetPitch(370);
  const double before = run(0.0);
  const double afterPitch = run(10.0) - before;
  std::printf("pad-to-deck offset: %.2f ms after 30 s, %.2f ms 10 s after the pitch change\n", after30s, afterPitch);
  EXPECT_LT(std::fabs(after30s), 2.0);
  EXPECT_LT(std::fabs(afterPitch), 2.0);

  // Auto-sync off: back to the rate the pad was given.
  pad.SetAutoSync(0);
  pad.PrepareRender(1);
  const int from = pad.GetPosition();
  pad.Render(out.data(), kBlock);
  EXPECT_NEAR((pad.GetPosition() - from + bar) % bar, kBlock * pad.GetRate(), 1.0);
}

TEST_F(SamplerPlayer, SyncWithoutTempoAsksForItThroughTheGateway) {
  hmtest::AnsweringDialogGateway gateway;
  TempoDeck deck(FFolder.Path());
  deck.FBpm = 128.0f;
  CSamplerPlayer pad(0, nullptr);
  const std::vector<int16_t> s = Ramp(1000);
  ASSERT_EQ(pad.SetSampleData(s.data(), 1000), 1);
  pad.SyncToDeck(&deck);
  ASSERT_EQ(gateway.FCalls.size(), 1u);
  EXPECT_EQ(gateway.FCalls[0].kind, hmtest::AnsweringDialogGateway::Kind::Message);
  EXPECT_EQ(gateway.FCalls[0].caption, "Message");
  EXPECT_EQ(gateway.FCalls[0].message, GetLanguageText(kTextPleaseSetBpmFirst));
  EXPECT_DOUBLE_EQ(pad.GetRate(), 1.0);
  pad.SyncToDeck(nullptr);  // no deck: nothing, not even a message
  EXPECT_EQ(gateway.FCalls.size(), 1u);
}

TEST_F(SamplerPlayer, PhaseSyncNudgesThePadOntoTheDeckBeatBeforeTheNextBuffer) {
  TempoDeck deck(FFolder.Path());
  deck.FBpm = 120.0f;
  const struct {
    double padPosition;  // pad phase 1 - position / 22,050
    float deckPhase;     // the pad aims 970.2 frames (0.044 beat) ahead of it
    double expected;
  } cases[] = {
      {11025.5, 0.456f, 11025.5},  // already on the beat
      {11025.5, 0.256f, 6615.5},   // 0.2 beat behind: back 4,410 frames
      {2205.5, 0.056f, 6615.5},    // 0.8 apart is 0.2 the other way
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.padPosition);
    CSamplerPlayer pad(0, nullptr);
    const std::vector<int16_t> s = Ramp(88200);
    ASSERT_EQ(pad.SetSampleData(s.data(), 88200), 1);
    pad.SetBeats(4);
    g_deckPhase = {22050, c.deckPhase};
    pad.SyncToDeck(&deck);
    pad.SetPosition(c.padPosition);
    pad.PrepareRender(0);
    EXPECT_EQ(pad.GetPosition(), static_cast<int>(std::lrint(c.padPosition)));
    pad.PrepareRender(1);
    EXPECT_NEAR(pad.GetPosition(), c.expected, 1.0);
    pad.SetPosition(c.padPosition);
    pad.PrepareRender(1);  // consumed: no second nudge
    EXPECT_EQ(pad.GetPosition(), static_cast<int>(std::lrint(c.padPosition)));
  }
}

TEST_F(SamplerPlayer, LoadsWhileTheAudioThreadRenders) {
  CSamplerPlayer pad(0, std::make_unique<FakeDeckReader>(30000));
  std::atomic<int> stop{0};
  std::atomic<int> bad{0};
  std::atomic<int> renders{0};
  std::thread audio([&] {
    std::vector<float> out(2 * 512);
    while (!stop.load()) {
      pad.PrepareRender(0);
      pad.PrepareRender(1);
      pad.Render(out.data(), 512);
      for (float v : out)
        if (!(v >= -1.0f && v <= 1.0f)) bad.fetch_add(1);
      renders.fetch_add(1);
    }
  });
  const std::vector<int16_t> small = Ramp(300);
  for (int i = 0; i < 200; ++i) {
    if (i % 3 == 0) {
      ASSERT_EQ(pad.LoadSample(kPadPath), 1);
    } else if (i % 3 == 1) {
      ASSERT_EQ(pad.SetSampleData(small.data(), 300 - i), 1);
    } else {
      pad.Unload();
    }
    pad.SetLoop(i & 1);
    pad.SetPitch((i % 7) * 100 - 300);
    pad.SetPosition(i * 10.0);
    pad.Play(1);
    const int seen = renders.load();
    while (renders.load() < seen + 2) std::this_thread::yield();
  }
  stop = 1;
  audio.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
