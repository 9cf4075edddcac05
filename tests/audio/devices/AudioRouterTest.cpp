#include "audio/devices/QVAudioRouter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "audio/FakeAudioBackends.h"
#include "audio/devices/QVAudioDevice.h"
#include "audio/codecs/DecoderWAV.h"
#include "support/AnsweringDialogGateway.h"
#include "support/TempFolder.h"

namespace {

// Stands in for the mixer: every bus holds its own constant pair; the
// headphone bus's left side counts the renders.
struct StubMixer {
  std::vector<int> FFrames;
  static constexpr float kDeck[4][2] = {{0.1f, 0.11f}, {0.2f, 0.22f}, {0.3f, 0.33f}, {0.4f, 0.44f}};
  static constexpr float kSampler[2] = {0.05f, 0.07f};
  static constexpr float kMaster[2] = {0.9f, -0.9f};
  static constexpr float kHeadphoneRight = 0.5f;
  static void Render(void* context, float* decks[4], float* sampler, float* cue, float* master, int frames) {
    auto* self = static_cast<StubMixer*>(context);
    self->FFrames.push_back(frames);
    const float count = static_cast<float>(self->FFrames.size());
    for (int k = 0; k < frames; ++k) {
      for (int d = 0; d < 4; ++d) {
        decks[d][2 * k] = kDeck[d][0];
        decks[d][2 * k + 1] = kDeck[d][1];
      }
      sampler[2 * k] = kSampler[0];
      sampler[2 * k + 1] = kSampler[1];
      master[2 * k] = kMaster[0];
      master[2 * k + 1] = kMaster[1];
      cue[2 * k] = count;
      cue[2 * k + 1] = kHeadphoneRight;
    }
  }
};

class AudioRouterTest : public ::testing::Test {
 protected:
  AudioRouterTest() : FRouter(nullptr, nullptr, nullptr, 0) { FRouter.SetBusRenderer(&StubMixer::Render, &FMixer); }
  // Index 4 is an ASIO driver with 4 outputs and 4 inputs; index 5 a
  // PortAudio device with 2 of each whose stream never opens (so no device
  // thread calls the router while the test does).
  void OpenMain(int index) {
    FRouter.OpenDevices(index, -1, 2048, nullptr, 0);
    for (int d = 0; d < 4; ++d) FRouter.SetDeckOutput(d, 1);
    FRouter.SetSamplerMicOutput(1);
    FRouter.SetHeadphoneOutput(0);
  }
  std::vector<float> Output(int frames, int channels) {
    std::vector<float> out(static_cast<std::size_t>(frames * channels), 99.0f);
    EXPECT_EQ(FRouter.OutputStep(out.data(), frames, channels), frames);
    return out;
  }
  hmtest::FakeAudioBackends FBackends;
  hmtest::AnsweringDialogGateway FGateway;
  StubMixer FMixer;
  CQVAudioRouter FRouter;
};

TEST(AudioRouterRoutes, DecodeRouteValue) {
  using P = CQVAudioRouter::TRoutePair;
  const struct {
    int n, channels;
    P pair;
  } cases[] = {{0, 8, {-1, -1}}, {-3, 8, {-1, -1}}, {1, 8, {0, 1}}, {4, 8, {6, 7}}, {5, 8, {0, 0}},
               {12, 8, {7, 7}},  {3, 4, {0, 0}},    {1, 2, {0, 1}}, {1, 0, {0, 0}}, {2, 3, {0, 0}}, {4, 3, {2, 2}}};
  for (const auto& c : cases) {
    const P got = CQVAudioRouter::DecodeRouteValue(c.n, c.channels);
    EXPECT_TRUE(got == c.pair) << c.n << " of " << c.channels << " gave " << got.FLeft << "," << got.FRight;
  }
}

TEST_F(AudioRouterTest, TwoChannelsAllOnOnePairPlayTheMasterBus) {
  OpenMain(5);
  EXPECT_EQ(FRouter.GetOutputChannelCount(), 2);
  EXPECT_EQ(FRouter.GetMasterMode(), 1);
  const auto out = Output(64, 2);
  for (int k = 0; k < 64; ++k) {
    EXPECT_FLOAT_EQ(out[2 * k], StubMixer::kMaster[0]);
    EXPECT_FLOAT_EQ(out[2 * k + 1], StubMixer::kMaster[1]);
  }
}

TEST_F(AudioRouterTest, SeparatePairsCarryTheRawBuses) {
  OpenMain(4);
  FRouter.SetDeckOutput(1, 2);
  EXPECT_EQ(FRouter.GetMasterMode(), 0);
  FRouter.SetHeadphoneOutput(3);  // channel 0 alone
  const auto out = Output(16, 4);
  const float headphoneMono = (1.0f + StubMixer::kHeadphoneRight) * 0.5f;
  const auto& d = StubMixer::kDeck;
  for (int k = 0; k < 16; ++k) {
    EXPECT_FLOAT_EQ(out[4 * k + 0], d[0][0] + d[2][0] + d[3][0] + StubMixer::kSampler[0] + headphoneMono);
    EXPECT_FLOAT_EQ(out[4 * k + 1], d[0][1] + d[2][1] + d[3][1] + StubMixer::kSampler[1]);
    EXPECT_FLOAT_EQ(out[4 * k + 2], d[1][0]);
    EXPECT_FLOAT_EQ(out[4 * k + 3], d[1][1]);
  }
  // Back on one pair the master bus plays again; a mono deck 0 never does.
  FRouter.SetDeckOutput(1, 1);
  EXPECT_EQ(FRouter.GetMasterMode(), 1);
  for (int d = 0; d < 4; ++d) FRouter.SetDeckOutput(d, 3);
  FRouter.SetSamplerMicOutput(3);
  EXPECT_EQ(FRouter.GetMasterMode(), 0);
  FRouter.SetDeckOutput(7, 2);  // ignored
  EXPECT_TRUE(FRouter.GetDeckOutput(3) == (CQVAudioRouter::TRoutePair{0, 0}));
  // A mono route beyond the device's channels feeds nothing.
  for (int d = 0; d < 4; ++d) FRouter.SetDeckOutput(d, 9);
  FRouter.SetSamplerMicOutput(0);
  FRouter.SetHeadphoneOutput(0);
  for (float v : Output(8, 4)) EXPECT_EQ(v, 0.0f);
}

TEST_F(AudioRouterTest, LongDeviceBuffersRenderInSlices) {
  OpenMain(5);
  const auto out = Output(10000, 2);
  EXPECT_EQ(FMixer.FFrames, (std::vector<int>{4410, 4410, 1180}));
  for (int k = 0; k < 10000; ++k) ASSERT_FLOAT_EQ(out[2 * k + 1], StubMixer::kMaster[1]) << k;
  // Without a mixer the device plays silence.
  FRouter.SetBusRenderer(nullptr, nullptr);
  std::vector<float> silent(64, 1.0f);
  EXPECT_EQ(FRouter.OutputStep(silent.data(), 32, 2), 0);
  for (float v : silent) EXPECT_EQ(v, 0.0f);
}

TEST_F(AudioRouterTest, OneDeviceCannotBeBothMainAndHeadphones) {
  FRouter.OpenDevices(4, 4, 2048, nullptr, 0);
  EXPECT_NE(FRouter.GetMainDevice(), nullptr);
  EXPECT_EQ(FRouter.GetHeadphoneDevice(), nullptr);
  EXPECT_EQ(FRouter.GetHeadphoneIndex(), -1);
  EXPECT_EQ(FRouter.GetOutputLatency(), 512);
  // Unchanged choices keep the open devices; force reopens them.
  const CQVAudioDevice* main = FRouter.GetMainDevice();
  FRouter.OpenDevices(4, -1, 2048, nullptr, 0);
  EXPECT_EQ(FRouter.GetMainDevice(), main);
  EXPECT_EQ(hmtest::FakeAudioBackends::sAsioClosed, 0);
  FRouter.ReopenDevices();
  EXPECT_EQ(hmtest::FakeAudioBackends::sAsioClosed, 1);
  FRouter.OpenDevices(-1, -1, 2048, nullptr, 0);
  EXPECT_EQ(FRouter.GetMainDevice(), nullptr);
  EXPECT_EQ(FRouter.GetOutputChannelCount(), 0);
  EXPECT_EQ(FRouter.GetOutputLatency(), 0);
}

// Each headphone block is the render count on the left. An empty ring gives
// silence. A new ring settles silently: measured over two main buffers and
// reads, it lacks a read of margin, grows by one unread, is measured again
// and plays. A full ring drops the main device's blocks whole; a surplus of
// more than two reads is trimmed to one at the end of a window (the second
// window here, as the first began before the ring filled); a ring that runs
// short plays what it has and settles again.
TEST_F(AudioRouterTest, HeadphoneRingSettlesDropsAndTrims) {
  FRouter.OpenDevices(4, 5, 2048, nullptr, 0);
  ASSERT_NE(FRouter.GetHeadphoneDevice(), nullptr);
  std::vector<float> block(2 * 256, 7.0f);
  EXPECT_EQ(FRouter.ReadHeadphoneRing(block.data(), 256), 256);
  for (float v : block) EXPECT_EQ(v, 0.0f);

  for (int render = 1; render <= 10; ++render) {
    Output(256, 4);
    EXPECT_EQ(FRouter.ReadHeadphoneRing(block.data(), 256), 256);
    EXPECT_EQ(block[0], render < 10 ? 0.0f : 9.0f) << render;
  }
  EXPECT_EQ(block[1], StubMixer::kHeadphoneRight);

  // 19,200 frames fill the ring: renders 11 to 84 join render 10, 85 to 90
  // are dropped.
  for (int i = 0; i < 80; ++i) Output(256, 4);
  for (float render : {10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 84.0f}) {
    EXPECT_EQ(FRouter.ReadHeadphoneRing(block.data(), 256), 256);
    EXPECT_EQ(block[0], render);
    EXPECT_EQ(block[2 * 255], render);
  }
  EXPECT_EQ(FRouter.ReadHeadphoneRing(block.data(), 256), 256);
  EXPECT_EQ(block[0], 0.0f);

  // A headphone device of other than two channels plays the pair on its first two.
  std::vector<float> four(4 * 256, 0.0f);
  int renders = 90;
  for (int i = 0; i < 20 && four[0] == 0.0f; ++i, ++renders) {
    Output(256, 4);
    EXPECT_EQ(CQVAudioRouter::HeadphoneOutputCallback(four.data(), 256, 4, &FRouter), 256);
    EXPECT_EQ(four[2], 0.0f);
  }
  EXPECT_EQ(four[0], static_cast<float>(renders - 1));
  EXPECT_EQ(four[1], StubMixer::kHeadphoneRight);
  EXPECT_EQ(four[3], 0.0f);
}

// A router with a headphone device whose headphone bus counts frames.
struct CountingRouter {
  explicit CountingRouter(int bufferFrames) {
    FRouter.SetBusRenderer(
        [](void* context, float*[4], float*, float* cue, float*, int frames) {
          float& n = *static_cast<float*>(context);
          for (int k = 0; k < frames; ++k) cue[2 * k] = cue[2 * k + 1] = ++n;
        },
        &FCounter);
    FRouter.OpenDevices(4, 5, bufferFrames, nullptr, 0);
  }
  float FCounter = 0.0f;
  CQVAudioRouter FRouter{nullptr, nullptr, nullptr, 0};
};

// The headphone device may use other buffers than the main one: after it
// settled, its output runs on without a break, each device calling at its
// own pace (with some jitter) on one clock.
TEST(AudioRouterHeadphones, UnequalBufferSizesPlayWithoutBreaks) {
  hmtest::FakeAudioBackends backends;
  hmtest::AnsweringDialogGateway gateway;
  const struct {
    int main, headphones, offset;
  } cases[] = {{2048, 512, 0}, {2048, 512, 300}, {512, 2048, 100}, {2048, 2048, 1000}, {1024, 441, 200},
               {4096, 256, 17}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.main << " / " << c.headphones << " at " << c.offset);
    CountingRouter counting(c.main);
    CQVAudioRouter& router = counting.FRouter;
    std::vector<float> main(static_cast<std::size_t>(c.main) * 4), phones(2 * static_cast<std::size_t>(c.headphones));
    const long seconds = 10, end = seconds * 44100;
    uint32_t jitter = 1;
    long nextMain = 0, nextPhones = c.offset;
    float last = 0.0f;
    int breaks = 0, silentStart = 0;
    while (nextPhones < end) {
      jitter = jitter * 1664525u + 1013904223u;
      const long wobble = static_cast<long>(jitter >> 26) - 32;  // -32..31 frames
      if (nextMain <= nextPhones + wobble) {
        router.OutputStep(main.data(), c.main, 4);
        nextMain += c.main;
        continue;
      }
      router.ReadHeadphoneRing(phones.data(), c.headphones);
      for (int k = 0; k < c.headphones; ++k) {
        const float v = phones[2 * k];
        if (last == 0.0f) {  // not started yet, or silent after a break
          if (v == 0.0f && breaks == 0) ++silentStart;
          last = v;
          continue;
        }
        if (v != last + 1.0f) ++breaks;
        last = v;
      }
      nextPhones += c.headphones;
    }
    std::printf("%d / %d: %.1f breaks a second, %.1f ms before the first sound\n", c.main, c.headphones,
                static_cast<double>(breaks) / seconds, silentStart * 1000.0 / 44100);
    EXPECT_EQ(breaks, 0);
    EXPECT_LT(silentStart, 44100);  // settled within a second
  }
}

// The two device threads share the ring: whatever their pace, each
// headphone block is a run of consecutive frames, then silence.
TEST(AudioRouterHeadphones, TwoDeviceThreadsShareTheRing) {
  hmtest::FakeAudioBackends backends;
  hmtest::AnsweringDialogGateway gateway;
  CountingRouter counting(2048);
  CQVAudioRouter& router = counting.FRouter;
  std::atomic<bool> stop{false};
  std::thread main([&] {
    std::vector<float> out(2048 * 4);
    while (!stop) {
      router.OutputStep(out.data(), 2048, 4);
      std::this_thread::sleep_for(std::chrono::microseconds(400));
    }
  });
  std::vector<float> phones(2 * 512);
  int heard = 0;
  // The headphones take a quarter of what the main device gives, so sound is
  // there to be heard however slow a build makes the main step; the run goes
  // on until some was heard (or half a minute passed).
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int block = 0; block < 4000 || (heard == 0 && std::chrono::steady_clock::now() < limit); ++block) {
    CQVAudioRouter::HeadphoneOutputCallback(phones.data(), 512, 2, &router);
    int k = 1;
    while (k < 512 && phones[2 * k - 2] != 0.0f && phones[2 * k] == phones[2 * k - 2] + 1.0f) ++k;
    while (k < 512 && phones[2 * k] == 0.0f) ++k;
    ASSERT_EQ(k, 512) << "block " << block;
    heard += phones[0] != 0.0f;
    std::this_thread::sleep_for(std::chrono::microseconds(400));
  }
  stop = true;
  main.join();
  EXPECT_GT(heard, 0);
}

// The master bus goes to the recorder, which writes it as 16-bit samples
// (30,000 for full scale).
TEST_F(AudioRouterTest, RecordsTheMasterBus) {
  hmtest::TempFolder folder;
  OpenMain(5);
  EXPECT_EQ(FRouter.StartRecording((folder / "take.txt").c_str()), 0);
  ASSERT_EQ(FRouter.StartRecording((folder / "take.wav").c_str()), 1);
  EXPECT_EQ(FRouter.IsRecording(), 1);
  for (int i = 0; i < 10; ++i) Output(441, 2);
  FRouter.StopRecording();
  EXPECT_EQ(FRouter.IsRecording(), 0);
  EXPECT_EQ(FRouter.GetRecordingFailed(), 0);
  const std::string bytes = hmtest::TempFolder::ReadFile(folder / "take.wav");
  ASSERT_EQ(bytes.size(), CDecoderWAV::kHeaderBytes + 4u * 4410);
  for (std::size_t k = 0; k < 4410; k += 441) {
    int16_t l, r;
    std::memcpy(&l, bytes.data() + CDecoderWAV::kHeaderBytes + 4 * k, 2);
    std::memcpy(&r, bytes.data() + CDecoderWAV::kHeaderBytes + 4 * k + 2, 2);
    EXPECT_EQ(l, 27000);
    EXPECT_EQ(r, -27000);
  }
}

}  // namespace
