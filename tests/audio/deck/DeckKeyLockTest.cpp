#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "audio/FakeDeckReader.h"
#include "audio/deck/SoundSource.h"
#include "support/LogCapture.h"

namespace {

constexpr int kRate = 44100;

void Sine(int frame, int16_t& l, int16_t& r) {
  l = r = static_cast<int16_t>(std::lrint(10000 * std::sin(2 * M_PI * 440.0 * frame / kRate)));
}

// A deck without threads holding a whole generated song, cached, with the
// stretcher path on and key lock switched on.
std::unique_ptr<CSoundSource> KeyLockDeck(int length, decktest::FrameGenerator generator = Sine) {
  auto deck = std::make_unique<CSoundSource>(
      0, wxString("/nonexistent/"),
      std::make_unique<decktest::FakeDeckReader>(length, nullptr, std::move(generator)), 0);
  deck->LoadSong(wxString("song.fake"), 0, nullptr, 0);
  deck->LoaderTick();
  deck->SetHighQualityTimeStretch(1);
  deck->SetKeyLock(1);
  return deck;
}

// Plays like the device and the key-lock thread would: one tick per 4,410
// rendered frames (the thread runs every 110 ms).
std::vector<float> Play(CSoundSource& deck, int frames) {
  std::vector<float> out(2 * static_cast<std::size_t>(frames));
  for (int done = 0; done < frames; done += 4410) {
    deck.KeyLockTick();
    deck.Render(out.data() + 2 * done, std::min(4410, frames - done));
  }
  return out;
}

// The strongest frequency of the left channel between lo and hi Hz.
double PeakHz(const std::vector<float>& out, double lo, double hi) {
  const int n = static_cast<int>(out.size() / 2);
  double best = 0.0, bestHz = 0.0;
  for (double hz = lo; hz <= hi; hz += 0.5) {
    const double w = 2 * M_PI * hz / kRate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (int k = 0; k < n; ++k) {
      const double s0 = out[2 * k] + coeff * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    if (power > best) best = power, bestHz = hz;
  }
  return bestHz;
}

// The stretcher keeps the key at any rate (rates below 0.5 play at 0.5) and
// moves it by the key shift without changing the tempo.
TEST(DeckKeyLock, KeepsThePitchAtTheRateAndShiftsTheKey) {
  const struct {
    int pitch;      // hundredths of a percent
    int shift;      // cents
    double rate;    // the rate played
    double hz;      // the pitch heard
  } cases[] = {
      {2000, 0, 1.2, 440.0},
      {-7000, 0, 0.5, 440.0},
      {0, 100, 1.0, 440.0 * std::pow(2.0, 1.0 / 12)},
      {800, -300, 1.08, 440.0 * std::pow(2.0, -3.0 / 12)},
  };
  for (const auto& c : cases) {
    auto deck = KeyLockDeck(20 * kRate);
    deck->SetPitch(c.pitch);
    deck->SetKeyShift(c.shift);
    deck->PlayPause(1);
    Play(*deck, 2 * kRate);
    const double start = deck->GetPlayPosition();
    const std::vector<float> out = Play(*deck, 2 * kRate);
    EXPECT_NEAR(PeakHz(out, 300.0, 700.0), c.hz, 1.0) << c.pitch << " " << c.shift;
    EXPECT_NEAR((deck->GetPlayPosition() - start) / (2 * kRate), c.rate, 1e-9) << c.pitch;
    EXPECT_EQ(deck->GetRate(), c.rate) << c.pitch;
    EXPECT_NEAR(deck->GetKeyLockRenderPitch(), std::pow(2.0, c.shift / 1200.0), 1e-12) << c.shift;
    EXPECT_EQ(deck->GetKeyShift(), c.shift);
    // A new song starts without key shift.
    deck->LoadSong(wxString("next.fake"), 0, nullptr, 0);
    deck->LoaderTick();
    EXPECT_EQ(deck->GetKeyShift(), 0);
  }
}

// The output lines up with the song: at rate 1 without shift the stretched
// audio follows the direct render of the same frames.
TEST(DeckKeyLock, StretchedAudioStaysOnThePosition) {
  auto deck = KeyLockDeck(20 * kRate);
  deck->JumpTo(3.0 * kRate);
  deck->PlayPause(1);
  Play(*deck, kRate);
  const double at = deck->GetPlayPosition();
  std::vector<float> stretched(2 * 4410);
  ASSERT_EQ(deck->ReadRing(stretched.data(), 4410, at, deck->GetKeyLockRing()), 1);
  double error = 0.0, energy = 0.0;
  for (int k = 0; k < 4410; ++k) {
    int16_t l = 0, r = 0;
    Sine(static_cast<int>(at) + k, l, r);
    const double want = l * 0.00003;
    error += (stretched[2 * k] - want) * (stretched[2 * k] - want);
    energy += want * want;
  }
  EXPECT_LT(error / energy, 0.05);
}

// A rate or key change builds the other ring; the next render fades over 88
// frames from the old ring to the new one and then plays the new one.
TEST(DeckKeyLock, RingSwitchCrossFades) {
  auto deck = KeyLockDeck(20 * kRate);
  deck->PlayPause(1);
  Play(*deck, kRate);
  ASSERT_EQ(deck->GetKeyLockRing(), 0);
  deck->SetPitch(500);
  deck->KeyLockTick();
  ASSERT_EQ(deck->GetKeyLockRing(), 1);
  const double at = deck->GetPlayPosition();
  const int n = 441;
  std::vector<float> before(2 * n), after(2 * n), out(2 * n);
  ASSERT_EQ(deck->ReadRing(before.data(), n, at, 0), 1);
  ASSERT_EQ(deck->ReadRing(after.data(), n, at, 1), 1);
  deck->Render(out.data(), n);
  for (int v = 0; v < 2 * n; ++v) {
    const float w = v < 176 ? v / 176.0f : 1.0f;
    ASSERT_FLOAT_EQ(out[v], w * after[v] + (1 - w) * before[v]) << v;
  }
  EXPECT_DOUBLE_EQ(deck->GetPlayPosition(), at + n * 1.05);
  EXPECT_EQ(deck->GetRate(), 1.05);
}

// A jump outside the ring gives silence (logged, position held) until the
// next tick has built the ring at the new position; the song end stops the
// deck.
TEST(DeckKeyLock, JumpOutsideTheRingRecoversAfterOneTick) {
  auto deck = KeyLockDeck(20 * kRate);
  deck->PlayPause(1);
  Play(*deck, kRate);
  deck->JumpTo(15.0 * kRate);
  hmtest::LogCapture log;
  std::vector<float> out(2 * 441, 1.0f);
  deck->Render(out.data(), 441);
  for (float v : out) ASSERT_EQ(v, 0.0f);
  EXPECT_TRUE(log.Contains("dsp thread wake now"));
  EXPECT_EQ(deck->GetPlayPosition(), 15.0 * kRate);
  deck->KeyLockTick();
  deck->Render(out.data(), 441);
  double energy = 0.0;
  for (float v : out) energy += v * v;
  EXPECT_GT(energy, 0.0);
  EXPECT_EQ(deck->GetPlayPosition(), 15.0 * kRate + 441);

  deck->JumpTo(20.0 * kRate - 1);
  deck->Render(out.data(), 441);
  EXPECT_EQ(deck->IsPlaying(), 0);
  EXPECT_EQ(deck->GetPlayPosition(), 20.0 * kRate - 1);
}

TEST(DeckKeyLock, ShiftedKeyStaysInItsMode) {
  const struct {
    int key, cents, shifted;
  } cases[] = {
      {1, -100, 12}, {1, 100, 2},    {13, -100, 24}, {24, 100, 13}, {5, 0, 5},     {1, 1200, 1},
      {1, -1300, 12}, {13, -1300, 24}, {1, -2500, 12}, {7, 149, 8},  {7, 151, 9},  {0, 100, 0},
      {25, 0, 0},     {-1, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CSoundSource::ShiftedKey(c.key, c.cents), c.shifted) << c.key << " " << c.cents;
}

}  // namespace

// Song loads, jumps, rate and key changes while the key-lock thread ticks and
// an audio thread renders from the rings. Run under the thread sanitizer.
TEST(SoundSourceStress, KeyLockLoadsDuringTicks) {
  CSoundSource deck(1, wxString("/nonexistent/"), std::make_unique<decktest::FakeDeckReader>(30 * kRate), 1);
  deck.SetHighQualityTimeStretch(1);
  deck.SetKeyLock(1);
  ASSERT_EQ(deck.LoadSong(wxString("a.fake"), 1, nullptr, 0), 1);
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread audio([&] {
    std::vector<float> out(2 * 441);
    while (!stop.load()) {
      deck.Render(out.data(), 441);
      for (float v : out)
        if (!std::isfinite(v) || std::fabs(v) > 4.0f) bad.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  std::thread ticker([&] {
    while (!stop.load()) {
      deck.KeyLockTick();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::mt19937 random(11);
  std::uniform_real_distribution<double> anywhere(0.0, 30.0 * kRate);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  for (int step = 0; std::chrono::steady_clock::now() < end; ++step) {
    switch (step % 4) {
      case 0: deck.LoadSong(wxString(step % 2 ? "a.fake" : "b.fake"), 1, nullptr, 0); break;
      case 1: deck.JumpTo(anywhere(random)); break;
      case 2: deck.SetPitch(step % 3 ? 800 : -600); break;
      case 3:
        deck.SetKeyShift(step % 4 ? 200 : -100);
        EXPECT_GE(deck.GetShiftedKey(), 0);  // reads the record the loader writes
        break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  stop = true;
  audio.join();
  ticker.join();
  EXPECT_EQ(bad.load(), 0);
}
