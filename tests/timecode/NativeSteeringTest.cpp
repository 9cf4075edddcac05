// A deck steered through the live input's render by generated timecode, at
// the speeds and device blocks where reading it is hardest (slow play with
// less than a carrier cycle in a block, large blocks backwards), and by
// sound that is no timecode at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "audio/FakeDeckReader.h"
#include "audio/deck/SoundSource.h"
#include "timecode/CLiveInputSource.h"
#include "timecode/TimecodeSignals.h"

namespace {

constexpr double kUnit = 4480.0;
constexpr int kRate = 44100;

// A whole minute, cached; the deck is steered from outside.
std::unique_ptr<CSoundSource> Deck() {
  auto deck = std::make_unique<CSoundSource>(
      0, wxString("/nonexistent/"), std::make_unique<decktest::FakeDeckReader>(60 * kRate), 0);
  deck->LoadSong(wxString("song.fake"), 0, nullptr, 0);
  deck->LoaderTick();
  deck->SetExternalControl(1);
  return deck;
}

struct TSteered {
  int jumps = 0;
  int wrongJumps = 0;  // seeks more than 1.5 units from where the medium was
  int rows = 0;        // blocks after the first second
  int rowsWithinOnePercent = 0;
  double meanOffset = 0.0;   // deck - medium in seconds, once the deck has jumped
  double worstOffset = 0.0;  // the same after the first second
};

// Plays the medium from `from` at speed, with a little hiss, in blocks of
// `block` frames into a native live input steering the deck.
TSteered Steer(CSoundSource* deck, double speed, int block, double seconds, double from) {
  deck->PlayPause(0);
  deck->JumpTo(0);
  CLiveInputSource input(deck, 4410);
  input.SetTimecodeType(0);
  input.SetTimecodeControl(1);
  std::vector<float> out(2 * static_cast<std::size_t>(block)), hiss(out.size());
  std::mt19937 random(11);
  double p = from;
  TSteered s;
  double offsetSum = 0.0;
  int offsets = 0, seeks = 0;
  const int blocks = static_cast<int>(seconds * kRate / block);
  for (int b = 0; b < blocks; ++b) {
    const double start = p;
    tctest::FillNative(input.GetInputBuffer(), block, &p, speed);
    tctest::FillNoise(hiss.data(), block, &random, 0.005);
    for (std::size_t k = 0; k < out.size(); ++k) input.GetInputBuffer()[k] += hiss[k];
    input.Render(out.data(), block);
    if (input.GetSeekCount() != seeks) {
      seeks = input.GetSeekCount();
      ++s.jumps;
      // The deck jumps at the start of the block it renders.
      if (std::fabs(input.GetLastSeekFrame() - start) > 1.5 * kUnit) ++s.wrongJumps;
    }
    const double rate = deck->GetTargetRate();
    const bool settled = b * block >= kRate;
    if (settled) {
      ++s.rows;
      if (std::fabs(rate - speed) <= 0.01 * std::fabs(speed)) ++s.rowsWithinOnePercent;
    }
    if (s.jumps > 0) {
      const double offset = (deck->GetPosition() - p) / kRate;
      offsetSum += offset;
      ++offsets;
      if (settled) s.worstOffset = std::max(s.worstOffset, std::fabs(offset));
    }
  }
  s.meanOffset = offsets ? offsetSum / offsets : 0.0;
  return s;
}

// The deck finds the medium's place, never jumps anywhere else, holds the
// speed within 1 % on every block and stays within 30 ms of the medium
// (what is left is the deck's own rate glide as it starts).
TEST(NativeSteering, SlowPlayNeverJumpsToAWrongPlace) {
  auto deck = Deck();
  for (int block : {256, 441})
    for (double speed : {0.1, 0.2, 0.3, -0.1, -0.2, -0.3})
      for (double from : {200 * kUnit + 3000.25, 214 * kUnit + 874.85}) {
        const TSteered s = Steer(deck.get(), speed, block, 7.0, from);
        const auto where = ::testing::Message() << "speed " << speed << ", blocks of " << block << ", from " << from;
        EXPECT_EQ(s.wrongJumps, 0) << where;
        EXPECT_GE(s.jumps, 1) << where;
        EXPECT_EQ(s.rowsWithinOnePercent, s.rows) << where;
        EXPECT_LT(s.worstOffset, 0.03) << where;
      }
}

TEST(NativeSteering, LargeBlocksKeepTheDeckOnTheMediumBothWays) {
  auto deck = Deck();
  for (double speed : {1.0, -1.0, 0.5, -0.5}) {
    const TSteered s = Steer(deck.get(), speed, 4410, 5.0, 200 * kUnit + 3000.25);
    EXPECT_EQ(s.wrongJumps, 0) << speed;
    EXPECT_GE(s.jumps, 1) << speed;
    EXPECT_LT(std::fabs(s.meanOffset), 0.03) << speed;
  }
}

// Without timecode a playing deck is held as on silence, whatever the
// input: after half a second of silence, four of noise or of music leave
// its rate at what silence gave and its position where it was.
TEST(NativeSteering, NoiseAndMusicLeaveAPlayingDeckAlone) {
  auto deck = Deck();
  constexpr int kBlock = 441;
  for (int type = 0; type <= 7; ++type)
    for (const bool music : {false, true}) {
      CLiveInputSource input(deck.get(), 4410);
      input.SetTimecodeType(type);
      input.SetTimecodeControl(1);
      deck->JumpTo(10 * kRate);
      deck->PlayPause(1);
      std::vector<float> out(2 * kBlock);
      for (int b = 0; b < kRate / 2 / kBlock; ++b) {
        std::fill_n(input.GetInputBuffer(), 2 * kBlock, 0.0f);
        input.Render(out.data(), kBlock);
      }
      const double silent = deck->GetTargetRate();
      const int position = deck->GetPosition();
      ASSERT_LT(std::fabs(silent), 1e-6) << type;
      std::mt19937 random(3);
      long t = 0;
      double worst = 0.0;
      for (int b = 0; b < 4 * kRate / kBlock; ++b) {
        if (music)
          tctest::FillMusic(input.GetInputBuffer(), kBlock, &t);
        else
          tctest::FillNoise(input.GetInputBuffer(), kBlock, &random);
        input.Render(out.data(), kBlock);
        worst = std::max(worst, std::fabs(deck->GetTargetRate()));
      }
      EXPECT_LE(worst, std::fabs(silent)) << "type " << type << (music ? " music" : " noise");
      EXPECT_NEAR(deck->GetPosition(), position, 1) << "type " << type << (music ? " music" : " noise");
      EXPECT_EQ(input.GetSeekCount(), 0) << "type " << type << (music ? " music" : " noise");
    }
}

}  // namespace
