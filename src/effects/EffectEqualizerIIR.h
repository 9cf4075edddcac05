#pragma once
// The channel equaliser with kills: three bands of the fixed crossover,
// each with its own gain that glides geometrically over 220 values
// (110 frames) to a new setting. A new equaliser fades in from silence.
// Parameters 1, 2, 3: low, mid and high gain in dB; below -34 dB a band is
// killed (-100 dB). The channel calls Process directly (no dry/wet).
// Silence in, with the filters at rest and no glide under way, passes as it
// is: the bands would give back less than -160 dB, and a stopped deck's
// channel then costs next to nothing.
#include <atomic>
#include <memory>

#include "effects/BandSplitter.h"
#include "effects/Effect.h"

class CEffectEqualizerIIR : public CEffect {
 public:
  static constexpr int kBands = 3;
  static constexpr int kGlideValues = 220;
  static constexpr int kKillBelowDb = -34;
  static constexpr float kKillDb = -100.0f;

  CEffectEqualizerIIR(wxWindow* parentWindow, CEffectTempoSource* source);

  int UsesDryWet() override;
  // Index 1..3; other indexes are ignored. Any thread: the new glide starts
  // at the next Process.
  void SetParameter(int index, int value) override;

 protected:
  void ApplyRequests(unsigned bits) override;
  void ProcessAudio(float* frames, int count, float tempo) override;

 private:
  // Every input value at most this large counts as silence; every filter
  // state value at most kRestState as at rest.
  static constexpr float kSilentInput = 1e-12f;
  static constexpr double kRestState = 1e-10;
  bool AtRest(const float* frames, int values) const;

  // Gains are held with one added (g + 1), so a glide never has to
  // multiply up from zero.
  struct Glide {
    double target = 2.0;   // 0 dB
    double current = 1.0;  // silence: the fade-in
    double step = 0.0;
    float gain = 0.0f;     // current - 1, applied
  };

  std::atomic<float> FBandDb[kBands] = {};
  BandSplitter FSplitters[kBands] = {BandSplitter(0), BandSplitter(1), BandSplitter(2)};
  std::unique_ptr<float[]> FBandBuffers;  // kBands x kEffectMaxFrames stereo frames
  Glide FGlides[kBands];
};
