// The GUI thread drives effects while an audio thread processes them. Run
// under the thread sanitizer (-DHM_TSAN=ON) this shows the two threads
// share nothing but atomics and posted requests.
#include "effects/Effect.h"
#include "effects/EffectAmplitudes.h"
#include "effects/EffectBitReducers.h"
#include "effects/EffectDynamics.h"
#include "effects/EffectEqualizerFFT.h"
#include "effects/EffectEqualizerIIR.h"
#include "effects/EffectFlangers.h"
#include "effects/EffectPhaser.h"
#include "effects/EffectPlateReverb.h"
#include "effects/EffectReverbs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "support/FixedTempo.h"

namespace {

// A one-pole smoother with state to clear and a knob to set.
class Smoother : public CEffect {
 public:
  Smoother() : CEffect(nullptr, nullptr) {}
  // Posts a reset instead of clearing FState here, because this runs on the GUI thread while the
  // audio thread may be using that state.
  void Activate() override {
    Reset();
    CEffect::Activate();
  }
  void SetParameter(int /*index*/, int value) override { FAmount.store(value); }
  int GetParameter(int /*index*/) override { return FAmount.load(); }

 protected:
  // Called on the audio thread when it picks up a posted reset, before the audio of that block, so
  // FState needs no lock.
  void ClearState() override { FState[0] = FState[1] = 0.0f; }
  void ProcessAudio(float* frames, int count, float /*tempo*/) override {
    // Maps 0..1000 to 0.001..1: 500 gives 0.5005, and 1000 passes the input through. The knob is
    // read once, so a whole block uses one coefficient.
    const float a = 0.001f + 0.999f * static_cast<float>(FAmount.load()) / 1000.0f;
    // The lowest bit of the index picks the channel's state, and the updated state is also the
    // output.
    for (int i = 0; i < 2 * count; ++i) frames[i] = FState[i & 1] += a * (frames[i] - FState[i & 1]);
  }

 private:
  std::atomic<int> FAmount{500};
  float FState[2] = {};
};

}  // namespace

TEST(EffectThreads, GuiSetsWhileAudioProcesses) {
  Smoother smoother;
  CEffectEqualizerIIR iir(nullptr, nullptr);
  CEffectEqualizerFFT fft(nullptr, nullptr);
  iir.Activate();
  fft.Activate();

  std::atomic<bool> audioDone{false};
  // A plain bool is enough: only the audio thread touches it while running, and the test reads it
  // after join.
  bool allFinite = true;
  std::thread audio([&] {
    std::vector<float> block(2 * 441);
    for (int n = 0; n < 1500; ++n) {
      for (size_t i = 0; i < block.size(); ++i) block[i] = 0.5f * std::sin(0.01f * static_cast<float>(n * 441 + i));
      smoother.ProcessMix(block.data(), 441, 120.0f);
      iir.Process(block.data(), 441, 120.0f);
      fft.Process(block.data(), 441, 120.0f);
      for (float v : block) allFinite = allFinite && std::isfinite(v);
    }
    // Set last, as this ends the GUI loop.
    audioDone = true;
  });

  int k = 0;
  while (!audioDone) {
    smoother.SetDryWet(static_cast<float>(k % 101) / 100.0f);
    smoother.SetParameter(0, k % 1000);
    // Walks bands 1 to 3 through -45 to 14 dB, crossing the point below -34 where a band is
    // killed.
    iir.SetParameter(1 + k % 3, k % 60 - 45);
    fft.SetParameter(1 + k % 3, k % 30 - 20);
    if (k % 7 == 0) {
      smoother.Activate();
      iir.Reset();
      fft.Reset();
    }
    if (k % 11 == 0) {
      smoother.Deactivate();
      fft.Activate();
    }
    EXPECT_GE(smoother.GetDryWet(), 0.0f);
    // The knob is at most 999 and IsActive adds at most 1.
    EXPECT_LE(smoother.IsActive() + smoother.GetParameter(0), 1000);
    ++k;
    std::this_thread::yield();
  }
  // Must come before the result is read and before the objects used by the thread are destroyed.
  audio.join();
  EXPECT_TRUE(allFinite);
  EXPECT_GT(k, 0);
}

// Every mode and knob of the level and delay-line effects, changed while
// they run: set-ups that clear lines and move positions reach the audio
// thread only as requests.
TEST(EffectThreads, GuiSetsModesWhileDelayLinesRun) {
  // Declared before the effects that hold its address, so it is destroyed after them.
  FixedTempo tempo(120);
  CEffectAmplitudes amplitudes(nullptr, &tempo);
  CEffectDynamics dynamics(nullptr, nullptr);
  CEffectFlangers flangers(nullptr, &tempo);
  CEffectPhaser phaser(nullptr, &tempo);
  CEffectReverbs reverbs(nullptr, &tempo);
  CEffectPlateReverb plate(nullptr, &tempo);
  CEffectBitCrusher crusher(nullptr, &tempo);
  CEffectBeatSplice splice(nullptr, &tempo);
  CEffect* effects[] = {&amplitudes, &dynamics, &flangers, &phaser, &reverbs, &plate, &crusher, &splice};

  std::atomic<bool> audioDone{false};
  bool allFinite = true;
  std::thread audio([&] {
    std::vector<float> block(2 * 441);
    for (int n = 0; n < 600; ++n) {
      for (CEffect* fx : effects) {
        // Refilled for each effect because ProcessMix overwrites the block; otherwise each would
        // be fed the output of the one before.
        for (size_t i = 0; i < block.size(); ++i) block[i] = 0.5f * std::sin(0.01f * static_cast<float>(n * 441 + i));
        fx->ProcessMix(block.data(), 441, tempo.GetBPM());
        for (float v : block) allFinite = allFinite && std::isfinite(v);
      }
    }
    audioDone = true;
  });

  int k = 0;
  while (!audioDone) {
    tempo.Set(static_cast<float>(60 + k % 120));
    for (CEffect* fx : effects) {
      // Reaches exactly 0 and exactly 1, so effects are also stopped and started by the mix while
      // they run.
      fx->SetDryWet(static_cast<float>(k % 37) / 36.0f);
      // As 37 and 1001 share no factor, the values jump about yet visit all of 0..1000 in 1001
      // rounds.
      fx->SetParameter(k % 3, (k * 37) % 1001);
      if (k % 13 == 0) fx->Activate();
      if (k % 17 == 0) fx->Reset();
      EXPECT_LE(fx->GetParameter(1), 1000);
    }
    // The loop above reaches parameters 0 to 2 only; this covers all eight of the dynamics effect,
    // including preset changes through index 0.
    dynamics.SetParameter(k % 8, k % 3);
    phaser.SetDelay(k % 600, k % 3 - 1, k % 2);
    plate.SetParameter(0, k % 7);
    ++k;
    std::this_thread::yield();
  }
  audio.join();
  EXPECT_TRUE(allFinite);
}
