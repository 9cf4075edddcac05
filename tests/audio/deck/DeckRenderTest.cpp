#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/FakeDeckReader.h"
#include "audio/deck/SoundSource.h"

namespace {

using decktest::FakeDeckReader;
using decktest::FakeLeft;

constexpr float kScale = 0.00003f;

// A deck without threads holding a whole generated song, cached, paused at 0.
std::unique_ptr<CSoundSource> CachedDeck(int length, decktest::FrameGenerator generator = nullptr) {
  auto deck = std::make_unique<CSoundSource>(
      0, wxString("/nonexistent/"), std::make_unique<FakeDeckReader>(length, nullptr, std::move(generator)), 0);
  deck->LoadSong(wxString("song.fake"), 0, nullptr, 0);
  deck->LoaderTick();
  return deck;
}

std::vector<float> RenderFrames(CSoundSource& deck, int frames, int chunk = 441) {
  std::vector<float> out(2 * static_cast<std::size_t>(frames));
  for (int done = 0; done < frames; done += chunk) deck.Render(out.data() + 2 * done, std::min(chunk, frames - done));
  return out;
}

// Rate 1 plays the cached frames themselves, one frame behind the position
// for the interpolating paths, across block boundaries and call sizes.
TEST(DeckRender, RateOneIsBitFaithful) {
  const struct {
    const char* name;
    int mode;  // 0 cubic, 1 linear, 2 16-bit
    int offset;
  } cases[] = {{"cubic", 0, 0}, {"linear", 1, 0}, {"16-bit", 2, 1}};
  for (const auto& c : cases) {
    auto deck = CachedDeck(3 * 44100);
    deck->JumpTo(43000.0);
    deck->PlayPause(1);
    const int frames = 3000;
    std::vector<float> out(2 * frames);
    std::vector<short> out16(2 * frames);
    int done = 0;
    for (int chunk : {1, 100, 899, 2000}) {
      if (c.mode == 0) deck->Render(out.data() + 2 * done, chunk);
      if (c.mode == 1) deck->RenderDirectLinear(out.data() + 2 * done, chunk);
      if (c.mode == 2) deck->RenderInt16(out16.data() + 2 * done, chunk);
      done += chunk;
    }
    for (int k = 0; k < frames; ++k) {
      const int frame = 43000 + k + c.offset;
      if (c.mode == 2) {
        ASSERT_EQ(out16[2 * k], FakeLeft(frame)) << c.name << " " << k;
        ASSERT_EQ(out16[2 * k + 1], -FakeLeft(frame)) << c.name << " " << k;
      } else {
        ASSERT_EQ(out[2 * k], FakeLeft(frame) * kScale) << c.name << " " << k;
        ASSERT_EQ(out[2 * k + 1], -FakeLeft(frame) * kScale) << c.name << " " << k;
      }
    }
    EXPECT_EQ(deck->GetPlayPosition(), 43000.0 + frames) << c.name;
  }
}

// At a steady rate the interpolation follows a straight ramp exactly: frame
// k reads the song at (position after k + 1 steps) - 1.
TEST(DeckRender, SteadyRatesReadBetweenFrames) {
  const double rates[] = {1.07, -1.0, -2.3, 3.5};
  for (double rate : rates) {
    auto deck = CachedDeck(10 * 44100, [](int frame, int16_t& l, int16_t& r) {
      l = static_cast<int16_t>(frame / 20 - 10000);
      r = static_cast<int16_t>(-l);
    });
    deck->JumpTo(5.0 * 44100);
    deck->SetReverse(rate < 0 ? -1 : 1);
    deck->SetPitch(static_cast<int>(std::lrint((std::fabs(rate) - 1) * 10000)));
    deck->PlayPause(1);
    RenderFrames(*deck, 4000);  // the ramp to the new rate
    ASSERT_EQ(deck->GetRate(), rate);
    const double start = deck->GetPlayPosition();
    const std::vector<float> out = RenderFrames(*deck, 2000);
    for (int k = 0; k < 2000; ++k) {
      const double at = start + (k + 1) * rate - 1;
      const float want = static_cast<float>((std::floor(at) / 20 - 10000) * kScale);
      // Within one step of the ramp's staircase (20 frames per value).
      ASSERT_NEAR(out[2 * k], want, 1.5 * kScale) << rate << " " << k;
      ASSERT_EQ(out[2 * k + 1], -out[2 * k]) << rate << " " << k;
    }
  }
}

// Ramps: a pitch change glides over 2,000 frames (500 for slow targets), the
// brake stops from any speed in 62,500 frames and its release glides back;
// the level follows the rate below 0.6.
TEST(DeckRender, RateRampsBrakeAndLevel) {
  auto deck = CachedDeck(20 * 44100);
  deck->PlayPause(1);
  RenderFrames(*deck, 441);
  EXPECT_EQ(deck->GetLevel(), 441);

  const struct {
    const char* name;
    void (*act)(CSoundSource&);
    int before;      // frames after which the target is not reached yet
    int after;       // frames after which it is
    double rate;     // the target
    int level;       // level steps at the target
  } steps[] = {
      {"slow down to 0.5", [](CSoundSource& d) { d.SetPitch(-5000); }, 1240, 1260, 0.5, 220},
      {"up to 0.61", [](CSoundSource& d) { d.SetPitch(-3900); }, 1520, 1540, 0.61, 441},
      {"back to 1", [](CSoundSource& d) { d.SetPitch(0); }, 1990, 2010, 1.0, 441},
      {"brake", [](CSoundSource& d) { d.SetBrake(1); }, 62400, 62600, 0.0, 0},
      {"release", [](CSoundSource& d) { d.SetBrake(0); }, 1990, 2010, 1.0, 441},
  };
  for (const auto& s : steps) {
    s.act(*deck);
    RenderFrames(*deck, s.before, 10);
    EXPECT_NE(deck->GetRate(), s.rate) << s.name;
    RenderFrames(*deck, s.after - s.before, 10);
    EXPECT_NEAR(deck->GetRate(), s.rate, 1e-9) << s.name;
    EXPECT_EQ(deck->GetLevel(), s.level) << s.name;
  }
}

// Pausing and playing into the song end hold the last value and fade it out
// linearly over 441 frames; at the end the deck stays playing at the last
// frame. Oversized requests give silence and change nothing.
TEST(DeckRender, PauseAndSongEndFadeOutAndOversizeIsSilent) {
  const int length = 2 * 44100 + 500;
  auto deck = CachedDeck(length, [](int, int16_t& l, int16_t& r) { l = 20000, r = -20000; });
  deck->PlayPause(1);
  RenderFrames(*deck, 1000);
  deck->PlayPause(0);
  std::vector<float> out = RenderFrames(*deck, 600, 600);
  // The first frame holds the value, then one step of 1/441 per frame.
  for (int k = 0; k < 600; ++k) {
    const float want = 20000 * kScale * (k == 0 ? 1.0f : std::max(0, 442 - k) / 441.0f);
    ASSERT_NEAR(out[2 * k], want, 1e-6f) << k;
  }
  EXPECT_EQ(out[2 * 599], 0.0f);

  deck->JumpTo(length - 300.0);
  deck->PlayPause(1);
  out = RenderFrames(*deck, 1000, 1000);
  EXPECT_NEAR(out[2 * 290], 20000 * kScale, 1e-6f);
  EXPECT_EQ(out[2 * (300 + 441)], 0.0f);
  for (int k = 300; k < 300 + 441; ++k) ASSERT_LE(out[2 * (k + 1)], out[2 * k]) << k;
  EXPECT_EQ(deck->GetPlayPosition(), length - 1.0);
  EXPECT_EQ(deck->IsPlaying(), 1);

  deck->JumpTo(1000.0);
  std::vector<float> big(2 * (kSourceMaxFrames + 1), 5.0f);
  deck->Render(big.data(), kSourceMaxFrames + 1);
  for (float v : big) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(deck->GetPlayPosition(), 1000.0);
}

// One-shot requests the render consumes: the timecode position jumps at
// once; the return to cue stops the deck at the cue and fades out.
TEST(DeckRender, TimecodeJumpAndReturnToCue) {
  auto deck = CachedDeck(3 * 44100);
  deck->PlayPause(1);
  RenderFrames(*deck, 441);
  deck->SetTimecodeTarget(70000.0);
  std::vector<float> out = RenderFrames(*deck, 10, 10);
  EXPECT_EQ(out[0], FakeLeft(70000) * kScale);
  EXPECT_EQ(out[18], FakeLeft(70009) * kScale);
  EXPECT_EQ(deck->GetPlayPosition(), 70010.0);
  out = RenderFrames(*deck, 10, 10);
  EXPECT_EQ(out[0], FakeLeft(70010) * kScale);  // consumed: no second jump

  deck->SetCue(12345);
  deck->SetReturnToCue(1);
  out = RenderFrames(*deck, 10, 10);
  EXPECT_EQ(deck->IsPlaying(), 0);
  EXPECT_EQ(deck->GetPlayPosition(), 12345.0);
  EXPECT_EQ(out[0], FakeLeft(70019) * kScale);  // the last value, fading
  deck->PlayPause(1);
  out = RenderFrames(*deck, 10, 10);
  EXPECT_EQ(out[0], FakeLeft(12345) * kScale);
}

// Frames before the song read nothing; copies wrap into the song from either
// side.
TEST(DeckRender, FramesBeforeTheSongStart) {
  auto deck = CachedDeck(2 * 44100);
  int16_t l = 1, r = 1;
  EXPECT_EQ(deck->ReadFrame16(-5, &l, &r), 0);
  EXPECT_EQ(deck->ReadFrame16(5, &l, &r), 1);
  EXPECT_EQ(l, FakeLeft(5));
  std::vector<int16_t> copy(2 * 6);
  deck->CopyFrames16(copy.data(), -3, 6);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(copy[2 * k], FakeLeft((2 * 44100 - 3 + k) % (2 * 44100))) << k;
}

// Reads of many frames, interleaved or split into channels, give what the
// frame-by-frame read gives: across block edges, before the song and past
// its last block (silence).
TEST(DeckRender, FrameRunsReadAsSingleFrames) {
  auto deck = CachedDeck(2 * 44100);
  const int start = -7;
  const int count = 2 * 44100 + 20;
  std::vector<float> frames(2 * count, 1.0f), left(count, 1.0f), right(count, 1.0f);
  deck->ReadFramesFloat(start, count, frames.data());
  deck->ReadFramesPlanar(start, count, left.data(), right.data());
  for (int k = 0; k < count; ++k) {
    float l = 0.0f, r = 0.0f;
    deck->ReadFrameFloat(start + k, &l, &r);
    ASSERT_EQ(frames[2 * k], l) << k;
    ASSERT_EQ(frames[2 * k + 1], r) << k;
    ASSERT_EQ(left[k], l) << k;
    ASSERT_EQ(right[k], r) << k;
  }
}

// The grain key lock keeps a 440 Hz sine at its pitch while the position
// follows the rate; without it the pitch follows the rate.
TEST(DeckRender, GrainKeyLockKeepsThePitch) {
  const struct {
    double rate;
    int keyLock;
    double hz;
  } cases[] = {{1.2, 1, 440.0}, {1.05, 1, 440.0}, {1.2, 0, 528.0}};
  for (const auto& c : cases) {
    auto deck = CachedDeck(20 * 44100, [](int frame, int16_t& l, int16_t& r) {
      l = r = static_cast<int16_t>(std::lrint(10000 * std::sin(2 * M_PI * 440.0 * frame / 44100)));
    });
    deck->SetKeyLock(c.keyLock);
    deck->SetPitch(static_cast<int>(std::lrint((c.rate - 1) * 10000)));
    deck->PlayPause(1);
    RenderFrames(*deck, 4410);
    const double start = deck->GetPlayPosition();
    const int frames = 5 * 44100;
    const std::vector<float> out = RenderFrames(*deck, frames, 4410);
    int rising = 0;
    for (int k = 1; k < frames; ++k) rising += out[2 * (k - 1)] < 0 && out[2 * k] >= 0;
    const double hz = rising * 44100.0 / frames;
    EXPECT_LT(std::fabs(1200 * std::log2(hz / c.hz)), 5.0) << c.rate << " " << hz;
    EXPECT_NEAR((deck->GetPlayPosition() - start) / frames, c.rate, 0.01) << c.rate;
  }
}

}  // namespace
