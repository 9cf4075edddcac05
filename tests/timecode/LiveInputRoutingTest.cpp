// The router's input step feeding the live inputs.
#include <gtest/gtest.h>

#include <vector>

#include "audio/FakeAudioBackends.h"
#include "audio/devices/QVAudioRouter.h"
#include "support/AnsweringDialogGateway.h"
#include "timecode/CLiveInputSource.h"

namespace {

class LiveInputRoutingTest : public ::testing::Test {
 protected:
  LiveInputRoutingTest() : FRouter(nullptr, FLinePointers, &FMic, 0) {
    InstallLiveInputHook();
    FRouter.SetBusRenderer(&Render, this);
  }
  // Device input: channel c of frame k holds (c + 1) * 1000 + k.
  static std::vector<float> DeviceInput(int frames, int channels) {
    std::vector<float> in(static_cast<std::size_t>(frames * channels));
    for (int k = 0; k < frames; ++k)
      for (int c = 0; c < channels; ++c) in[static_cast<std::size_t>(k * channels + c)] = (c + 1) * 1000.0f + k;
    return in;
  }
  // The stub mixer notes the first frame deck A's input holds at each render.
  static void Render(void* context, float*[4], float*, float*, float*, int) {
    auto* self = static_cast<LiveInputRoutingTest*>(context);
    self->FSeen.push_back(self->FLine[0].GetInputBuffer()[0]);
  }
  float At(CLiveInputSource& input, int frame, int side) { return input.GetInputBuffer()[2 * frame + side]; }

  hmtest::FakeAudioBackends FBackends;
  hmtest::AnsweringDialogGateway FGateway;
  CLiveInputSource FLine[4] = {{nullptr, 4410}, {nullptr, 4410}, {nullptr, 4410}, {nullptr, 4410}};
  CLiveInputSource* FLinePointers[4] = {&FLine[0], &FLine[1], &FLine[2], &FLine[3]};
  CLiveInputSource FMic{nullptr, 4410};
  std::vector<float> FSeen;
  CQVAudioRouter FRouter;
};

TEST_F(LiveInputRoutingTest, RoutesPairsAndMonoChannelsAndSilencesTheRest) {
  FRouter.OpenDevices(4, -1, 2048, nullptr, 0);  // 4 inputs
  ASSERT_EQ(FRouter.GetInputChannelCount(), 4);
  FRouter.SetDeckInput(0, 1);      // channels 1/2
  FRouter.SetDeckInput(1, 3);      // channel 1 on both sides
  FRouter.SetDeckInput(2, 0);      // none
  FRouter.SetDeckInput(3, 9);      // a channel the device lacks
  FRouter.SetMicrophoneInput(2);   // channels 3/4
  FRouter.SetDeckInput(4, 1);      // ignored
  for (auto& line : FLine) line.GetInputBuffer()[0] = 5.0f;
  auto in = DeviceInput(64, 4);
  EXPECT_EQ(FRouter.InputStep(in.data(), 64, 4), 64);
  for (int k : {0, 63}) {
    EXPECT_EQ(At(FLine[0], k, 0), 1000.0f + k);
    EXPECT_EQ(At(FLine[0], k, 1), 2000.0f + k);
    EXPECT_EQ(At(FLine[1], k, 0), 1000.0f + k);
    EXPECT_EQ(At(FLine[1], k, 1), 1000.0f + k);
    EXPECT_EQ(At(FLine[2], k, 0), 0.0f);
    EXPECT_EQ(At(FLine[3], k, 1), 0.0f);
    EXPECT_EQ(At(FMic, k, 0), 3000.0f + k);
    EXPECT_EQ(At(FMic, k, 1), 4000.0f + k);
  }
  // With timecode control off a live input plays its input unchanged.
  std::vector<float> out(2 * 64);
  FLine[0].Render(out.data(), 64);
  EXPECT_EQ(out[2 * 10], 1010.0f);
  EXPECT_EQ(out[2 * 10 + 1], 2010.0f);

  // A device without inputs gives every live input silence.
  EXPECT_EQ(FRouter.InputStep(nullptr, 64, 0), 64);
  for (auto* input : {&FLine[0], &FLine[1], &FMic}) EXPECT_EQ(At(*input, 5, 0), 0.0f);
}

// A device buffer longer than a live input's reaches it one slice at a time,
// each slice just before the mixer renders it.
TEST_F(LiveInputRoutingTest, LongBuffersReachTheInputsSliceBySlice) {
  FRouter.OpenDevices(4, -1, 2048, nullptr, 0);
  FRouter.SetDeckInput(0, 1);
  auto in = DeviceInput(10000, 4);
  EXPECT_EQ(FRouter.InputStep(in.data(), 10000, 4), 10000);
  std::vector<float> out(4 * 10000);
  EXPECT_EQ(FRouter.OutputStep(out.data(), 10000, 4), 10000);
  EXPECT_EQ(FSeen, (std::vector<float>{1000.0f, 1000.0f + 4410, 1000.0f + 8820}));
}

TEST(LiveInputRouting, WithoutInputsTheStepDoesNothing) {
  CQVAudioRouter router(nullptr, nullptr, nullptr, 0);
  std::vector<float> in(8, 1.0f);
  EXPECT_EQ(router.InputStep(in.data(), 4, 2), 0);
}

}  // namespace
