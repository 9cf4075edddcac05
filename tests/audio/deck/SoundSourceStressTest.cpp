#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "audio/ClickDeck.h"
#include "audio/FakeDeckReader.h"
#include "audio/deck/SoundSource.h"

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
  // The loader thread starts playing once the first block is in; the limit
  // only stops a hang.
  for (int i = 0; i < 12000 && !deck.IsPlaying(); ++i)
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

// Two click decks with their loader threads: a fake audio thread running the
// pre-render steps (beat phase, phase sync) and the render of both, a fake
// deck updater following scratches, and the GUI making loops, jumping,
// scratching, jogging, syncing and loading new songs (which frees the
// waveform values the beat phase reads). Every sample must stay finite and
// the phases within 0..1.
TEST(SoundSourceStress, LoopsScratchJogAndSyncWhileRendering) {
  const int beat = decktest::BeatFrames(120.0f);
  auto make = [&](int index) {
    auto deck = std::make_unique<CSoundSource>(
        index, wxString("/nonexistent/"),
        std::make_unique<decktest::FakeDeckReader>(20 * 44100, nullptr, decktest::Clicks(beat, 0)), 1);
    deck->SetAnalyser(std::make_unique<decktest::MarkingAnalyser>(120.0f, beat, 0));
    deck->LoadSong(wxString("clicks.fake"), 1, nullptr, 0);
    return deck;
  };
  auto a = make(0);
  auto b = make(1);
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread audio([&] {
    std::vector<float> out(2 * 441);
    while (!stop.load()) {
      for (CSoundSource* d : {a.get(), b.get()}) d->PrepareRender(0);
      for (CSoundSource* d : {a.get(), b.get()}) d->PrepareRender(1);
      for (CSoundSource* d : {a.get(), b.get()}) {
        d->Render(out.data(), 441);
        for (float v : out)
          if (!std::isfinite(v)) bad.fetch_add(1);
        float phase = 0.0f;
        int position = 0, length = 0, index = 0;
        d->GetBeatPhase(&position, &length, &phase, &index);
        if (!(phase >= 0.0f && phase <= 1.0f) || index < -1 || index > 3) bad.fetch_add(1);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  std::thread updater([&] {
    while (!stop.load()) {
      a->UpdateScratch(7);
      b->UpdateScratch(7);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::mt19937 random(19);
  std::uniform_int_distribution<int> pick(0, 15);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  int step = 0;
  while (std::chrono::steady_clock::now() < end) {
    CSoundSource& d = step++ % 2 ? *a : *b;
    switch (pick(random)) {
      case 0: d.LoopNormal64ths(16 << (step % 4)); break;
      case 1: d.LoopInOut(); break;
      case 2: d.ResizeLoop(step % 2 ? 2000 : -2000); break;
      case 3: d.ShiftLoop(beat); break;
      case 4: d.ExitLoop(step % 2); break;
      case 5: d.Reloop(); break;
      case 6: d.SkipBeatForward(); break;
      case 7: d.SkipBarBack(); break;
      case 8: d.BeginScratch(500, 0); d.ScratchMove(400 + step % 50); break;
      case 9: d.ReleaseScratch(); break;
      case 10: d.JogMove(step % 128, 64, 0x2, step % 3 == 0, 88); break;
      case 11: d.JogHold(step % 2); break;
      case 12: d.SyncTo(&d == a.get() ? b.get() : a.get()); break;
      case 13: d.UseLoopSlot(step % 5); break;
      case 14: d.LoadSong(wxString("clicks.fake"), 1, nullptr, 0); break;
      case 15: d.UpdatePitchBend(); d.JogSearch(step % 7 - 3, 100); break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  stop = true;
  audio.join();
  updater.join();
  EXPECT_EQ(bad.load(), 0);
}
