// The GUI thread moves every control of the desk while the audio thread
// renders: nothing may break, and under ThreadSanitizer nothing may race.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "MixerTestSources.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "effects/CpuFeatures.h"

using namespace mixtest;

TEST(MixerThreads, GuiSetsWhileAudioRenders) {
  SineSource a(220.0, 0.5), b(330.0, 0.4), mic(440.0, 0.3);
  a.bpm = 124.0f;
  b.bpm = 98.0f;
  std::vector<std::unique_ptr<CQVMixerChannel>> channels;
  CQVAudioMixer mixer(kMixerMainBusFrames);
  for (int i = 0; i < 4; ++i) {
    channels.push_back(std::make_unique<CQVMixerChannel>(i % 2 ? &b : &a, nullptr, 0));
    mixer.AddSource(channels.back().get());
  }
  // Every source renders on the one audio thread only: the sine sources
  // keep their play position in plain members.
  SineSource pre(550.0, 0.2);
  mixer.AddSource(&pre);
  CQVMixerChannel micChannel(&mic, nullptr, 0);
  CQVMixerChannel master(nullptr, nullptr, 1);
  mixer.SetMicChannel(&micChannel);
  mixer.SetMasterChannel(&master);

  std::atomic<bool> stop{false};
  std::atomic<int> pieces{0};
  std::atomic<int> bad{0};
  std::thread audio([&] {
    SetThreadDenormalMode();
    std::vector<float> decks(4 * 2 * 441), sampler(2 * 441), cue(2 * 441), out(2 * 441);
    float* buses[4] = {decks.data(), decks.data() + 882, nullptr, decks.data() + 3 * 882};
    while (!stop.load()) {
      mixer.Render(buses, sampler.data(), cue.data(), out.data(), 441);
      for (float v : out)
        if (!std::isfinite(v)) bad.fetch_add(1);
      pieces.fetch_add(1);
    }
  });

  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  for (int step = 0; std::chrono::steady_clock::now() < end || pieces.load() < 20; ++step) {
    const int ch = step % 4;
    CQVMixerChannel& channel = *channels[ch];
    mixer.SetChannelVolume(ch, (step * 37) % 128);
    mixer.SetChannelCue(ch, (step * 11) % 128);
    mixer.SetChannelGain(ch, static_cast<float>(step % 13) - 6.0f);
    mixer.SetCrossfaderSide(step % 3 == 0, ch);
    mixer.SetCrossfader((step * 5) % 128);
    mixer.SetCrossfaderCurve(step % 7 == 0 ? -1 : 50);
    mixer.SetCuePgmMix((step * 3) % 128);
    mixer.SetCrossfaderAndVolumesEnabled(step % 9 != 0);
    mixer.SetMasterGain(static_cast<float>(-(step % 6)));
    mixer.SetMasterBalance(static_cast<float>(step % 5 - 2) / 2.0f);
    mixer.SetTalkOver(step % 4 == 1);
    mixer.SetMicOnAir(step % 3 == 1);
    mixer.SetGainRampSteps(50 + step % 100);
    channel.SetEQ(1 + step % 3, static_cast<float>(step % 12) - 6.0f);
    channel.SetEQKill(1 + step % 3, step % 5 == 0);
    channel.SetEffectMix(step % 11, static_cast<float>(step % 10) / 10.0f);
    channel.SetEffectParam1(step % 11, 0.5f);
    channel.SetEffectOn(15 + step % 2, step % 2, 0);
    channel.SetCutoffFilter(step % 4 == 0 ? -1.0f : 200.0f + step % 5000, step % 2);
    channel.SetSource(step % 2 ? &a : &b);
    float l, r;
    mixer.GetChannelVU(ch, &l, &r);
    mixer.GetMasterVU(&l, &r);
    mixer.GetCueVU(&l, &r);
    mixer.GetMicVU(&l, &r);
    (void)channel.GetBPM();
    (void)channel.GetSlotEffect(3)->GetSourceTempo();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  stop = true;
  audio.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GE(pieces.load(), 20);
}
