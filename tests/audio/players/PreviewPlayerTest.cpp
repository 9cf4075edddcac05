// The pre-listen player: opening and switching files, the reader and the
// ring, end and near-end events, seeking, the clip clock with repeats, the
// range slots, and open, seek and close while the audio thread renders.
#include "audio/players/CQVPreviewPlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/KeySignals.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/WxUtf8.h"

namespace {

constexpr int kPreviewRate = 44100;

// Left of frame k; the right channel is its negation.
int16_t RampSample(int k) { return static_cast<int16_t>(k % 20000 - 10000); }
float RampAt(int k) { return RampSample(k) / 32768.0f; }

std::string WriteRamp(const hmtest::TempFolder& folder, const std::string& name, int frames) {
  std::vector<short> s(static_cast<std::size_t>(frames) * 2);
  for (int k = 0; k < frames; ++k) {
    s[2 * k] = RampSample(k);
    s[2 * k + 1] = static_cast<short>(-RampSample(k));
  }
  const std::string path = folder / name;
  EXPECT_TRUE(keytest::WriteWav(path, s, 2, kPreviewRate));
  return path;
}

using hmtest::Wx;

std::vector<std::pair<int, int>> g_events;  // (events, self id)
void RecordEvent(int events, int tag, int selfId) {
  EXPECT_EQ(tag, -1);
  g_events.emplace_back(events, selfId);
}

std::vector<float> RenderFrames(CQVPreviewPlayer& player, int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames) * 2, 99.0f);
  player.Render(out.data(), frames);
  return out;
}

bool Silent(const std::vector<float>& out) {
  for (float v : out)
    if (v != 0.0f) return false;
  return true;
}

class PreviewPlayer : public ::testing::Test {
 protected:
  void SetUp() override { g_events.clear(); }
  hmtest::TempFolder FFolder;
};

TEST_F(PreviewPlayer, OpeningTheOpenFileClosesItAndAnotherSwitchesToIt) {
  const std::string a = WriteRamp(FFolder, "a.wav", kPreviewRate);
  const std::string b = WriteRamp(FFolder, "b.wav", kPreviewRate / 2);
  CQVPreviewPlayer player(0, 1, 0, 0);
  ASSERT_EQ(player.OpenFileName(Wx(a)), 1);
  EXPECT_EQ(player.IsPlaying(), 1);  // auto-play
  EXPECT_EQ(player.GetLength(), kPreviewRate);
  player.ReadTick();
  RenderFrames(player, 1000);
  EXPECT_EQ(player.GetPosition(), 1000);

  ASSERT_EQ(player.OpenFileName(Wx(b)), 1);
  EXPECT_EQ(player.GetPath(), Wx(b));
  EXPECT_EQ(player.GetLength(), kPreviewRate / 2);
  EXPECT_EQ(player.GetPosition(), 0);
  player.ReadTick();
  EXPECT_NEAR(RenderFrames(player, 1000)[0], RampAt(0), 1e-4);

  ASSERT_EQ(player.OpenFileName(Wx(b)), 1);
  EXPECT_EQ(player.IsPlaying(), 0);
  EXPECT_EQ(player.GetLength(), 0);
  EXPECT_EQ(player.GetPath(), wxString());
}

TEST_F(PreviewPlayer, FileThatDoesNotOpenOrIsEmptyLeavesThePlayerClosed) {
  const std::string empty = WriteRamp(FFolder, "empty.wav", 0);
  const struct {
    std::string path;
    std::string log;
  } cases[] = {
      {FFolder / "missing.wav",
       "CQVPreviewPlayer::OpenFileName -- file not opened '" + FFolder / "missing.wav" + "', selfId=2, tag=-1"},
      {empty, "CQVPreviewPlayer::OpenFileName -- "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    hmtest::LogCapture log;
    CQVPreviewPlayer player(2, 1, 0, 0);
    EXPECT_EQ(player.OpenFileName(Wx(c.path)), 0);
    EXPECT_TRUE(log.Contains(c.log));
    EXPECT_EQ(player.IsPlaying(), 0);
    EXPECT_EQ(player.GetLength(), 0);
  }
}

TEST_F(PreviewPlayer, HalfSecondFilePlaysThenDeliversItsEventsOnce) {
  const std::string path = WriteRamp(FFolder, "half.wav", kPreviewRate / 2);
  CQVPreviewPlayer player(7, 1, 0, 0);
  player.FOnEvent = &RecordEvent;
  player.SetEndLead(5000);
  ASSERT_EQ(player.OpenFileName(Wx(path)), 1);
  player.ReadTick();
  EXPECT_EQ(player.GetBufferedFrames(), 22050);

  // 22 full requests of 1,000 frames; the last 50 frames are not played.
  for (int i = 0; i < 22; ++i) {
    const std::vector<float> out = RenderFrames(player, 1000);
    ASSERT_NEAR(out[0], RampAt(1000 * i), 1e-4) << i;
    ASSERT_NEAR(out[1999], -RampAt(1000 * i + 999), 1e-4) << i;
    if (i == 0) {
      EXPECT_EQ(player.GetPosition(), 1000);  // the near-end event: all is decoded
      EXPECT_EQ(g_events, (std::vector<std::pair<int, int>>{{2, 7}}));
    }
  }
  EXPECT_TRUE(Silent(RenderFrames(player, 1000)));
  EXPECT_EQ(player.IsPlaying(), 0);
  EXPECT_EQ(g_events.size(), 1u);  // delivered by the next GetPosition only
  EXPECT_EQ(player.GetPosition(), 22000);
  EXPECT_EQ(g_events, (std::vector<std::pair<int, int>>{{2, 7}, {1, 7}}));
  EXPECT_TRUE(Silent(RenderFrames(player, 1000)));
  player.GetPosition();
  EXPECT_EQ(g_events.size(), 2u);
}

CQVPreviewPlayer* g_closing = nullptr;

TEST_F(PreviewPlayer, OwnerMayCloseThePlayerFromItsEventCallback) {
  // What the application's owner callback does at the end of a track.
  const std::string path = WriteRamp(FFolder, "short.wav", 2000);
  CQVPreviewPlayer player(0, 1, 0, 0);
  g_closing = &player;
  player.FOnEvent = [](int, int, int) { g_closing->Close(); };
  ASSERT_EQ(player.OpenFileName(Wx(path)), 1);
  player.ReadTick();
  RenderFrames(player, 1000);
  RenderFrames(player, 1000);
  EXPECT_TRUE(Silent(RenderFrames(player, 1000)));  // the end
  player.GetPosition();
  EXPECT_EQ(player.GetLength(), 0);
  EXPECT_EQ(player.GetPath(), wxString());
}

TEST_F(PreviewPlayer, SetPositionPlaysFromThereAndNothingFromBefore) {
  const std::string path = WriteRamp(FFolder, "long.wav", 12 * kPreviewRate);
  CQVPreviewPlayer player(0, 1, 0);  // with its reader thread
  ASSERT_EQ(player.OpenFileName(Wx(path)), 1);
  player.SetPosition(441000);
  const auto start = std::chrono::steady_clock::now();
  std::vector<float> out;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    out = RenderFrames(player, 441);
  } while (Silent(out) && std::chrono::steady_clock::now() - start < std::chrono::seconds(20));
  // The first sound comes from 10 s: no block the reader was decoding at the
  // start when the seek came reaches the ring after it.
  EXPECT_NEAR(out[0], RampAt(441000), 1e-4);
  EXPECT_NEAR(out[2 * 440], RampAt(441440), 1e-4);
}

// A clip clock the test moves by hand.
class ClockedPlayer : public CQVPreviewPlayer {
 public:
  ClockedPlayer() : CQVPreviewPlayer(4, 1, 1) {}
  double FNow = 0.0;

 protected:
  void RestartClock() override { FStart = FNow; }
  double TickClock() override { return FNow - FStart; }

 private:
  double FStart = 0.0;
};

TEST_F(PreviewPlayer, ClipClockRepeatsTheMediaUntilTheClipDurationEnds) {
  const std::string path = WriteRamp(FFolder, "five.wav", 5 * kPreviewRate);
  ClockedPlayer player;
  player.FOnEvent = &RecordEvent;
  player.SetEndLead(kPreviewRate);  // near end one second before the clip ends
  ASSERT_EQ(player.OpenFileName(Wx(path)), 1);
  player.SetClipDuration(12.0);
  EXPECT_TRUE(Silent(RenderFrames(player, 100)));  // no audio in clip mode
  const struct {
    double now;  // ms
    int position;
    int events;  // delivered by this call
    int playing;
  } steps[] = {
      {2500, 110250, 0, 1},  {5000, 5 * kPreviewRate, 0, 1},  // first repeat starts
      {7500, 110250, 0, 1},  {10000, 5 * kPreviewRate, 0, 1},  // second repeat starts
      {10999, 44056, 0, 1},  {11000, 44100, 2, 1},      // 11 s across repeats: near end
      {11999, 88156, 0, 1},  {12000, 88200, 1, 0},      // 12 s: end
      {13000, 88200, 0, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.now);
    g_events.clear();
    player.FNow = s.now;
    EXPECT_EQ(player.GetPosition(), s.position);
    EXPECT_EQ(g_events.size(), s.events ? 1u : 0u);
    if (s.events && !g_events.empty()) {
      EXPECT_EQ(g_events[0], std::make_pair(s.events, 4));
    }
    EXPECT_EQ(player.IsPlaying(), s.playing);
  }
}

TEST_F(PreviewPlayer, ClipWithoutDurationEndsWithTheMediaAndTheVideoClockDeliversNothing) {
  const std::string path = WriteRamp(FFolder, "one.wav", kPreviewRate);
  ClockedPlayer player;
  player.FOnEvent = &RecordEvent;
  ASSERT_EQ(player.OpenFileName(Wx(path)), 1);
  player.FNow = 1500;
  EXPECT_EQ(player.GetClockPosition(), 66150);  // past the end, but no events here
  EXPECT_EQ(player.IsPlaying(), 1);
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(player.GetPosition(), 66150);
  EXPECT_EQ(player.IsPlaying(), 0);
  EXPECT_EQ(g_events, (std::vector<std::pair<int, int>>{{1, 4}}));
  player.SetPlaying(1);  // the clock starts again from 0
  player.FNow = 2000;
  EXPECT_EQ(player.GetPosition(), 22050);
  EXPECT_EQ(player.IsPlaying(), 1);
  EXPECT_EQ(g_events.size(), 1u);
}

TEST_F(PreviewPlayer, RangeSlotsKeepSecondsAndFramesTogether) {
  CQVPreviewPlayer player(0, 1, 0, 0);
  EXPECT_EQ(player.GetRangeStartFrame(), 0);
  EXPECT_EQ(player.GetRangeEndFrame(), -1);
  EXPECT_EQ(player.GetRangeEndSeconds(), -1.0);
  player.SetRangeStartSeconds(1.5);
  EXPECT_EQ(player.GetRangeStartFrame(), 66150);
  EXPECT_EQ(player.GetRangeStartSeconds(), 1.5);
  player.SetRangeEndFrame(88200);
  EXPECT_EQ(player.GetRangeEndSeconds(), 2.0);
  player.SetRangeStartFrame(22050);
  EXPECT_EQ(player.GetRangeStartSeconds(), 0.5);
  player.SetRangeEndSeconds(3.25);
  EXPECT_EQ(player.GetRangeEndFrame(), 143325);
  CAudioSignalSource& source = player;  // the mixer reads them through the base
  EXPECT_EQ(source.GetRangeEndFrame(), 143325);
}

TEST_F(PreviewPlayer, OpenSeekAndCloseWhileTheAudioThreadRenders) {
  const std::string a = WriteRamp(FFolder, "a.wav", 3 * kPreviewRate);
  const std::string b = WriteRamp(FFolder, "b.wav", kPreviewRate / 3);
  CQVPreviewPlayer player(1, 1, 0);
  std::atomic<int> events{0};
  player.FOnEvent = [](int, int, int) {};
  std::atomic<int> stop{0};
  std::atomic<int> bad{0};
  std::thread audio([&] {
    std::vector<float> out(2 * 441);
    while (!stop.load()) {
      player.PrepareRender(0);
      player.Render(out.data(), 441);
      for (float v : out)
        if (!(v >= -1.0f && v <= 1.0f)) bad.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  for (int i = 0; i < 60; ++i) {
    player.OpenFileName(Wx(i % 2 ? a : b));
    player.SetEndLead(i % 3 ? 2000 : -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    player.SetPosition((i * 7919) % kPreviewRate);
    player.GetPosition();
    events += player.IsPlaying();
    if (i % 4 == 0) player.SetPlaying(0);
    if (i % 5 == 0) player.Close();
    player.GetPosition();
  }
  stop = 1;
  audio.join();
  player.Close();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(player.GetLength(), 0);
}

}  // namespace
