// A deck's picture ring: what the worker decodes and where it seeks as the
// position moves (a scripted decoder), the ring's memory, the picture shown
// against the deck position for a generated video, and a song replaced while
// the worker and the render side run (run under ThreadSanitizer too).
#include "video/VideoSourceRenderer.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <wx/string.h>

#include "OffscreenGLContext.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audio/codecs/CodecChain.h"
#include "audio/codecs/DecoderVideo.h"
#include "audio/deck/AudioSignalSource.h"
#include "support/LogCapture.h"
#include "support/NumberedVideo.h"
#include "support/TempFolder.h"
#include "support/WxUtf8.h"
#include "video/QVTexture.h"
#include "video/QVTextureOpenGL.h"

namespace {

using hmtest::Wx;

// A deck whose position the test sets (frames at 44,100 Hz).
class TestDeck : public CAudioSignalSource {
 public:
  void Render(float*, int) override {}
  void RenderInt16(short*, int) override {}
  float GetBPM() override { return 0.0f; }
  int GetPosition() override { return FPosition.load(); }
  int GetLength() override { return FLength.load(); }
  void PrepareRender(int) override {}
  void SetSeconds(double seconds) { FPosition = static_cast<int>(std::lround(seconds * kSourceRate)); }
  double Seconds() const { return static_cast<double>(FPosition.load()) / kSourceRate; }

  std::atomic<int> FPosition{0};
  std::atomic<int> FLength{kSourceRate * 60};
};

// Pictures at FRate a second holding their number in the first four bytes; a
// seek lands on the picture at or before its target. Records every seek.
class ScriptedDecoder : public QVVideoPictureDecoder {
 public:
  ScriptedDecoder(int width, int height, int cdg = 0) : FWidth(width), FHeight(height), FCdg(cdg) {}
  int DecodePicture(void* pixels, size_t capacity, double* time, int target) override {
    if (capacity < static_cast<size_t>(FWidth) * FHeight * 4) return 0;
    if (target != -1 && FSeen) {
      FSeeks.push_back(static_cast<double>(target) / kSourceRate);
      FNext = static_cast<int>(static_cast<int64_t>(target) * FRate / kSourceRate);
    }
    if (FNext >= FPictures) return 0;
    std::memcpy(pixels, &FNext, sizeof FNext);
    *time = static_cast<double>(FNext) / FRate;
    ++FNext;
    FSeen = 1;
    return 1;
  }
  int GetWidth() override { return FWidth; }
  int GetHeight() override { return FHeight; }
  int IsCdg() override { return FCdg; }
  int GetAudioSampleRate() override { return kSourceRate; }
  double GetStartTime() override { return 0.0; }
  int PendingRequests() override { return FRequests.load(); }
  int TakeRequests() override { return FRequests.exchange(0); }

  int FWidth, FHeight, FCdg;
  int FNext = 0;
  int FSeen = 0;
  int FRate = 25;  // pictures a second
  int FPictures = 25 * 60;
  std::vector<double> FSeeks;
  std::atomic<int> FRequests{0};
};

// A decoder that cannot keep up: while it decodes a picture the deck plays
// on by pictureCost seconds, while it seeks by seekCost (a worker given
// little processor time on a busy machine).
class SlowDecoder : public ScriptedDecoder {
 public:
  SlowDecoder(TestDeck* deck, double pictureCost, double seekCost)
      : ScriptedDecoder(8, 4), FDeck(deck), FPictureCost(pictureCost), FSeekCost(seekCost) {}
  int DecodePicture(void* pixels, size_t capacity, double* time, int target) override {
    FDeck->SetSeconds(FDeck->Seconds() + (target != -1 && FSeen ? FSeekCost : FPictureCost));
    if (FOutput) FOutput();  // what the render thread shows meanwhile
    return ScriptedDecoder::DecodePicture(pixels, capacity, time, target);
  }
  TestDeck* FDeck;
  double FPictureCost, FSeekCost;
  std::function<void()> FOutput;
};

// The clock of the slow decoder's worker: the deck plays at rate 1, so its
// position is the time.
TestDeck* g_clockDeck = nullptr;
double DeckClock() { return g_clockDeck->Seconds(); }

int ShownNumber(CVideoSourceRenderer& renderer) {
  std::vector<unsigned char> picture(static_cast<size_t>(renderer.GetPictureWidth()) * renderer.GetPictureHeight() * 4);
  if (!renderer.CopyCurrentFrame(picture.data(), picture.size())) return -1;
  int number = 0;
  std::memcpy(&number, picture.data(), sizeof number);
  return number;
}

}  // namespace

// The worker's passes as the deck moves: each step sets the position (and
// maybe a position report from the deck) and runs the passes of 0.1 s. What
// it decoded shows in the seeks made (nothing near the position, or the
// deck gone on past the pictures decoded) and the picture nearest the
// position.
TEST(VideoSourceRenderer, DecodesAheadAndSeeksOnlyWhenNothingIsNear) {
  struct Step {
    double seconds;
    int report;  // the deck reported its position (a sync)
  };
  const struct {
    const char* name;
    int cdg;
    std::vector<Step> steps;
    std::vector<double> seeks;
    int shown;  // picture number nearest the last position
  } cases[] = {
      {"plays forward from the start", 0, {{0.0, 0}, {0.3, 0}, {0.6, 0}, {0.9, 0}}, {}, 22},
      // The worker got no time while the deck played on: it skips there
      // instead of decoding what the deck passed.
      {"a deck gone on skips to where it is", 0, {{0.0, 0}, {0.3, 0}, {0.6, 0}, {1.5, 0}}, {1.5}, 37},
      {"a jump ahead seeks 0.1 s before", 0, {{0.0, 0}, {0.2, 0}, {10.0, 0}}, {9.9}, 250},
      {"a jump back seeks 1 s before", 0, {{0.0, 0}, {0.2, 0}, {10.0, 0}, {5.0, 0}}, {9.9, 4.0}, 125},
      {"back within a second of the ring", 0, {{0.0, 0}, {0.2, 0}, {10.0, 0}, {9.95, 0}}, {9.9}, 249},
      {"CD+G back never seeks on its own", 1, {{0.0, 0}, {0.1, 0}, {1.0, 0}, {0.05, 0}}, {}, 1},
      {"CD+G seeks on the deck's report", 1, {{0.0, 0}, {0.1, 0}, {5.0, 1}}, {4.0}, 125},
      {"a looping song goes on at its start", 0, {{0.0, 0}, {59.0, 0}, {59.8, 0}}, {58.9, 59.8}, 1495},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDecoder decoder(8, 4, c.cdg);
    TestDeck deck;
    CVideoSourceRenderer renderer(0, 1, &deck, &decoder);
    renderer.Start(0);
    ASSERT_EQ(renderer.IsStarted(), 1);
    for (const Step& step : c.steps) {
      deck.SetSeconds(step.seconds);
      if (step.report) CVideoSourceRenderer::OnDecoderEvent(&renderer, static_cast<float>(step.seconds), 0);
      for (int pass = 0; pass < 4; ++pass) renderer.DecodeAhead();
    }
    EXPECT_EQ(decoder.FSeeks.size(), c.seeks.size());
    for (size_t i = 0; i < c.seeks.size() && i < decoder.FSeeks.size(); ++i)
      EXPECT_NEAR(decoder.FSeeks[i], c.seeks[i], 1e-6);
    EXPECT_EQ(ShownNumber(renderer), c.shown);
  }
}

// The worker keeps the newest picture at least a quarter second ahead, and
// stays idle while the decoder has a request pending.
TEST(VideoSourceRenderer, KeepsAQuarterSecondAheadAndWaitsOnRequests) {
  ScriptedDecoder decoder(8, 4);
  TestDeck deck;
  CVideoSourceRenderer renderer(0, 1, &deck, &decoder);
  renderer.Start(0);
  for (double t = 0.0; t < 3.0; t += 0.025) {
    deck.SetSeconds(t);
    renderer.DecodeAhead();
    EXPECT_GE((decoder.FNext - 1) / 25.0, t + 0.25 - 1e-9) << t;
  }
  const int next = decoder.FNext;
  decoder.FRequests = kVideoRequestStart;
  deck.SetSeconds(20.0);
  renderer.DecodeAhead();
  EXPECT_EQ(decoder.FNext, next);

  EXPECT_EQ(ShownNumber(renderer), -1);  // 20 s: nothing within a second

  // Equal distances (pictures 1/32 s apart): the slot found first wins.
  ScriptedDecoder exact(8, 4);
  exact.FRate = 32;
  CVideoSourceRenderer other(0, 1, &deck, &exact);
  other.Start(0);
  deck.SetSeconds(0.0);
  other.DecodeAhead();
  int index = -1;
  double distance = 0.0;
  other.FindNearestFrame(3.0 / 64.0, &index, &distance);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(distance, 1.0 / 64.0);
}

// A worker slower than the pictures (25 a second), or one that gets no time
// at all now and then, skips ahead of a playing deck instead of decoding
// every picture the deck already passed: once it runs, the picture nearest
// the position is never more than a few pictures away for a second. A fast
// one never skips.
TEST(VideoSourceRenderer, ASlowWorkerSkipsToWhereTheDeckIs) {
  const struct {
    const char* name;
    double pictureCost, seekCost;
    double stall;  // seconds without a pass, every 5 s
    int mostSeeks;
  } cases[] = {
      {"a picture takes longer than it lasts", 0.05, 0.2, 0.0, 1000},
      {"a picture takes twice as long", 0.08, 0.3, 0.0, 1000},
      {"no time for 2 s every 5 s", 0.036, 0.5, 2.0, 1000},
      {"a fast worker", 0.002, 0.01, 0.0, 0},
  };
  constexpr double kFewPictures = 4.0 / 25.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDeck deck;
    SlowDecoder decoder(&deck, c.pictureCost, c.seekCost);
    CVideoSourceRenderer renderer(0, 1, &deck, &decoder);
    g_clockDeck = &deck;
    renderer.SetClock(&DeckClock);
    renderer.Start(0);
    double longestAway = 0.0, awaySince = -1.0, nextStall = 5.0;
    // The output is looked at between the worker's passes and during them.
    decoder.FOutput = [&] {
      const int shown = ShownNumber(renderer);
      const bool away = shown < 0 || std::fabs(deck.Seconds() - shown / 25.0) > kFewPictures;
      if (away && awaySince < 0.0) awaySince = deck.Seconds();
      if (!away) awaySince = -1.0;
      if (away) longestAway = std::max(longestAway, deck.Seconds() - awaySince);
    };
    while (deck.Seconds() < 30.0) {
      if (c.stall > 0.0 && deck.Seconds() >= nextStall) {
        deck.SetSeconds(deck.Seconds() + c.stall);
        nextStall += 5.0;
        awaySince = -1.0;  // counted from when the worker runs again
      }
      renderer.DecodeAhead();
      deck.SetSeconds(deck.Seconds() + 0.025);  // the worker's period
      decoder.FOutput();
    }
    EXPECT_LT(longestAway, 1.0) << "seconds more than a few pictures away";
    EXPECT_LE(decoder.FSeeks.size(), static_cast<size_t>(c.mostSeeks));
  }
}

// The ring is sized by bytes: never more than the budget, even for 1080p
// (128 full pictures would take about 1 GB), and at least one picture.
TEST(VideoSourceRenderer, RingStaysWithinItsMemoryBudget) {
  const struct {
    int deck, width, height, slots;
  } cases[] = {{0, 640, 360, 128}, {1, 1920, 1080, 32}, {0, 3840, 2160, 8}, {2, 640, 360, 20}, {0, 16384, 8192, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(VideoRingSlots(c.deck, c.width, c.height), c.slots);
  }
  ScriptedDecoder decoder(1920, 1080);
  TestDeck deck;
  CVideoSourceRenderer renderer(0, 1, &deck, &decoder);
  renderer.Start(0);
  EXPECT_EQ(renderer.GetRingSize(), 32);
  EXPECT_LE(renderer.GetRingBytes(), kVideoRingBudgetBytes);
  EXPECT_GT(renderer.GetRingBytes(), kVideoRingBudgetBytes * 9 / 10);
  for (double t = 0.0; t < 2.0; t += 0.04) {  // the worker fills and wraps the ring
    deck.SetSeconds(t);
    renderer.DecodeAhead();
  }
  EXPECT_LE(renderer.GetRingBytes(), kVideoRingBudgetBytes);
  renderer.Stop();
  EXPECT_EQ(renderer.GetRingBytes(), 0);
}

TEST(VideoSourceRenderer, InstallsAndRemovesItself) {
  hmtest::LogCapture log;
  CVideoSourceRenderer nothing(3, 1, nullptr);  // no player with owner id 3
  EXPECT_TRUE(log.Contains("CVideoSourceRenderer -- ERROR -- can not get codec object"));
  nothing.RenderToTexture();
  EXPECT_EQ(nothing.IsStarted(), 0);
  CVideoSourceRenderer::OnDecoderEvent(nullptr, 1.0f, 0);  // a decoder without owner

  CQVCodecChain deck(0);
  CDecoderVideo* decoder = GetVideoDecoder(0);
  {
    CVideoSourceRenderer renderer(0, 1, nullptr);
    EXPECT_EQ(decoder->FOwner.load(), &renderer);
    EXPECT_EQ(decoder->FPositionCallback.load(), &CVideoSourceRenderer::OnDecoderEvent);
  }
  EXPECT_EQ(decoder->FOwner.load(), nullptr);
  EXPECT_EQ(decoder->FPositionCallback.load(), nullptr);
  deck.SyncPosition(44100, 0);  // nothing installed any more
}

// The deck's loader reports positions at any moment; a renderer going away
// waits for a report under way, so none reaches it deleted (checked under
// ThreadSanitizer).
TEST(VideoSourceRenderer, PositionReportsNeverReachADeletedRenderer) {
  CQVCodecChain chain(0);
  CDecoderVideo* decoder = GetVideoDecoder(0);
  std::atomic<int> stop{0};
  std::thread loader([&] {
    while (!stop.load()) decoder->SyncPosition(44100, 0);
  });
  for (int i = 0; i < 300; ++i) CVideoSourceRenderer renderer(0, 1, nullptr);
  stop = 1;
  loader.join();
  EXPECT_EQ(decoder->FOwner.load(), nullptr);
}

// A generated video on a deck playing at 1.0 and at 1.08: the picture shown
// (uploaded into the frame texture) is always the one at the deck position.
TEST(VideoSourceRenderer, ShownPictureFollowsTheDeckPosition) {
  hmtest::TempFolder folder;
  ASSERT_TRUE(hmtest::WriteNumberedVideo(folder / "n.avi", 32, 16, 6.0, 0));
  hmtest::OffscreenGLContext context;
  for (const double rate : {1.0, 1.08}) {
    SCOPED_TRACE(rate);
    CQVCodecChain chain(0);
    TestDeck deck;
    CVideoSourceRenderer renderer(0, 1, &deck);
    TQVAudioFormat request{44100, 2, 16, 16, 0, 0};
    ASSERT_EQ(chain.Open(Wx(folder / "n.avi"), &request, 0, 4096), 1);
    EXPECT_EQ(renderer.TakeDecoderRequests(0), kVideoRequestStart);
    ASSERT_EQ(renderer.IsStarted(), 1);
    EXPECT_EQ(renderer.GetPictureWidth(), 32);
    int checked = 0;
    for (double t = 0.0; rate * t < 5.0; t += 1.0 / 60.0) {  // output frames
      const double position = rate * t;
      deck.SetSeconds(position);
      if (static_cast<int>(t * 60.0 + 0.5) % 2 == 0) renderer.DecodeAhead();  // every 33 ms
      std::vector<unsigned char> picture(32 * 16 * 4);
      ASSERT_EQ(renderer.CopyCurrentFrame(picture.data(), picture.size()), 1) << position;
      const double shown = hmtest::PictureNumber(picture.data()) / 25.0;
      EXPECT_LE(std::fabs(shown - position), 0.5 / 25.0 + 1e-6) << position;
      if (!context.Ready()) continue;
      renderer.RenderToTexture();
      auto* texture = static_cast<QVTextureOpenGL*>(renderer.GetFrameTexture());
      ASSERT_NE(texture, nullptr);
      ASSERT_NE(renderer.GetRenderTarget(), nullptr);
      std::vector<unsigned char> stored(static_cast<size_t>(texture->GetTextureWidth()) *
                                        texture->GetTextureHeight() * 4);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glBindTexture(GL_TEXTURE_2D, texture->GetTextureName());
      glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, stored.data());
      EXPECT_EQ(hmtest::PictureNumber(stored.data()), hmtest::PictureNumber(picture.data())) << position;
      EXPECT_NEAR(renderer.GetShownTime(), shown, 1e-6);
      ++checked;
    }
    if (context.Ready()) {
      EXPECT_GT(checked, 250);
    }
    chain.Close();
    renderer.Stop();
    renderer.DeleteTextures();
  }
}

// Songs replaced on the deck while the worker decodes and the render side
// takes the requests and copies pictures: every replacement ends with the
// ring at the new song's size showing the new song's pictures.
TEST(VideoSourceRenderer, SongReplacedDuringPlayback) {
  hmtest::TempFolder folder;
  ASSERT_TRUE(hmtest::WriteNumberedVideo(folder / "small.avi", 32, 16, 3.0, 10));
  ASSERT_TRUE(hmtest::WriteNumberedVideo(folder / "large.avi", 64, 32, 3.0, 200));
  CQVCodecChain chain(1);
  TestDeck deck;
  deck.SetSeconds(1.0);
  CVideoSourceRenderer renderer(1, 1, &deck);
  std::atomic<int> stop{0};
  std::atomic<int> copies{0};
  std::atomic<int> blue{-1};
  std::atomic<int> width{-1};
  // The render thread's side, without a graphics context.
  std::thread render([&] {
    std::vector<unsigned char> picture(64 * 32 * 4);
    while (!stop.load()) {
      renderer.TakeDecoderRequests();
      width = renderer.IsStarted() ? renderer.GetPictureWidth() : -1;
      if (renderer.CopyCurrentFrame(picture.data(), picture.size())) {
        blue = picture[0];
        ++copies;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const struct {
    const char* file;
    int width, blue;
  } songs[] = {{"small.avi", 32, 10}, {"large.avi", 64, 200}, {"small.avi", 32, 10}, {"large.avi", 64, 200}};
  for (const auto& song : songs) {
    SCOPED_TRACE(song.file);
    chain.Close();
    TQVAudioFormat request{44100, 2, 16, 16, 0, 0};
    ASSERT_EQ(chain.Open(Wx(folder / song.file), &request, 0, 4096), 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const int before = copies.load();
    while ((width.load() != song.width || blue.load() != song.blue || copies.load() < before + 5) &&
           std::chrono::steady_clock::now() < until) {
      deck.SetSeconds(1.0 + 0.01 * (copies.load() % 50));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(width.load(), song.width);
    EXPECT_EQ(blue.load(), song.blue);
  }
  stop = 1;
  render.join();
  renderer.Stop();
}
