// What the mixer sends out through the router's output step, with the mixer
// set up as start-up sets it: the master meter against what the device
// gets, the clip indication, and split headphones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio/FakeAudioBackends.h"
#include "audio/devices/QVAudioRouter.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "audio/mixer/MixerTestSources.h"
#include "effects/EffectDynamics.h"
#include "support/AnsweringDialogGateway.h"

using namespace mixtest;

namespace {

constexpr int kBuffer = 2048;
constexpr int kOutputs = 4;  // the ASIO driver at device index 4

class MixerOutput : public ::testing::Test {
 protected:
  MixerOutput() {
    for (int d = 0; d < 4; ++d) {
      FDecks.push_back(std::make_unique<SineSource>(220.0 * (d + 1) + 3.0 * d, 0.5f));
      FChannels.push_back(std::make_unique<CQVMixerChannel>(FDecks.back().get(), nullptr, 0));
      FMixer.AddSource(FChannels.back().get());
    }
    FMixer.AddSource(&FPreListen);
    FMixer.SetMasterChannel(&FMaster);
    FMixer.SetCueAlwaysFull(4, 1);
    FMixer.SetVolumeResolution(128);
    FMixer.SetCrossfaderResolution(128);
    FMixer.SetCrossfaderCurve(50);
    for (int d = 0; d < 4; ++d) FMixer.SetCrossfaderSide(d % 2 == 0 ? 1 : 0, d);
    FMixer.SetChannelCue(4, 127);
    for (int d = 0; d < 4; ++d) FMixer.SetChannelVolume(d, 127);
    FMixer.SetCrossfader(64);
    FRouter.OpenDevices(4, -1, kBuffer, nullptr, 0);
    for (int d = 0; d < 4; ++d) FRouter.SetDeckOutput(d, 1);
    FRouter.SetSamplerMicOutput(1);
    FRouter.SetHeadphoneOutput(2);  // channels 2 and 3
  }
  // Runs the output step for about seconds; the device buffers in order.
  std::vector<float> Play(double seconds) {
    std::vector<float> all;
    std::vector<float> buffer(kBuffer * kOutputs);
    for (int b = 0; b < seconds * 44100 / kBuffer; ++b) {
      EXPECT_EQ(FRouter.OutputStep(buffer.data(), kBuffer, kOutputs), kBuffer);
      all.insert(all.end(), buffer.begin(), buffer.end());
    }
    return all;
  }

  hmtest::FakeAudioBackends FBackends;
  hmtest::AnsweringDialogGateway FGateway;
  std::vector<std::unique_ptr<SineSource>> FDecks;
  std::vector<std::unique_ptr<CQVMixerChannel>> FChannels;
  ConstantSource FPreListen{0.0f, 0.0f};
  CQVMixerChannel FMaster{nullptr, nullptr, 1};
  CQVAudioMixer FMixer{kMixerMainBusFrames};
  CQVAudioRouter FRouter{&FMixer, nullptr, nullptr, 0};
};

// RMS in dB of output channel c.
double ChannelRmsDb(const std::vector<float>& out, int c) {
  double sum = 0.0;
  const std::size_t frames = out.size() / kOutputs;
  for (std::size_t f = 0; f < frames; ++f) sum += static_cast<double>(out[f * kOutputs + c]) * out[f * kOutputs + c];
  return 10.0 * std::log10(sum / static_cast<double>(frames));
}

}  // namespace

// Four decks with their equalisers boosted, the master limiter on: the
// master meter reads what the device gets, which stays below full scale.
TEST_F(MixerOutput, MasterMeterReadsTheLimitedOutput) {
  CEffectDynamics limiter(nullptr, nullptr);
  limiter.SetParameter(0, 2);
  limiter.Activate();
  FMixer.SetMasterLimiter(&limiter);
  for (auto& channel : FChannels)
    for (int band = 1; band <= 3; ++band) channel->SetEQ(band, 6.0f);
  Play(1.0);  // past the limiter's attack
  float left, right;
  FMixer.GetMasterVU(&left, &right);
  const std::vector<float> out = Play(2.0);
  FMixer.GetMasterVU(&left, &right);
  float peak = 0.0f;
  for (std::size_t f = 0; f < out.size() / kOutputs; ++f)
    peak = std::max({peak, std::fabs(out[f * kOutputs]), std::fabs(out[f * kOutputs + 1])});
  std::printf("meter %.2f / %.2f dB, output %.2f / %.2f dB RMS, peak %.2f dB\n", left, right, ChannelRmsDb(out, 0),
              ChannelRmsDb(out, 1), 20.0 * std::log10(peak));
  EXPECT_LT(peak, 1.0f);
  EXPECT_NEAR(left, ChannelRmsDb(out, 0), 0.1);
  EXPECT_NEAR(right, ChannelRmsDb(out, 1), 0.1);
  EXPECT_EQ(FRouter.IsClipping(), 0);
}

// Without the limiter, boosted decks reach full scale: the indication comes
// on and holds for a second after the last full-scale sample.
TEST_F(MixerOutput, FullScaleOutputHoldsTheClipIndicationForASecond) {
  EXPECT_EQ(FRouter.IsClipping(), 0);
  for (int d = 0; d < 4; ++d) FMixer.SetChannelGain(d, -12.0f);
  Play(0.5);
  EXPECT_EQ(FRouter.IsClipping(), 0);  // four decks at 1/8 stay below
  for (int d = 0; d < 4; ++d) FMixer.SetChannelGain(d, 6.0f);
  Play(0.1);
  EXPECT_EQ(FRouter.IsClipping(), 1);
  for (int d = 0; d < 4; ++d) FMixer.SetChannelVolume(d, 0);
  Play(0.9);
  EXPECT_EQ(FRouter.IsClipping(), 1);
  Play(0.15);
  EXPECT_EQ(FRouter.IsClipping(), 0);
}

// Split headphones: deck A cued in mono on the left ear, the master in mono
// on the right, at the headphone route of the main device.
TEST_F(MixerOutput, SplitHeadphonesCarryTheCueLeftAndTheMasterRight) {
  // Plain sources show the signals undisturbed by the channels' equalisers.
  CQVAudioMixer mixer(kMixerMainBusFrames);
  SineSource a(440.0, 0.5f), b(1000.0, 0.3f);
  ConstantSource c(0.1f, -0.3f);  // not cued, with its sides apart
  mixer.AddSource(&a);
  mixer.AddSource(&b);
  mixer.AddSource(&c);
  for (int ch = 0; ch < 3; ++ch) mixer.SetChannelVolume(ch, 127);
  mixer.SetChannelCue(0, 127);
  mixer.SetCuePgmMix(127);  // ignored while split
  mixer.SetMasterGain(-6.0f);
  mixer.SetPhonesSplit(1);
  CQVAudioRouter router(&mixer, nullptr, nullptr, 0);
  router.OpenDevices(4, -1, kBuffer, nullptr, 0);
  for (int d = 0; d < 4; ++d) router.SetDeckOutput(d, 1);
  router.SetSamplerMicOutput(1);
  router.SetHeadphoneOutput(2);
  std::vector<float> out(kBuffer * kOutputs);
  for (int i = 0; i < 2; ++i) router.OutputStep(out.data(), kBuffer, kOutputs);  // past the gain ramp
  const float masterGain = std::pow(10.0f, -6.0f / 20.0f);
  for (int f = 0; f < kBuffer; f += 97) {
    float l, r;
    a.Frame(kBuffer + f, &l, &r);
    EXPECT_NEAR(out[f * kOutputs + 2], (l + r) * 0.5f, 1e-6) << f;
    const float master = (out[f * kOutputs] + out[f * kOutputs + 1]) * 0.5f / masterGain;
    EXPECT_NEAR(out[f * kOutputs + 3], master, 1e-6) << f;
  }
  // Not split: the cue mix as before, on both sides.
  mixer.SetPhonesSplit(0);
  router.OutputStep(out.data(), kBuffer, kOutputs);
  EXPECT_NEAR(out[2] - out[3], 0.1f - -0.3f, 1e-5);
}
