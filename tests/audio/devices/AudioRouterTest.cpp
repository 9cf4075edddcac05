#include "audio/devices/QVAudioRouter.h"

#include <gtest/gtest.h>

#include <cstring>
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

// Each headphone block is the render count on the left. A full ring drops the
// main device's block; an empty ring gives silence; with more than one block
// queued the older is skipped.
TEST_F(AudioRouterTest, HeadphoneRingDropsAndSkips) {
  FRouter.OpenDevices(4, 5, 2048, nullptr, 0);
  ASSERT_NE(FRouter.GetHeadphoneDevice(), nullptr);
  std::vector<float> block(2 * 256, 7.0f);
  EXPECT_EQ(FRouter.ReadHeadphoneRing(block.data(), 256), 256);
  for (float v : block) EXPECT_EQ(v, 0.0f);

  Output(256, 4);  // block 1
  EXPECT_EQ(FRouter.ReadHeadphoneRing(block.data(), 256), 256);
  EXPECT_EQ(block[0], 1.0f);
  EXPECT_EQ(block[1], StubMixer::kHeadphoneRight);

  Output(256, 4);  // 2
  Output(256, 4);  // 3
  Output(256, 4);  // 4
  EXPECT_EQ(FRouter.ReadHeadphoneRing(block.data(), 256), 256);
  EXPECT_EQ(block[0], 3.0f);  // 2 read, then 3 over it
  EXPECT_EQ(FRouter.ReadHeadphoneRing(block.data(), 256), 256);
  EXPECT_EQ(block[0], 4.0f);

  // 19,200 frames fill the ring; the next block is dropped whole.
  for (int i = 0; i < 75; ++i) Output(256, 4);
  Output(256, 4);  // dropped: render 80
  std::vector<float> all(2 * 19200);
  EXPECT_EQ(FRouter.ReadHeadphoneRing(all.data(), 19200), 19200);
  EXPECT_EQ(all[0], 5.0f);
  EXPECT_EQ(all[2 * 19199], 79.0f);
  EXPECT_EQ(FRouter.ReadHeadphoneRing(block.data(), 256), 256);
  EXPECT_EQ(block[0], 0.0f);

  // A headphone device of other than two channels plays the pair on its first two.
  Output(256, 4);
  std::vector<float> four(4 * 256, 5.0f);
  EXPECT_EQ(CQVAudioRouter::HeadphoneOutputCallback(four.data(), 256, 4, &FRouter), 256);
  EXPECT_EQ(four[0], 81.0f);
  EXPECT_EQ(four[1], StubMixer::kHeadphoneRight);
  EXPECT_EQ(four[2], 0.0f);
  EXPECT_EQ(four[3], 0.0f);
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
