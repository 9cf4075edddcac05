#include "timecode/CLiveInputSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "audio/FakeDeckReader.h"
#include "audio/deck/SoundSource.h"
#include "effects/CpuFeatures.h"
#include "timecode/TimecodeSignals.h"

namespace {

constexpr int kBlock = 4410;
constexpr int kSongFrames = 60 * 44100;

// A deck without threads holding a whole generated minute, cached, paused at 0.
std::unique_ptr<CSoundSource> CachedDeck() {
  auto deck = std::make_unique<CSoundSource>(
      0, wxString("/nonexistent/"), std::make_unique<decktest::FakeDeckReader>(kSongFrames), 0);
  deck->LoadSong(wxString("song.fake"), 0, nullptr, 0);
  deck->LoaderTick();
  return deck;
}

TEST(LiveInputSource, PassesTheInputThroughBitExactWithoutTimecode) {
  auto deck = CachedDeck();
  CLiveInputSource line(deck.get(), 4410);
  CLiveInputSource mic(nullptr, 4410);
  for (CLiveInputSource* input : {&line, &mic}) {
    float* in = input->GetInputBuffer();
    for (int i = 0; i < 2 * kBlock; ++i) in[i] = std::sin(i * 0.37f) * 0.9f + (i % 7) * 1e-7f;
    std::vector<float> expected(in, in + 2 * kBlock);
    std::vector<float> out(2 * kBlock, 5.0f);
    input->Render(out.data(), kBlock);
    EXPECT_EQ(std::memcmp(out.data(), expected.data(), sizeof(float) * out.size()), 0);
  }
  // The microphone has no deck to steer: with timecode on it still passes.
  mic.SetTimecodeControl(1);
  std::vector<float> out(2 * 100);
  mic.Render(out.data(), 100);
  EXPECT_EQ(out[2 * 50 + 1], mic.GetInputBuffer()[2 * 50 + 1]);
}

// One block of library results: count results of the same speed, level and
// position.
struct TInjected {
  const char* name;
  int type;
  double speed, level, position;
  int relative;
  bool locked;
  double deckSeconds;  // where the deck stands before
  double rate;         // the deck's rate after
  int jumpTo;          // the deck's position after, -1: it did not jump
};

TEST(LiveInputSource, LibrarySeekRule) {
  const TInjected cases[] = {
      {"type 1: 100 symbols is 1.1610 s", 1, 1.0, 0.5, 100.0, 0, true, 10.0, 1.0, 51200},
      {"type 2 (CD) counts twice as fast", 2, 1.0, 0.5, 100.0, 0, true, 10.0, 1.0, 25600},
      {"800 s is taken as 39.1 s", 1, 1.0, 0.5, 800.0 * 86.1328125, 0, true, 10.0, 1.0, 1724310},
      {"within 50 ms: no jump", 1, 1.0, 0.5, 100.0, 0, true, 1.17, 1.0, -1},
      {"backwards follows the speed", 3, -0.7, 0.5, -1.0, 0, true, 10.0, -0.7, -1},
      {"no signal stops the deck", 3, 1.3, 0.01, -1.0, 0, true, 10.0, 0.0, -1},
      {"no locked carrier: held as on silence", 1, 1.3, 0.5, 100.0, 0, false, 10.0, 0.0, -1},
      {"relative mode: speed only", 1, 1.2, 0.5, 100.0, 1, true, 10.0, 1.2, -1},
      {"beyond the song: ignored", 1, 1.0, 0.5, 61.0 * 86.1328125, 0, true, 10.0, 1.0, -1},
  };
  auto deck = CachedDeck();
  deck->SetExternalControl(1);
  for (const TInjected& c : cases) {
    deck->PlayPause(0);
    const int before = static_cast<int>(c.deckSeconds * 44100);
    deck->JumpTo(before);
    CLiveInputSource input(deck.get(), 4410);
    input.SetRelativeMode(c.relative);
    std::vector<double> speed(137, c.speed), level(137, c.level), position(137, c.position);
    input.ApplyLibraryResults(speed.data(), level.data(), position.data(), 137, c.type, c.locked);
    EXPECT_NEAR(deck->GetTargetRate(), c.rate, 1e-9) << c.name;
    float out[2];
    deck->Render(out, 1);  // the jump happens at the deck's next render
    const int expected = c.jumpTo >= 0 ? c.jumpTo : before;
    EXPECT_NEAR(deck->GetPosition(), expected, 3) << c.name;
  }
  // No results at all: speed 0, nothing else.
  EXPECT_EQ(CLiveInputSource::AverageLibraryResults(nullptr, nullptr, nullptr, 0, 1).speed, 0.0);
  // Only positions above 0 are averaged.
  const double speed[] = {1, 1, 1, 1}, level[] = {1, 1, 1, 1}, position[] = {-1, 50, -1, 150};
  const TLiveInputSteering steer = CLiveInputSource::AverageLibraryResults(speed, level, position, 4, 1);
  EXPECT_TRUE(steer.hasPosition);
  EXPECT_DOUBLE_EQ(steer.seconds, 100 / 86.1328125);
}

// The native path of a render: a generated signal at 0.5 steers the deck to
// that rate and to the medium's position.
TEST(LiveInputSource, NativeSignalSteersTheDeck) {
  auto deck = CachedDeck();
  deck->SetExternalControl(1);
  CLiveInputSource input(deck.get(), 4410);
  input.SetTimecodeType(0);
  input.SetTimecodeControl(1);
  std::vector<float> out(2 * kBlock);
  double p = 4480.0 * 100 + 0.25;
  for (int b = 0; b < 30; ++b) {
    tctest::FillNative(input.GetInputBuffer(), kBlock, &p, 0.5);
    input.Render(out.data(), kBlock);
  }
  EXPECT_NEAR(deck->GetTargetRate(), 0.5, 0.005);
  // Positions are taken in whole value units (4,480 frames).
  EXPECT_NEAR(deck->GetPosition(), p, 3 * 4480);
  EXPECT_GT(deck->GetPosition(), 4480 * 100);
}

// Changing the type while the audio thread renders: each change is a new
// decoder set, taken at the start of a render; the old one is freed on the
// changing thread. Clean under ThreadSanitizer, no use after free.
TEST(LiveInputSource, TypeChangesWhileRendering) {
  auto deck = CachedDeck();
  deck->SetExternalControl(1);
  CLiveInputSource input(deck.get(), 4410);
  input.SetTimecodeControl(1);
  std::atomic<bool> stop{false};
  std::atomic<int> renders{0};
  std::thread audio([&] {
    SetThreadDenormalMode();
    std::vector<float> out(2 * 1024);
    double phase = 0.0;
    while (!stop.load()) {
      tctest::FillPilot(input.GetInputBuffer(), 1024, &phase, 1.0);
      input.Render(out.data(), 1024);
      renders.fetch_add(1);
    }
  });
  for (int i = 0; i < 40; ++i) {
    input.SetTimecodeType(i % 8);
    const int seen = renders.load();
    while (renders.load() < seen + 2) std::this_thread::yield();
  }
  input.SetTimecodeType(1);
  const int seen = renders.load();
  while (renders.load() < seen + 60) std::this_thread::yield();
  stop = true;
  audio.join();
  EXPECT_EQ(input.GetTimecodeType(), 1);
  EXPECT_NEAR(input.GetTimecodeSpeed(), 1.0, 0.01);
}

// The user is told once, two seconds into an input without timecode (noise,
// music, or silence before any record was heard); a record lifted to
// silence is no reason. Switching control on again tells again.
TEST(LiveInputSource, NoTimecodeIsToldOnce) {
  enum Kind { kSilence, kRecord, kNoise, kMusic };
  const struct {
    const char* name;
    int type;
    std::vector<std::pair<Kind, double>> input;  // what, for how many seconds
    int told;
  } cases[] = {
      {"silence from the start", 0, {{kSilence, 3}}, 1},
      {"noise, for long", 1, {{kNoise, 8}}, 1},
      {"music", 0, {{kMusic, 3}}, 1},
      {"music, on the library", 3, {{kMusic, 3}}, 1},
      {"a record throughout", 0, {{kRecord, 4}}, 0},
      {"a record throughout, on the library", 1, {{kRecord, 4}}, 0},
      {"a record lifted", 0, {{kRecord, 1}, {kSilence, 4}}, 0},
      {"a record, then music", 0, {{kRecord, 1}, {kMusic, 3}}, 1},
      {"noise too short, then a record", 1, {{kNoise, 1.5}, {kRecord, 3}}, 0},
  };
  auto deck = CachedDeck();
  deck->SetExternalControl(1);
  constexpr int kPiece = 441;
  std::vector<float> out(2 * kPiece);
  for (const auto& c : cases) {
    CLiveInputSource input(deck.get(), 4410);
    input.SetTimecodeType(c.type);
    input.SetTimecodeControl(1);
    double p = 4480.0 * 100 + 0.25, phase = 0.0;
    long t = 0;
    std::mt19937 random(4);
    int told = 0;
    for (const auto& [kind, seconds] : c.input)
      for (int b = 0; b < seconds * 44100 / kPiece; ++b) {
        float* in = input.GetInputBuffer();
        if (kind == kSilence) std::fill_n(in, 2 * kPiece, 0.0f);
        if (kind == kRecord && c.type == 0) tctest::FillNative(in, kPiece, &p, 1.0);
        if (kind == kRecord && c.type != 0) tctest::FillPilot(in, kPiece, &phase, 1.0);
        if (kind == kNoise) tctest::FillNoise(in, kPiece, &random);
        if (kind == kMusic) tctest::FillMusic(in, kPiece, &t);
        input.Render(out.data(), kPiece);
        told += input.TakeNoTimecodeNotice() ? 1 : 0;
      }
    EXPECT_EQ(told, c.told) << c.name;
    if (c.told == 0) continue;
    input.SetTimecodeControl(0);
    input.SetTimecodeControl(1);
    for (int b = 0; b < 3 * 44100 / kPiece; ++b) {
      tctest::FillNoise(input.GetInputBuffer(), kPiece, &random);
      input.Render(out.data(), kPiece);
      told += input.TakeNoTimecodeNotice() ? 1 : 0;
    }
    EXPECT_EQ(told, c.told + 1) << c.name << ", switched on again";
  }
}

TEST(LiveInputSource, TimecodeControlForcesKeyLockOff) {
  auto deck = CachedDeck();
  CLiveInputSource input(deck.get(), 4410);
  deck->SetKeyLock(1);
  EXPECT_EQ(input.StoreDeckKeyLock(), 1);
  input.SetTimecodeControl(1);
  EXPECT_EQ(deck->GetKeyLock(), 0);
  input.SetTimecodeControl(0);
  EXPECT_EQ(deck->GetKeyLock(), 1);
  CLiveInputSource mic(nullptr, 100);
  EXPECT_EQ(mic.StoreDeckKeyLock(), 0);
  EXPECT_EQ(mic.GetBufferFrames(), 4410);
}

}  // namespace
