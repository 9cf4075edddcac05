// Two decks analyse click tracks of 124 and 128 BPM themselves; after Sync on
// the 128 BPM deck both play for a minute, rendered as the mixer renders
// them, deck A's clicks on the left only and deck B's on the right only. The
// beats found in that capture must stay together.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analysis/QVAudioDetectionPexla.h"
#include "audio/FakeDeckReader.h"
#include "audio/deck/SoundSource.h"

namespace {

constexpr int kDriftRate = 44100;
constexpr int kSongSeconds = 100;
constexpr int kClickFrames = 1100;  // 25 ms
constexpr int kBuffer = 441;

// A decaying 170 Hz burst (a kick's body) at every beat of bpm, on one side.
decktest::FrameGenerator KickTrack(double bpm, bool left) {
  const double beat = 60.0 * kDriftRate / bpm;
  return [beat, left](int frame, int16_t& l, int16_t& r) {
    const long k = static_cast<long>(std::floor(frame / beat));
    const long start = std::lround(k * beat) <= frame ? std::lround(k * beat) : std::lround((k - 1) * beat);
    const int at = frame - static_cast<int>(start);
    double v = 0.0;
    if (at >= 0 && at < kClickFrames) {
      const double t = static_cast<double>(at) / kDriftRate;
      v = std::min(1.0, at / 44.0) * std::exp(-t / 0.008) * std::sin(2.0 * M_PI * 170.0 * t);
    }
    const auto s = static_cast<int16_t>(std::lrint(16000.0 * v));
    l = left ? s : 0;
    r = left ? 0 : s;
  };
}

std::unique_ptr<CSoundSource> AnalysedDeck(int index, double bpm, bool left) {
  auto deck = std::make_unique<CSoundSource>(
      index, wxString("/nonexistent/"),
      std::make_unique<decktest::FakeDeckReader>(kSongSeconds * kDriftRate, nullptr, KickTrack(bpm, left)), 0);
  deck->SetAnalyser(std::make_unique<QVAudioDetectionPexla>());
  deck->LoadSong(wxString("kicks.fake"), 0, nullptr, 0);
  for (int i = 0; i < 20000 && deck->GetAnalysisProgress() <= 100.0f; ++i) {
    deck->LoaderTick();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return deck;
}

// Frames where a click starts on one channel of an interleaved capture.
std::vector<double> Onsets(const std::vector<float>& capture, int channel) {
  std::vector<double> onsets;
  int quiet = 0;
  for (std::size_t k = 0; k < capture.size() / 2; ++k) {
    const float v = std::fabs(capture[2 * k + channel]);
    if (v > 0.01f && quiet > 2000) onsets.push_back(static_cast<double>(k));
    quiet = v > 0.01f ? 0 : quiet + 1;
  }
  return onsets;
}

}  // namespace

TEST(DeckSyncDrift, SyncedDecksStayTogetherForAMinute) {
  auto a = AnalysedDeck(0, 124.0, true);
  auto b = AnalysedDeck(1, 128.0, false);
  EXPECT_NEAR(a->GetBPM(), 124.0f, 0.01f);
  EXPECT_NEAR(b->GetBPM(), 128.0f, 0.01f);
  a->JumpTo(5.3 * kDriftRate);
  b->JumpTo(11.1 * kDriftRate);
  a->PlayPause(1);
  ASSERT_EQ(b->SyncTo(a.get()), 1);

  const int frames = 62 * kDriftRate;
  std::vector<float> capture(2 * static_cast<std::size_t>(frames), 0.0f);
  std::vector<float> out(2 * kBuffer);
  CSoundSource* decks[2] = {a.get(), b.get()};
  for (int done = 0; done < frames; done += kBuffer) {
    for (CSoundSource* d : decks) d->PrepareRender(0);
    for (CSoundSource* d : decks) d->PrepareRender(1);
    for (CSoundSource* d : decks) {
      std::fill(out.begin(), out.end(), 0.0f);
      d->Render(out.data(), kBuffer);
      for (int k = 0; k < 2 * kBuffer; ++k) capture[2 * static_cast<std::size_t>(done) + k] += out[k];
    }
  }
  EXPECT_EQ(b->IsSyncHeld(), 1);

  // From the second second on, every beat of A against B's nearest.
  const std::vector<double> left = Onsets(capture, 0), right = Onsets(capture, 1);
  ASSERT_GT(left.size(), 120u);
  double worst = 0.0, last = 0.0;
  int compared = 0;
  for (double at : left) {
    if (at < kDriftRate) continue;
    double nearest = 1e9;
    for (double other : right)
      if (std::fabs(other - at) < std::fabs(nearest)) nearest = other - at;
    worst = std::max(worst, std::fabs(nearest));
    last = nearest;
    ++compared;
  }
  EXPECT_GT(compared, 120);
  const double worstMs = 1000.0 * worst / kDriftRate;
  EXPECT_LT(worstMs, 5.0) << "last " << 1000.0 * last / kDriftRate << " ms";
  RecordProperty("worst_drift_ms", std::to_string(worstMs));
}
