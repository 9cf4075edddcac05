// The play position while a render runs on another thread: jumps from the
// GUI thread are never lost, relative moves never undo the render's advance.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "audio/ClickDeck.h"
#include "audio/FakeDeckReader.h"
#include "audio/deck/SoundSource.h"

namespace {

constexpr int kRate = 44100;
constexpr int kCall = 512;

void Tone(int frame, int16_t& l, int16_t& r) {
  l = r = static_cast<int16_t>(std::lrint(8000 * std::sin(2 * M_PI * 220.0 * frame / kRate)));
}

// A deck without threads holding a whole generated song, playing at rate 1.
std::unique_ptr<CSoundSource> PlayingDeck(int seconds, int keyLock) {
  auto deck = std::make_unique<CSoundSource>(
      0, wxString("/nonexistent/"), std::make_unique<decktest::FakeDeckReader>(seconds * kRate, nullptr, Tone), 0);
  deck->LoadSong(wxString("song.fake"), 0, nullptr, 0);
  deck->LoaderTick();
  deck->SetHighQualityTimeStretch(keyLock);
  deck->SetKeyLock(keyLock);
  deck->PlayPause(1);
  return deck;
}

// Renders device-sized calls on its own thread until stopped, with the
// key-lock thread's work in between, and counts the calls. credits >= 0:
// renders only the calls granted.
class RenderThread {
 public:
  explicit RenderThread(CSoundSource& deck, int credits = -1)
      : FDeck(deck), FCredits(credits), FThread([this] { Run(); }) {}
  ~RenderThread() { Stop(); }
  void Stop() {
    FStop.store(true);
    if (FThread.joinable()) FThread.join();
  }
  int Calls() const { return FCalls.load(std::memory_order_acquire); }
  // Waits until calls calls have ended.
  void WaitUntil(int calls) const {
    while (Calls() < calls) std::this_thread::yield();
  }
  void Grant(int calls) { FCredits.fetch_add(calls); }

 private:
  void Run() {
    std::vector<float> out(2 * kCall);
    while (!FStop.load()) {
      if (FCredits.load() == 0) {
        std::this_thread::yield();
        continue;
      }
      if (FDeck.GetKeyLock()) FDeck.KeyLockTick();
      FDeck.Render(out.data(), kCall);
      if (FCredits.load() > 0) FCredits.fetch_sub(1);
      FCalls.fetch_add(1, std::memory_order_release);
    }
  }
  CSoundSource& FDeck;
  std::atomic<bool> FStop{false};
  std::atomic<int> FCredits;
  std::atomic<int> FCalls{0};
  std::thread FThread;
};

}  // namespace

// 20,000 jumps on each path: after every one the position has gone on from
// the jump's target by whole calls, never from where the render was before.
TEST(DeckPosition, JumpsWhileRenderingAreNeverLost) {
  for (int keyLock : {0, 1}) {
    SCOPED_TRACE(keyLock);
    auto deck = PlayingDeck(30, keyLock);
    // Key lock: targets the stretched ring keeps covering, so the render
    // never waits for the stretcher.
    const int lo = 5 * kRate, hi = 7 * kRate;
    deck->JumpTo(lo);
    // Granted calls only: a descheduled test thread never lets the render
    // run on to the song end.
    RenderThread render(*deck, 0);
    render.Grant(20);
    render.WaitUntil(20);
    std::mt19937 random(62);
    std::uniform_int_distribution<int> target(lo, hi);
    int lost = 0;
    for (int jump = 0; jump < 20000; ++jump) {
      const double x = target(random);
      const int before = render.Calls();
      render.Grant(3);
      deck->JumpTo(x);
      render.WaitUntil(before + 3);
      const double moved = deck->GetPlayPosition() - x;
      if (moved < 0 || moved > 3 * kCall || std::fmod(moved, kCall) != 0) ++lost;
    }
    render.Stop();
    EXPECT_EQ(lost, 0);
  }
}

// Beat jumps and nudges read, add and store while the render advances: back
// and forth in pairs, the position ends exactly where the render's calls
// alone took it.
TEST(DeckPosition, RelativeMovesKeepTheRenderAdvance) {
  // A fixed tempo, analysed before the moves start: every beat jump is as
  // long as the one back.
  auto deck = decktest::ClickDeck(90, 120.0f);
  ASSERT_GT(deck->GetBPM(), 0.0f);
  deck->PlayPause(1);
  deck->JumpTo(10.0 * kRate);
  RenderThread render(*deck, 0);
  // Past the start's rate ramp every call advances by its frames.
  render.Grant(50);
  render.WaitUntil(50);
  const double start = deck->GetPlayPosition();
  // Each move races one granted call.
  auto move = [&](auto step) {
    const int calls = render.Calls();
    render.Grant(1);
    step();
    render.WaitUntil(calls + 1);
  };
  for (int pair = 0; pair < 2000; ++pair) {
    if (pair % 2) {
      move([&] { deck->SkipBeatForward(); });
      move([&] { deck->SkipBeatBack(); });
    } else {
      move([&] { deck->NudgePosition(300.0f); });
      move([&] { deck->NudgePosition(-300.0f); });
    }
  }
  render.Stop();
  EXPECT_EQ(deck->GetPlayPosition(), start + static_cast<double>(kCall) * (render.Calls() - 50));
}
