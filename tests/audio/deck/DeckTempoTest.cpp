// Tempo, beat phase, sync, bends, scratch and jog on generated click tracks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/ClickDeck.h"

namespace {

using decktest::BeatFrames;
using decktest::ClickDeck;
using decktest::MarkingAnalyser;
using decktest::PlayFrames;

constexpr int kBeat = 22050;  // 120 BPM

float Phase(CSoundSource& deck) {
  deck.PrepareRender(0);
  float phase = -1.0f;
  int position = 0, length = 0, index = 0;
  deck.GetBeatPhase(&position, &length, &phase, &index);
  return phase;
}

// Output frames (left channel) where a click starts.
std::vector<int> ClickStarts(CSoundSource& deck, int frames) {
  std::vector<float> out(2 * static_cast<std::size_t>(frames));
  for (int done = 0; done < frames; done += 441) deck.Render(out.data() + 2 * done, std::min(441, frames - done));
  std::vector<int> starts;
  for (int k = 1; k < frames; ++k)
    if (std::fabs(out[2 * k]) > 0.05f && std::fabs(out[2 * k - 2]) <= 0.05f) starts.push_back(k);
  return starts;
}

}  // namespace

// Without a tempo a beat lasts 22,050 frames; the phase runs from 0 just after
// a beat to 1 on the next one, mirrored in reverse; the beat index counts the
// bar from the song start.
TEST(DeckTempo, BeatLengthPhaseAndIndex) {
  auto plain = ClickDeck(10, 100.0f, std::make_unique<MarkingAnalyser>(0.0f, 26460, 0));
  EXPECT_EQ(plain->GetBPM(), 0.0f);
  EXPECT_EQ(plain->GetBeatLength(), 22050.0f);

  auto deck = ClickDeck(20, 100.0f);
  const int beat = BeatFrames(100.0f);  // 26,460
  EXPECT_FLOAT_EQ(deck->GetBPM(), 100.0f);
  EXPECT_FLOAT_EQ(deck->GetBeatLength(), 26460.0f);
  const struct {
    double position;
    float phase;
    int index;
  } cases[] = {
      {2.0 * beat + 100, 0.0f, 2}, {2.5 * beat, 0.5f, 2}, {3.25 * beat, 0.25f, 3}, {4.9 * beat, 0.9f, 0},
      {5.0 * beat + 200, 0.0f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    deck->JumpTo(c.position);
    deck->PrepareRender(0);
    int position = 0, length = 0, index = 0;
    float phase = 0.0f;
    deck->GetBeatPhase(&position, &length, &phase, &index);
    EXPECT_EQ(position, static_cast<int>(std::lrint(c.position - 0.5)));
    EXPECT_EQ(length, beat);
    EXPECT_NEAR(phase, c.phase, 0.01f);
    EXPECT_EQ(index, c.index);
  }
  // Playing backwards mirrors the phase.
  deck->JumpTo(2.25 * beat);
  deck->SetReverse(-1);
  deck->PlayPause(1);
  PlayFrames(*deck, 4410);
  ASSERT_LT(deck->GetRate(), 0.0);
  const double at = deck->GetPlayPosition();
  EXPECT_NEAR(Phase(*deck), 1.0 - (at - std::floor(at / beat) * beat) / beat, 0.02);

  // A deck that is loading reports no beat.
  deck->LoadSong(wxString("next.fake"), 0, nullptr, 0);
  deck->PrepareRender(0);
  int position = 1, length = 0, index = 0;
  float phase = 1.0f;
  deck->GetBeatPhase(&position, &length, &phase, &index);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(length, 22050);
  EXPECT_EQ(phase, 0.0f);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(deck->GetBeatLength(), 0.0f);
}

// A missing beat mark is written back once the analysis has finished; while
// the analysis runs the values are left alone (a doubled mark could never be
// removed).
TEST(DeckTempo, MissingBeatIsRepairedOnlyAfterTheAnalysis) {
  std::mutex m;
  std::condition_variable cv;
  bool marked = false, release = false;
  auto analyser = std::make_unique<MarkingAnalyser>(120.0f, kBeat, 0, std::set<int>{4});
  analyser->Gate = [&] {
    std::unique_lock<std::mutex> lock(m);
    marked = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
  };
  auto deck = ClickDeck(20, 120.0f, std::move(analyser), 0);
  // The analysis thread never stays blocked, whatever fails below.
  struct TRelease {
    std::function<void()> run;
    ~TRelease() { run(); }
  } releaser{[&] {
    {
      std::lock_guard<std::mutex> lock(m);
      release = true;
    }
    cv.notify_all();
  }};
  for (int i = 0; i < 2000; ++i) {
    {
      std::lock_guard<std::mutex> lock(m);
      if (marked) break;
    }
    deck->LoaderTick();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const int missing = 4 * kBeat / 100;
  auto value = [&](int j) {
    float v = 0.0f;
    deck->CopyStripes(&v, j, 1);
    return v;
  };
  const float before = value(missing);
  ASSERT_FALSE(IsBeatMark(before));
  ASSERT_TRUE(IsBeatMark(value(5 * kBeat / 100)));
  // Just after beat 3 the next mark lies two beats ahead.
  deck->JumpTo(3.0 * kBeat + 200);
  EXPECT_NEAR(Phase(*deck), 200.0f / kBeat, 0.01f);  // the beat is taken as there
  EXPECT_EQ(value(missing), before);                  // but not written while analysing
  releaser.run();
  for (int i = 0; i < 1000 && deck->GetAnalysisProgress() <= 100.0f; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_GT(deck->GetAnalysisProgress(), 100.0f);
  // The repair tells the displays, as any other write of the values does.
  const uint32_t generation = deck->GetWaveformGeneration();
  EXPECT_NEAR(Phase(*deck), 200.0f / kBeat, 0.01f);
  EXPECT_FLOAT_EQ(value(missing), before + kBeatMark);
  EXPECT_NE(deck->GetWaveformGeneration(), generation);
  const uint32_t repaired = deck->GetWaveformGeneration();
  Phase(*deck);  // found now: written once only
  EXPECT_FLOAT_EQ(value(missing), before + kBeatMark);
  EXPECT_EQ(deck->GetWaveformGeneration(), repaired);
  EXPECT_NEAR(UnmarkBeat(value(missing)), before, 1e-5);
}

// Tempo matching changes the pitch up to 50 % and refuses more or an
// unknown tempo.
TEST(DeckTempo, MatchTempo) {
  const struct {
    float own;
    float partner;
    int partnerPitch;
    int result;
    int pitch;
  } cases[] = {
      {100, 140, 0, 1, 4000}, {100, 160, 0, 0, 0},     {120, 128, 0, 1, 667},
      {128, 120, 500, 1, -156}, {120, 60, 0, 1, -5000}, {120, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.own << " to " << c.partner);
    auto deck = ClickDeck(10, c.own, std::make_unique<MarkingAnalyser>(c.own, BeatFrames(c.own), 0), 1, 0);
    auto partner = ClickDeck(10, 120.0f, std::make_unique<MarkingAnalyser>(c.partner, 22050, 0), 1, 1);
    partner->SetPitch(c.partnerPitch);
    EXPECT_EQ(deck->MatchTempo(partner.get()), c.result);
    EXPECT_EQ(deck->GetPitch(), c.pitch);
    // Sync starts a paused deck even when the tempo is refused.
    deck->SetPitch(0);
    EXPECT_EQ(deck->SyncTo(partner.get()), c.result);
    EXPECT_EQ(deck->IsPlaying(), 1);
    EXPECT_EQ(deck->IsSyncRequested(), c.result);
  }
}

// Phase sync between two 120 BPM click decks: 0.7 beat apart is corrected by
// -0.3 beat, and their clicks then sound together.
TEST(DeckTempo, PhaseSyncLinesUpTheClicks) {
  auto a = ClickDeck(20, 120.0f, {}, 1, 0);
  auto b = ClickDeck(20, 120.0f, {}, 1, 1);
  a->JumpTo(2.0 * kBeat + 300);
  b->JumpTo(5.7 * kBeat + 300);
  a->PlayPause(1);
  ASSERT_EQ(b->SyncTo(a.get()), 1);
  for (CSoundSource* d : {a.get(), b.get()}) d->PrepareRender(0);
  for (CSoundSource* d : {a.get(), b.get()}) d->PrepareRender(1);
  EXPECT_EQ(b->IsSyncRequested(), 0);
  EXPECT_NEAR(b->GetPlayPosition(), 6.0 * kBeat + 300, 200.0);  // moved on by 0.3 beat
  EXPECT_NEAR(Phase(*a), Phase(*b), 0.01f);
  const std::vector<int> ca = ClickStarts(*a, 4 * kBeat), cb = ClickStarts(*b, 4 * kBeat);
  ASSERT_EQ(ca.size(), 4u);
  ASSERT_EQ(cb.size(), ca.size());
  for (std::size_t k = 0; k < ca.size(); ++k) EXPECT_NEAR(cb[k], ca[k], 200);
}

// On the key-lock path rates below 0.5 play at 0.5: the sync waits for that
// rate, not the requested one, so it still happens.
TEST(DeckTempo, PhaseSyncFiresOnTheKeyLockPathBelowHalfSpeed) {
  auto a = ClickDeck(20, 120.0f, {}, 1, 0);
  auto b = ClickDeck(20, 120.0f, {}, 1, 1);
  b->SetHighQualityTimeStretch(1);
  b->SetKeyLock(1);
  a->JumpTo(2.0 * kBeat);
  b->JumpTo(4.6 * kBeat);
  a->PlayPause(1);
  ASSERT_EQ(b->SyncTo(a.get()), 1);
  b->SetPitch(-7000);  // 0.3 x, after the sync was asked for
  std::vector<float> out(2 * 4410);
  int buffers = 0;
  for (; buffers < 40 && b->IsSyncRequested(); ++buffers) {
    for (CSoundSource* d : {a.get(), b.get()}) d->PrepareRender(0);
    for (CSoundSource* d : {a.get(), b.get()}) d->PrepareRender(1);
    b->KeyLockTick();
    a->Render(out.data(), 4410);
    b->Render(out.data(), 4410);
  }
  EXPECT_EQ(b->IsSyncRequested(), 0);
  EXPECT_DOUBLE_EQ(b->GetRate(), 0.5);
}

// Bends: an accelerating ramp from the saved pitch that never passes
// +-10,000, and the pitch back on release.
TEST(DeckTempo, PitchBendRamps) {
  auto deck = ClickDeck(10, 120.0f);
  deck->BeginBendDown();
  std::vector<int> pitches;
  for (int k = 0; k < 300; ++k) {
    deck->UpdatePitchBend();
    pitches.push_back(deck->GetPitch());
  }
  EXPECT_EQ(pitches[0], -45);
  EXPECT_EQ(pitches[1], -71);
  EXPECT_EQ(pitches.back(), -10000);
  for (std::size_t k = 1; k < pitches.size(); ++k) EXPECT_LE(pitches[k], pitches[k - 1]);
  deck->BeginBendUp();  // ignored while a bend runs
  deck->EndBendDown();
  EXPECT_EQ(deck->GetPitch(), 0);
  EXPECT_DOUBLE_EQ(deck->GetTargetRate(), 1.0);

  deck->SetPitch(500);
  deck->BeginBendUp();
  for (int k = 0; k < 300; ++k) deck->UpdatePitchBend();
  EXPECT_EQ(deck->GetPitch(), 10000);
  deck->EndBendUp();
  EXPECT_EQ(deck->GetPitch(), 500);
}

// Jog movement on a playing deck outside scratch mode bends by 2 % until four
// GUI ticks after the last movement.
TEST(DeckTempo, JogBendsAPlayingDeck) {
  auto deck = ClickDeck(10, 120.0f);
  deck->PlayPause(1);
  deck->JogMove(70, 64, 0x2, 0, 0);  // forwards
  std::vector<int> pitches;
  for (int k = 0; k < 6; ++k) {
    deck->UpdatePitchBend();
    pitches.push_back(deck->GetPitch());
  }
  EXPECT_EQ(pitches, (std::vector<int>{0, 200, 200, 200, 0, 0}));
  deck->JogMove(10, 64, 0x2, 0, 0);  // backwards
  deck->UpdatePitchBend();
  deck->UpdatePitchBend();
  EXPECT_EQ(deck->GetPitch(), -200);
  EXPECT_EQ(deck->IsScratching(), 0);
}

// Mouse scratch: the deck chases the hand with a time constant of 2,250
// frames per unit of distance while the mouse stands still; a fast throw
// glides back to the nominal rate; a flick starts a paused deck.
TEST(DeckTempo, MouseScratchFollowsAndThrows) {
  {
    auto deck = ClickDeck(10, 120.0f);
    deck->JumpTo(88200.0);
    deck->BeginScratch(-1, 1);  // the wheel: relative
    EXPECT_EQ(deck->IsScratching(), 1);
    EXPECT_EQ(deck->IsPlaying(), 1);
    deck->ScratchMove(4410);
    EXPECT_NEAR(deck->GetTargetRate(), 4410 / 2250.0, 0.001);
    for (int tick = 0; tick < 40; ++tick) {
      deck->UpdateScratch(7);
      PlayFrames(*deck, 1102);
    }
    EXPECT_NEAR(deck->GetPlayPosition(), 88200 + 4410, 20.0);
    deck->ReleaseScratch();
    EXPECT_EQ(deck->IsScratching(), 0);
    EXPECT_EQ(deck->IsPlaying(), 0);  // it was paused
    EXPECT_EQ(deck->GetThrowRamp(), 0);
  }
  const struct {
    int playing;
    int keyLock;
    int to;          // mouse coordinate moved to from 500
    int throwRamp;
    int playsAfter;
  } cases[] = {
      {1, 0, 380, 1, 1}, {1, 0, 440, 0, 1}, {0, 0, 470, 1, 1}, {0, 1, 470, 0, 1}, {0, 0, 490, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.playing << " " << c.to);
    auto deck = ClickDeck(30, 120.0f);
    deck->JumpTo(88200.0);
    deck->SetKeyLock(c.keyLock);
    deck->PlayPause(c.playing);
    deck->BeginScratch(500, 0);  // the sound display: absolute
    deck->ScratchMove(c.to);
    PlayFrames(*deck, 2205);  // the rate ramps to the hand's speed
    deck->ReleaseScratch();
    EXPECT_EQ(deck->GetThrowRamp(), c.throwRamp);
    EXPECT_EQ(deck->IsPlaying(), c.playsAfter);
    EXPECT_DOUBLE_EQ(deck->GetTargetRate(), 1.0);
    if (!c.throwRamp || !c.playing) continue;
    PlayFrames(*deck, 4410);
    EXPECT_EQ(deck->GetThrowRamp(), 1);
    EXPECT_GT(deck->GetRate(), 1.5);
    PlayFrames(*deck, 12 * 44100, 4410);
    EXPECT_EQ(deck->GetThrowRamp(), 0);
    EXPECT_DOUBLE_EQ(deck->GetRate(), 1.0);
  }
}

// A jog scratch started by movement ends by itself three (signed ticks) or
// five (7-bit values) updater ticks after the last movement; a touched wheel
// holds it until released.
TEST(DeckTempo, JogScratchFollowUp) {
  const struct {
    int previous;
    int encoder;
    int value;
    int ticks;
    double target;  // frames from the start position
  } cases[] = {
      {-100, 0, 5, 3, 110 * 41.0},
      {64, 0x2, 70, 5, 60 * 41.0},
      {64, 0x8000, 60, 5, -12 * 41.0},
      {64, 0x10000, 66, 5, 12 * 41.0},
      {10, 0, 14, 5, 24 * 41.0},     // absolute: 4 up
      {120, 0, 2, 5, 10 * 41.0},     // absolute, wrapped past 127: the default speed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.previous << " " << c.encoder);
    auto deck = ClickDeck(10, 120.0f);
    deck->JumpTo(88200.0);
    deck->JogMove(c.value, c.previous, c.encoder, 0, 88);  // paused: starts a jog scratch
    ASSERT_EQ(deck->IsJogScratching(), 1);
    EXPECT_EQ(deck->IsPlaying(), 1);
    deck->JogMove(c.value, c.previous, c.encoder, 0, 88);
    EXPECT_NEAR(deck->GetTargetRate(), c.target / 1890.0, 1e-6);
    int ticks = 0;
    while (deck->IsJogScratching() && ticks < 20) {
      deck->UpdateScratch(7);
      ++ticks;
    }
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_EQ(deck->IsPlaying(), 0);
    EXPECT_EQ(deck->IsScratching(), 0);
  }
  auto deck = ClickDeck(10, 120.0f);
  deck->JogHold(1);
  for (int k = 0; k < 20; ++k) deck->UpdateScratch(7);
  EXPECT_EQ(deck->IsJogScratching(), 1);
  deck->BeginScratch(-1, 1);  // the mouse waits for the jog
  deck->JogHold(0);
  EXPECT_EQ(deck->IsJogScratching(), 0);
  EXPECT_EQ(deck->IsScratching(), 0);
}

// Jog search: ticks add up in one direction; more than 4 % of a turn jumps
// a bar; a change of direction starts again.
TEST(DeckTempo, JogSearchJumpsBars) {
  const struct {
    std::vector<int> ticks;
    double moved;  // beats
  } cases[] = {
      {{3}, 0}, {{3, 2}, 4}, {{-5}, -4}, {{3, -3}, 0}, {{5, 5}, 8}, {{3, 3, -1}, 4},
  };
  for (const auto& c : cases) {
    auto deck = ClickDeck(20, 120.0f);
    deck->JumpTo(10.0 * kBeat);
    for (int t : c.ticks) deck->JogSearch(t, 100);
    EXPECT_DOUBLE_EQ(deck->GetPlayPosition(), (10.0 + c.moved) * kBeat);
  }
}
