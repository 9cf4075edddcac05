#pragma once
// Tempo-locked cosine LFO on the level: tremolo (both channels follow it,
// 1 to 16 cycles per beat) or auto-pan (the channels in opposition, one
// cycle per 1 to 16 beats). Parameters: 0 mode (0 tremolo, 1 auto-pan),
// 1 rate knob 0..1000 (500).
#include <atomic>

#include "effects/Effect.h"

class CEffectAmplitudes : public CEffect {
 public:
  static constexpr int kModeTremolo = 0;
  static constexpr int kModeAutoPan = 1;

  CEffectAmplitudes(wxWindow* parentWindow, CEffectTempoSource* source);

  void Activate() override;  // Reset, then active
  int GetParameter(int index) override;  // the rate knob for 1, else 0
  void SetParameter(int index, int value) override;

 protected:
  void ClearState() override;
  void ProcessAudio(float* frames, int count, float tempo) override;

 private:
  std::atomic<int> FMode{kModeTremolo};
  std::atomic<int> FRate{500};
  // Audio thread. The angle run so far is folded into the phase at the end
  // of every call (kept within one turn, in double), so neither the frame
  // count nor the angle grows with playing time, and tempo or rate changes
  // carry the phase over without a jump.
  int FCounter = -1;  // frame offset of the next call: -1 after a reset
  double FPhase = 0.0;
};
