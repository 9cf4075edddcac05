// The zone player: automix crossfades between its two players, loading each
// next clip of the zone's automix list into the idle one.
#include "channel/CQVZonePlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/mixer/CQVAudioMixer.h"
#include "channel/ChannelZones.h"
#include "library/CQVAbstractList.h"
#include "support/TempFolder.h"
#include "support/WavFile.h"

namespace {

// A block lasts 1024 / 44100 s, about 23 ms. That is the step in which RunOffline moves the fades
// on, and the finest time that At can tell apart.
constexpr int kRate = 44100;
constexpr int kBlock = 1024;

// A stereo WAV of constant levels.
std::string WriteLevels(const hmtest::TempFolder& folder, const std::string& name, double seconds, float left,
                        float right) {
  const size_t frames = static_cast<size_t>(seconds * kRate);
  std::vector<int16_t> samples(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    // The product is cut, not rounded: 0.5 gives 16383. Scaling by 32767 keeps a level of 1.0
    // within 16 bits.
    samples[2 * i] = static_cast<int16_t>(left * 32767);
    samples[2 * i + 1] = static_cast<int16_t>(right * 32767);
  }
  const std::string path = folder / name;
  EXPECT_TRUE(hmtest::WriteWav16(path, samples, 2, kRate));
  return path;
}

// Global because the status callback is a plain function that gets no context of the test's own.
// SetUp empties it, so no status carries over from the test before.
std::vector<int> g_statuses;
void RecordStatus(int status, CQVZonePlayer*) { g_statuses.push_back(status); }

class ZonePlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    g_statuses.clear();
    // Queue and the tests look the list up by this constant, so a list that landed in another slot
    // has to stop the test here.
    ASSERT_EQ(AddZoneList("automix", 0, 0, kZoneAutomixSlot), kZoneAutomixSlot);
  }
  // Runs after the test body, whose local players are destroyed by then, so the channels are taken
  // down when no player is left.
  void TearDown() override { LHDeInitChannels(); }

  static void Queue(const std::string& path, int startMs = 0, int finishMs = 0, float gain = 0.0f) {
    TQVListElement e;
    e.SetText(kColumnFileName, wxString::FromUTF8(path));
    e.FClipValues.FStart = startMs;
    e.FClipValues.FFinish = finishMs;
    e.FClipValues.FGain = gain;
    GetZoneList(kZoneAutomixSlot, 0)->InsertElement(e, -1, wxString());
  }

  hmtest::TempFolder FFolder;
};

// Renders offline in blocks, one automix step per block; the master's
// levels of the block's last frame, per block.
std::vector<std::pair<float, float>> RunOffline(CQVZonePlayer& player, double seconds) {
  std::vector<std::pair<float, float>> levels;
  std::vector<float> out(2 * kBlock);
  const int blocks = static_cast<int>(seconds * kRate / kBlock);
  for (int b = 0; b < blocks; ++b) {
    // The offline players, made with a last argument of 0, are read by hand here before the block
    // is rendered. The threaded test passes 1 and does not make this call.
    player.ReadPlayers();
    player.Tick(static_cast<float>(kBlock) / kRate);
    player.Render(out.data(), kBlock);
    levels.emplace_back(out[2 * kBlock - 2], out[2 * kBlock - 1]);
  }
  return levels;
}

// The time must lie inside the run, as the index is not checked. A 9 s run gives 387 blocks,
// entries 0 to 386; 3.1 s falls on entry 133.
std::pair<float, float> At(const std::vector<std::pair<float, float>>& levels, double seconds) {
  return levels[static_cast<size_t>(seconds * kRate / kBlock)];
}

TEST_F(ZonePlayer, CrossfadesFromOneClipToTheNextOverThreeSeconds) {
  // The first clip sounds on the left only, the second on the right only.
  Queue(WriteLevels(FFolder, "first.wav", 6.0, 0.5f, 0.0f));
  Queue(WriteLevels(FFolder, "second.wav", 8.0, 0.0f, 0.5f));
  CQVZonePlayer player(&NextZoneClip, 0, 2, 0);
  player.SetStatusCallback(&RecordStatus);
  const auto levels = RunOffline(player, 9.0);

  // The first fade brings the first clip in from silence at once; by the
  // time it nears its end (3 s before), the second fade takes over.
  EXPECT_EQ(GetZoneList(kZoneAutomixSlot, 0)->GetCount(), 0);
  // One status per fade that took place, and the current player goes from 0 to 1 and back to 0.
  // From about 8 s on the second clip is within 3 s of its end as well, but the list is empty, so
  // no third status follows.
  EXPECT_EQ(g_statuses, (std::vector<int>{2, 2}));
  EXPECT_EQ(player.GetCurrentPlayer(), 0);
  EXPECT_TRUE(player.GetCurrentFileName().EndsWith("second.wav"));

  // The fade runs from about 3 s to 6 s, so these times lie roughly 3 % into it, half-way, and
  // past its end.
  const auto start = At(levels, 3.1);   // the second fade has just begun
  const auto middle = At(levels, 4.5);  // half-way
  const auto end = At(levels, 6.5);     // the fade is over
  EXPECT_NEAR(start.first, 0.5f, 0.05f);
  EXPECT_LT(start.second, 0.1f);
  EXPECT_GT(middle.first, 0.1f);
  EXPECT_GT(middle.second, 0.1f);
  EXPECT_NEAR(end.first, 0.0f, 0.01f);
  EXPECT_NEAR(end.second, 0.5f, 0.05f);
}

TEST_F(ZonePlayer, AsksFiveTimesAtMostAndNeverRetriesAFileThatFailed) {
  // Static, so the lambdas below can count without a capture and stay convertible to a plain
  // function pointer.
  static int calls;
  calls = 0;
  auto nothing = [](char* path, int, float*, double*, double*, CQVZonePlayer*) {
    ++calls;
    path[0] = '\0';
    return 0;
  };
  {
    CQVZonePlayer player(nothing, 0, 2, 0);
    player.Tick(0.01f);
    EXPECT_EQ(calls, CQVZonePlayer::kNextFileTries);
  }
  calls = 0;
  auto missing = [](char* path, int size, float*, double*, double*, CQVZonePlayer*) {
    ++calls;
    std::snprintf(path, static_cast<size_t>(size), "%s", "/no/such/file.wav");
    return 1;
  };
  CQVZonePlayer player(missing, 0, 2, 0);
  player.SetStatusCallback(&RecordStatus);
  player.Tick(0.01f);
  // A path was given this time, so the asking ends after one call. The file cannot be opened, and
  // no status is reported for a fade that did not happen.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(g_statuses.empty());
  EXPECT_EQ(player.GetProgress(), 0.0);
}

TEST_F(ZonePlayer, ClipRangeGainAndPlayPause) {
  // start 1.5 s, finish 0 (to the end), +6 dB.
  Queue(WriteLevels(FFolder, "clip.wav", 4.0, 0.25f, 0.25f), 1500, 0, 6.0f);
  CQVZonePlayer player(&NextZoneClip, 0, 2, 0);
  player.SetStatusCallback(&RecordStatus);
  player.Tick(0.01f);
  // The first fade goes from player 0 into player 1, which is why the clip's gain is looked up on
  // mixer channel 1.
  EXPECT_EQ(player.GetCurrentPlayer(), 1);
  EXPECT_NEAR(player.GetPositionSeconds(), 1.5, 0.01);
  // Position and length both count from the start of the file: starting at 1.5 s leaves the length
  // at 4.0 s, not 2.5 s.
  EXPECT_NEAR(player.GetLengthSeconds(), 4.0, 0.01);
  EXPECT_EQ(player.CurrentClip().FClipValues.FStart, 1500);
  EXPECT_NEAR(player.GetMixer()->GetChannelGain(1), 6.0f, 0.05f);
  const int playing = player.IsPlaying();
  player.PlayPause(-1);
  player.PlayPause(-1);
  EXPECT_EQ(player.IsPlaying(), playing);
  // One status from the fade and one from each of the two toggles.
  EXPECT_EQ(g_statuses.size(), 3u);
  player.SeekFraction(0.5);
  EXPECT_NEAR(player.GetProgress(), 0.5, 0.01);
}

TEST_F(ZonePlayer, RendersOnItsOwnThreadWhileFadesLoadClips) {
  for (int i = 0; i < 4; ++i) Queue(WriteLevels(FFolder, "c" + std::to_string(i) + ".wav", 1.0, 0.2f, 0.2f));
  CQVZonePlayer player(&NextZoneClip, 0, 2, 1);
  std::atomic<int> stop{0}, bad{0};
  std::thread audio([&] {
    std::vector<float> out(2 * 512);
    while (!stop.load()) {
      player.Render(out.data(), 512);
      // The comparison is negated so that NaN, which compares false with everything, is counted as
      // bad too.
      for (float v : out)
        if (!(std::fabs(v) <= 2.0f)) bad.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (int i = 0; i < 200; ++i) {
    // The 200 steps add up to 20 s of fade time while the loop sleeps only 2 ms per step, so clips
    // are loaded while the other thread renders.
    player.Tick(0.1f);
    float l, r;
    player.GetMasterVU(&l, &r);
    player.GetProgress();
    if (i % 50 == 0) player.CrossfadeNow();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  stop = 1;
  // The thread holds references to the player and the counters, so it must end before bad is
  // judged and before they go out of scope.
  audio.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(GetZoneList(kZoneAutomixSlot, 0)->GetCount(), 0);
}

}  // namespace
