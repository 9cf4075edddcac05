#pragma once
// Stereo plate reverb with six presets (parameter 0, 0..5; other values are
// kept and change nothing). Calls of more than kEffectMaxFrames frames pass
// unchanged. A preset chosen on the GUI thread reaches the reverb at the
// start of the next Process.
#include <atomic>
#include <memory>

#include "effects/Effect.h"

class NRevReverb;

class CEffectPlateReverb : public CEffect {
 public:
  static constexpr int kPresetCount = 6;
  // The nine values a preset hands to the reverb, in this order.
  struct TPreset {
    double roomSize;  // decay in seconds
    double wetDb;
    double dryDb;
    double feedback;  // allpasses
    double damp;      // combs
    double damp2;     // diffusion low-pass
    double damp3;     // input low-pass
    double width;
    double preDelayMs;
  };
  static const TPreset kPresets[kPresetCount];
  // Hands preset 0..kPresetCount - 1 to a reverb.
  static void ApplyPreset(NRevReverb& reverb, int preset);

  CEffectPlateReverb(wxWindow* parentWindow, CEffectTempoSource* source);
  ~CEffectPlateReverb() override;

  void Activate() override;  // reset, then active
  int GetParameter(int index) override;  // the preset of 0, else 0
  void SetParameter(int index, int value) override;

 protected:
  void ClearState() override;
  void ApplyRequests(unsigned bits) override;
  void ProcessAudio(float* frames, int count, float tempo) override;
  bool SplitsLongCalls() const override { return false; }

 private:
  static constexpr unsigned kRequestPreset = kRequestFirstOwn;

  std::atomic<int> FPreset{0};
  std::atomic<int> FRequestedPreset{0};  // the last preset in range

  // Audio thread.
  std::unique_ptr<NRevReverb> FReverb;
  std::unique_ptr<float[]> FLeft, FRight;  // kEffectMaxFrames each
};
