#pragma once
// Multi-tap echo in two modes: 0 echo (three taps of 30 to 246 ms),
// 1 beat delay (one tap of half a beat, one beat or two beats of the
// source's tempo, read when a parameter is set). Parameters: 0 mode,
// 1 knob 1 (echo times / beat fraction), 2 knob 2 (feedback), 500 each.
// Output and line input are held within -1..1.
#include <atomic>
#include <memory>

#include "effects/Effect.h"

class CEffectReverbs : public CEffect {
 public:
  static constexpr int kLineFrames = 88200;  // 2 s
  static constexpr int kMaxTaps = 10;
  static constexpr int kMaxTapMs = 2000;
  static constexpr int kModeEcho = 0;
  static constexpr int kModeBeatDelay = 1;

  struct TTap {
    int ms;
    float levelPercent;
  };

  CEffectReverbs(wxWindow* parentWindow, CEffectTempoSource* source);

  // In beat-delay mode sets the mode up again at the current tempo; then
  // active. Does not reset.
  void Activate() override;
  int GetParameter(int index) override;  // the knobs of 1 and 2, else 0
  void SetParameter(int index, int value) override;

 protected:
  void ClearState() override;
  void ApplyRequests(unsigned bits) override;
  void ProcessAudio(float* frames, int count, float tempo) override;

 private:
  static constexpr unsigned kRequestSetup = kRequestFirstOwn;

  void SetupMode(int mode);
  // Nothing happens for more than kMaxTaps taps; tap times are capped at
  // kMaxTapMs (and written back). Clears the lines.
  void SetTaps(float directPercent, float crossPercent, float echoPercent, float feedbackPercent, int count, TTap* taps);

  std::atomic<int> FMode{kModeEcho};
  std::atomic<int> FKnob1{500};
  std::atomic<int> FKnob2{500};
  std::atomic<float> FTempo{kEffectDefaultTempo};  // read by the GUI thread at set-up

  // Audio thread.
  int FTapCount = 0;
  int FTapPosition[kMaxTaps] = {};
  float FTapLevel[kMaxTaps] = {};
  float FDirect = 0.0f, FCross = 0.0f, FEcho = 0.0f, FFeedback = 0.0f;
  std::unique_ptr<float[]> FLeft, FRight;
  float FSmoothLeft = 0.0f, FSmoothRight = 0.0f;
  int FWrite = 0;
};
