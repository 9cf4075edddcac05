#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "audio/FakeDeckReader.h"
#include "audio/SoundSource.h"

// The loader thread decoding and evicting a long song, a fake audio thread
// rendering, a reader copying frames and the GUI jumping and seeking, all at
// once. Every frame that comes back must be a frame of the song (right is the
// negated left), never a freed or half-written block. Run under the thread
// sanitizer to catch the races themselves.
TEST(SoundSourceStress, LoaderRenderReadersAndJumpsRunTogether) {
  const int length = kDeckKeepWholeFrames + 60 * 44100;
  CSoundSource deck(2, wxString("/nonexistent/"),
                    std::make_unique<decktest::FakeDeckReader>(length), 1);
  ASSERT_EQ(deck.LoadSong(wxString("long.fake"), 1, nullptr, 0), 1);
  for (int i = 0; i < 500 && !deck.IsPlaying(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(deck.IsPlaying(), 1);

  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::atomic<int> heard{0};
  std::thread audio([&] {
    std::vector<float> out(2 * 441);
    std::vector<short> out16(2 * 441);
    while (!stop.load()) {
      deck.Render(out.data(), 441);
      for (int k = 0; k < 441; ++k) {
        if (out[2 * k] != -out[2 * k + 1]) bad.fetch_add(1);
        if (out[2 * k] != 0.0f) heard.fetch_add(1, std::memory_order_relaxed);
      }
      deck.RenderInt16(out16.data(), 441);
      for (int k = 0; k < 441; ++k)
        if (out16[2 * k] != -out16[2 * k + 1]) bad.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  std::thread copier([&] {
    std::vector<int16_t> frames(2 * 4410);
    std::vector<float> floats(2 * 4410);
    while (!stop.load()) {
      const int at = deck.GetPosition();
      deck.CopyFrames16(frames.data(), at, 4410);
      deck.ReadFramesFloat(at, 4410, floats.data());
      for (int k = 0; k < 4410; ++k)
        if (frames[2 * k] != -frames[2 * k + 1] || floats[2 * k] != -floats[2 * k + 1]) bad.fetch_add(1);
      std::this_thread::yield();
    }
  });

  std::mt19937 random(7);
  std::uniform_real_distribution<double> anywhere(0.0, length - 1.0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  int step = 0;
  while (std::chrono::steady_clock::now() < end) {
    const double to = anywhere(random);
    switch (step++ % 4) {
      case 0: deck.JumpTo(to); break;
      case 1: deck.SeekTo(to); break;
      case 2: deck.SetPitch(step % 2 ? 800 : -300); break;
      case 3: deck.SetReverse(step % 3 ? 1 : -1); break;
    }
    (void)deck.GetLoadedPercent();
    (void)deck.GetBPM();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  // On a starved machine the loader may never catch up with jumps every 3 ms;
  // once the jumps stop, the deck must play the song.
  for (int i = 0; i < 1000 && heard.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  stop = true;
  audio.join();
  copier.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GT(heard.load(), 0);
  // The loader's next ticks bring the cache back to one window and the pins.
  const int bound = kDeckWindowBehind + 1 + kDeckWindowAhead + 3;
  for (int i = 0; i < 1000 && deck.Cache().Resident() > bound; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_LE(deck.Cache().Resident(), bound);
}
