#pragma once
// Modulated short delay with feedback, six modes. Parameters: 0 mode 0..5
// (other values are stored and set nothing up), 1 rate knob 0..1000
// (1000), 2 depth knob 0..1000 (500; the feedback in modes 0..3). Modes
// 0, 1 and 2 sweep once per 0.25 to 16 beats of the source's tempo, read
// when a parameter is set.
#include <atomic>
#include <memory>

#include "effects/Effect.h"

class CEffectFlangers : public CEffect {
 public:
  static constexpr int kLineFrames = 11025;  // 250 ms
  static constexpr int kModes = 6;

  CEffectFlangers(wxWindow* parentWindow, CEffectTempoSource* source);

  // Sets the mode up again (at the current tempo), then active.
  void Activate() override;
  int GetParameter(int index) override;  // the knobs of 1 and 2, else 0
  void SetParameter(int index, int value) override;

 protected:
  void ClearState() override;
  void ApplyRequests(unsigned bits) override;
  void ProcessAudio(float* frames, int count, float tempo) override;

 private:
  static constexpr unsigned kRequestSetup = kRequestFirstOwn;
  static constexpr unsigned kRequestStep = kRequestFirstOwn << 1;
  static constexpr unsigned kRequestFeedback = kRequestFirstOwn << 2;

  void SetupMode(int mode);
  void UpdateStep(int mode);
  void UpdateFeedback(int mode, float percent);

  std::atomic<int> FMode{0};
  std::atomic<int> FRateKnob{1000};
  std::atomic<int> FDepthKnob{500};
  std::atomic<float> FTempo{kEffectDefaultTempo};  // read by the GUI thread at set-up

  // Audio thread: the mode set up last and its values.
  int FSetupMode = 0;
  int FDelayMs = 0;
  float FFeedback = 0.0f;
  float FDry = 0.0f;
  float FWet = 0.0f;
  float FRate = 0.0f;
  float FDepthMs = 0.0f;
  std::unique_ptr<float[]> FLeft, FRight;
  int FWrite = 0;
  int FNewer = 0;
  int FOlder = 0;
  int FLowest = 0;
  int FHighest = 0;
  double FLfo = 0.0;
  double FStep = 0.0;
};
