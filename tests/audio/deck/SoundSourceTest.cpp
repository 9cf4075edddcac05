#include "audio/deck/SoundSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/KeySignals.h"
#include "audio/FakeDeckReader.h"
#include "support/TempFolder.h"

namespace {

using decktest::FakeDeckReader;
using decktest::FakeLeft;

std::vector<int> g_events;
void RecordEvent(int event, CSoundSource*) { g_events.push_back(event); }

// Load events with the load state the GUI tick would see at that moment
// (taken, as the tick does).
std::vector<std::pair<int, int>> g_loads;
void RecordLoad(int event, CSoundSource* deck) { g_loads.emplace_back(event, deck->FLoadState.exchange(0)); }

// A deck without threads: the test runs the loader's ticks itself.
std::unique_ptr<CSoundSource> FakeDeck(int length, std::atomic<int>* reads = nullptr) {
  return std::make_unique<CSoundSource>(0, wxString("/nonexistent/"),
                                        std::make_unique<FakeDeckReader>(length, reads), 0);
}

// Takes the load state as the GUI tick does.
int TakeLoadState(CSoundSource& deck) { return deck.FLoadState.exchange(0); }

int WaitForLoadState(CSoundSource& deck, int wanted) {
  for (int i = 0; i < 500; ++i) {
    if (deck.FLoadState.load() == wanted) return wanted;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return deck.FLoadState.load();
}

}  // namespace

// A generated WAV through the real codec chain: the load states the GUI tick
// sees, the block table filled to 100 % with the song's own frames, the short
// last block, the pins on the first and the last two blocks; then a file
// that does not open leaves the deck empty and does not start playing.
TEST(SoundSource, LoadsAWavThroughTheCodecChainToTheWholeSong) {
  hmtest::TempFolder folder;
  const std::string path = folder / "song.wav";
  const int frames = 10 * 44100 + 12345;
  std::vector<short> samples(2 * static_cast<std::size_t>(frames));
  for (int k = 0; k < frames; ++k) {
    samples[2 * k] = FakeLeft(k);
    samples[2 * k + 1] = static_cast<short>(-FakeLeft(k));
  }
  ASSERT_TRUE(keytest::WriteWav(path, samples, 2, 44100));

  CSoundSource deck(1, wxString::FromUTF8(folder.Path() + "/"), nullptr, 0);
  g_events.clear();
  g_loads.clear();
  deck.FEventCallback = &RecordEvent;
  deck.FLoadCallback = &RecordLoad;
  ASSERT_EQ(deck.LoadSong(wxString::FromUTF8(path), 1, nullptr, 0), 1);
  EXPECT_EQ(deck.FLoadState.load(), kDeckLoadRequested);
  EXPECT_EQ(deck.IsSongReady(), 0);
  EXPECT_EQ(deck.GetInDatabase(), 0);  // no track library installed
  EXPECT_EQ(deck.GetLoadedPercent(), 0);

  deck.LoaderTick();
  EXPECT_EQ(g_loads, (std::vector<std::pair<int, int>>{{1, kDeckLoadOpened}}));
  EXPECT_EQ(deck.IsSongReady(), 1);
  EXPECT_EQ(deck.IsPlaying(), 1);
  EXPECT_EQ(g_events, std::vector<int>{2});
  EXPECT_EQ(deck.GetLength(), frames);
  EXPECT_EQ(deck.GetFilePath(), wxString::FromUTF8(path));
  EXPECT_EQ(deck.GetBlockCount(), 11);
  EXPECT_EQ(deck.KeepsWholeSong(), 1);
  EXPECT_EQ(deck.GetLoadedPercent(), 100);
  for (int i = 0; i < 11; ++i) {
    ASSERT_NE(deck.Cache().Block(i), nullptr) << i;
    EXPECT_EQ(deck.Cache().Pins(i), (i == 0 || i >= 9) ? 1 : 0) << i;
  }
  EXPECT_EQ(deck.Cache().Block(10)->FFramesRead, 12345);
  EXPECT_EQ(deck.Cache().Block(3)->FFramesRead, 44100);
  for (int frame : {0, 44099, 44100, 5 * 44100 + 7, frames - 1}) {
    int16_t l = 0, r = 0;
    ASSERT_EQ(deck.ReadFrame16(frame, &l, &r), 1) << frame;
    EXPECT_EQ(l, FakeLeft(frame)) << frame;
    EXPECT_EQ(r, -FakeLeft(frame)) << frame;
  }
  // Blocks decoded after the open, then the analysis hand-off, which ends
  // the load once the song is cached whole.
  EXPECT_NE(deck.FLoadState.load(), 0);
  EXPECT_EQ(WaitForLoadState(deck, kDeckLoadAnalysed), kDeckLoadAnalysed);
  EXPECT_EQ(deck.GetAnalysisProgress(), 101.0f);

  g_events.clear();
  ASSERT_EQ(deck.LoadSong(wxString::FromUTF8(folder / "missing.wav"), 1, nullptr, 0), 1);
  EXPECT_EQ(g_events, std::vector<int>{0});  // the load stops the playing song
  g_loads.clear();
  deck.LoaderTick();
  EXPECT_EQ(g_loads, (std::vector<std::pair<int, int>>{{0, kDeckLoadRequested}}));  // the old song unloaded
  EXPECT_EQ(TakeLoadState(deck), kDeckLoadFailed);
  EXPECT_EQ(deck.IsLoaded(), 0);
  EXPECT_EQ(deck.IsPlaying(), 0);
  EXPECT_EQ(deck.GetLength(), 0);
  EXPECT_EQ(deck.GetFilePath(), wxString());
  EXPECT_EQ(deck.GetLoadedPercent(), 0);
  EXPECT_EQ(deck.Cache().Resident(), 0);
}

TEST(SoundSource, SongsUpToThirtyMinutesAreKeptWhole) {
  const struct {
    int length;
    int whole;
  } cases[] = {{44100, 1}, {kDeckKeepWholeFrames, 1}, {kDeckKeepWholeFrames + 1, 0}};
  for (const auto& c : cases) {
    std::atomic<int> reads{0};
    auto reader = std::make_unique<FakeDeckReader>(c.length, &reads);
    FakeDeckReader* fake = reader.get();
    CSoundSource deck(0, wxString("/nonexistent/"), std::move(reader), 0);
    // A seek request cuts the first sweep short: no need to decode it all.
    fake->OnRead = [&] {
      if (reads.load() > 3) deck.SeekTo(0.0);
    };
    deck.LoadSong(wxString("song.fake"), 0, nullptr, 0);
    deck.LoaderTick();
    EXPECT_EQ(deck.KeepsWholeSong(), c.whole) << c.length;
    // Longer songs are not analysed: the load ends at once.
    if (!c.whole) {
      EXPECT_EQ(deck.FLoadState.load(), kDeckLoadAnalysed) << c.length;
    }
  }
}

// A song too long to keep: at every decode, playing or paused, only the
// window around the position, the pinned blocks and at most a few blocks
// waiting to be freed are in memory; once every block was decoded and fed
// once, ticks decode nothing more than the window.
TEST(SoundSource, LongSongKeepsABoundedWindowPlayingAndPaused) {
  const int length = kDeckKeepWholeFrames + 20 * 44100;
  std::atomic<int> reads{0};
  auto reader = std::make_unique<FakeDeckReader>(length, &reads);
  FakeDeckReader* fake = reader.get();
  CSoundSource deck(0, wxString("/nonexistent/"), std::move(reader), 0);
  const int window = kDeckWindowBehind + 1 + kDeckWindowAhead;
  const int bound = 2 * window + 3 + 2;  // two windows while a jump moves, pins, retired
  int most = 0;
  fake->OnRead = [&] { most = std::max(most, deck.Cache().Resident() + deck.Cache().RetiredCount()); };
  deck.LoadSong(wxString("long.fake"), 0, nullptr, 0);
  deck.LoaderTick();
  ASSERT_EQ(deck.KeepsWholeSong(), 0);
  const int count = deck.GetBlockCount();

  auto expectWindowAround = [&](double frame) {
    const int p = static_cast<int>(frame) / 44100;
    for (int i = p - kDeckWindowBehind; i <= p + kDeckWindowAhead; ++i)
      EXPECT_NE(deck.Cache().Block(i), nullptr) << "block " << i << " around " << p;
  };
  // Paused in the middle, then playing onwards with jumps in between.
  deck.JumpTo(900.0 * 44100);
  deck.LoaderTick();
  expectWindowAround(900.0 * 44100);
  deck.PlayPause(1);
  for (double seconds : {901.5, 903.2, 1500.0, 1500.9, 12.0, 1815.0}) {
    deck.JumpTo(seconds * 44100);
    deck.LoaderTick();
    expectWindowAround(seconds * 44100);
    EXPECT_LE(deck.Cache().Resident(), window + 3) << seconds;
  }
  deck.PlayPause(0);
  for (int tick = 0; tick < 5 && deck.GetLoadedPercent() < 100; ++tick) deck.LoaderTick();
  EXPECT_EQ(deck.GetLoadedPercent(), 100);
  EXPECT_LE(most, bound);
  EXPECT_GE(reads.load(), count);

  // Everything was fed once: ticks now decode only what the window lacks.
  deck.JumpTo(300.0 * 44100);
  reads = 0;
  for (int tick = 0; tick < 3; ++tick) deck.LoaderTick();
  EXPECT_LE(reads.load(), window);
  expectWindowAround(300.0 * 44100);
  EXPECT_EQ(deck.FLoadState.load(), kDeckLoadAnalysed);  // never analysed
}

TEST(SoundSource, LoadRequestIsRefusedWhileOneIsPending) {
  auto deck = FakeDeck(5 * 44100);
  ASSERT_EQ(deck->LoadSong(wxString("first.fake"), 0, nullptr, 0), 1);
  EXPECT_EQ(deck->LoadSong(wxString("second.fake"), 1, nullptr, 0), 0);
  EXPECT_EQ(deck->IsLoadPending(), 1);
  deck->LoaderTick();
  EXPECT_EQ(deck->GetFilePath(), wxString("first.fake"));
  EXPECT_EQ(deck->IsPlaying(), 0);  // the refused request's play flag was not taken
  EXPECT_EQ(deck->LoadSong(wxString("second.fake"), 0, nullptr, 0), 1);
}

// Seek requests: taken only when the deck is ready and not scratching; the
// loader moves the position, except past the song end.
TEST(SoundSource, SeekRequests) {
  const int length = 30 * 44100;
  const struct {
    const char* name;
    int scratching;
    int ready;  // 0: a load is pending
    double target;
    int taken;
    double position;  // after the loader's tick
  } cases[] = {
      {"plain", 0, 1, 20.5 * 44100, 1, 20.5 * 44100},
      {"scratching", 1, 1, 20.5 * 44100, 0, 1000.0},
      {"loading", 0, 0, 20.5 * 44100, 0, 0.0},
      {"past the end", 0, 1, 40.0 * 44100, 1, 1000.0},
  };
  for (const auto& c : cases) {
    auto deck = FakeDeck(length);
    deck->LoadSong(wxString("song.fake"), 0, nullptr, 0);
    deck->LoaderTick();
    deck->JumpTo(1000.0);
    if (!c.ready) deck->LoadSong(wxString("next.fake"), 0, nullptr, 0);
    deck->SetScratching(c.scratching);
    deck->SeekTo(c.target);
    EXPECT_EQ(deck->IsSeekPending(), c.taken) << c.name;
    deck->SeekTo(5.0);  // a second request while one is pending is ignored
    deck->SetScratching(0);
    deck->LoaderTick();
    EXPECT_EQ(deck->IsSeekPending(), 0) << c.name;
    EXPECT_EQ(deck->GetPlayPosition(), c.position) << c.name;
    if (c.taken && c.target < length) {
      EXPECT_NE(deck->Cache().Block(static_cast<int>(c.target) / 44100), nullptr) << c.name;
    }
  }
}

// Play, pause, pitch, direction, brake and external control.
TEST(SoundSource, TransportTable) {
  auto deck = FakeDeck(10 * 44100);
  deck->LoadSong(wxString("song.fake"), 0, nullptr, 0);
  deck->LoaderTick();
  g_events.clear();
  deck->FEventCallback = &RecordEvent;

  deck->PlayPause(1);
  deck->PlayPause(1);
  deck->PlayPause(-1);
  deck->PlayPause(-1);
  deck->PlayPause(0);
  EXPECT_EQ(g_events, (std::vector<int>{2, 0, 1, 0}));

  const struct {
    const char* name;
    void (*act)(CSoundSource&);
    double nominal;
    double target;
    int pitch;
  } steps[] = {
      {"pitch", [](CSoundSource& d) { d.SetPitch(250); }, 1.025, 1.025, 250},
      {"reverse", [](CSoundSource& d) { d.SetReverse(-1); }, -1.025, -1.025, 250},
      {"brake on keeps the target", [](CSoundSource& d) { d.SetBrake(1); }, -1.025, -1.025, 250},
      {"forwards again", [](CSoundSource& d) { d.SetReverse(1); }, 1.025, 1.025, 250},
      {"external rate", [](CSoundSource& d) { d.SetExternalControl(1), d.SetRate(-1.02); }, 1.025, -1.02, 200},
      {"external off", [](CSoundSource& d) { d.SetExternalControl(0); }, 1.025, 1.025, 250},
      {"scratching: nominal only",
       [](CSoundSource& d) { d.SetScratching(1), d.SetRate(0.3), d.SetPitch(-800); }, 0.92, 0.3, -800},
      {"brake off restores nominal", [](CSoundSource& d) { d.SetScratching(0), d.SetBrake(0); }, 0.92, 0.92, -800},
  };
  for (const auto& s : steps) {
    s.act(*deck);
    EXPECT_NEAR(deck->GetNominalRate(), s.nominal, 1e-12) << s.name;
    EXPECT_NEAR(deck->GetTargetRate(), s.target, 1e-12) << s.name;
    EXPECT_EQ(deck->GetPitch(), s.pitch) << s.name;
  }
  EXPECT_EQ(deck->GetDirection(), 1);
  EXPECT_EQ(deck->GetBrake(), 0);

  // A new song starts at normal speed, forwards, paused, and its first play
  // is a first play again.
  deck->PlayPause(1);
  g_events.clear();
  deck->LoadSong(wxString("next.fake"), 0, nullptr, 0);
  deck->LoaderTick();
  deck->PlayPause(1);
  EXPECT_EQ(g_events, (std::vector<int>{0, 2}));
  EXPECT_EQ(deck->GetPitch(), 0);
  EXPECT_EQ(deck->GetTargetRate(), 1.0);
}

// Plays from the cache and writes silence where nothing plays.
TEST(SoundSource, RenderPlaysCachedFramesAndSilenceOtherwise) {
  auto deck = FakeDeck(3 * 44100);
  std::vector<float> out(2 * 441, 7.0f);
  deck->Render(out.data(), 441);
  for (float v : out) ASSERT_EQ(v, 0.0f);
  deck->LoadSong(wxString("song.fake"), 1, nullptr, 0);
  deck->LoaderTick();
  deck->JumpTo(44000.0);
  deck->Render(out.data(), 441);
  for (int k = 0; k < 441; ++k) {
    ASSERT_FLOAT_EQ(out[2 * k], FakeLeft(44000 + k) * 0.00003f) << k;
    ASSERT_FLOAT_EQ(out[2 * k + 1], -FakeLeft(44000 + k) * 0.00003f) << k;
  }
  EXPECT_EQ(deck->GetPlayPosition(), 44441.0);
  std::vector<float> big(2 * (kSourceMaxFrames + 1), 7.0f);
  deck->Render(big.data(), kSourceMaxFrames + 1);
  for (float v : big) ASSERT_EQ(v, 0.0f);
}
