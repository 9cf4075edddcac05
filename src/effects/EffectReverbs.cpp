/*
 * Mixes delayed copies of each channel into the output and feeds them back into two circular
 * lines. A parameter change posts a request, on which ApplyRequests computes tap times and levels
 * afresh from the stored mode, knobs and tempo. ProcessAudio reads the taps, smooths their sum,
 * and derives both the output and the next line input from it.
 */
#include "effects/EffectReverbs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/EffectHelpers.h"

CEffectReverbs::CEffectReverbs(wxWindow* parentWindow, CEffectTempoSource* source)
    : CEffect(parentWindow, source),
      FLeft(std::make_unique<float[]>(kLineFrames)),
      FRight(std::make_unique<float[]>(kLineFrames)) {
  FTempo.store(GetSourceTempo());
  SetupMode(kModeEcho);
}

void CEffectReverbs::Activate() {
  // Only this mode depends on the tempo. Echo mode is left alone, as a set-up would clear its
  // lines.
  if (FMode.load() == kModeBeatDelay) {
    FTempo.store(GetSourceTempo());
    PostRequest(kRequestSetup);
  }
  CEffect::Activate();
}

int CEffectReverbs::GetParameter(int index) {
  if (index == 1) return FKnob1.load();
  if (index == 2) return FKnob2.load();
  return 0;
}

void CEffectReverbs::SetParameter(int index, int value) {
  if (index == 0)
    FMode.store(value);
  else if (index == 1)
    FKnob1.store(value);
  else if (index == 2)
    FKnob2.store(value);
  else
    return;
  const int mode = FMode.load();
  // Another mode number is stored but posts nothing, so the last set-up keeps sounding.
  if (mode != kModeEcho && mode != kModeBeatDelay) return;
  FTempo.store(GetSourceTempo());
  PostRequest(kRequestSetup);
}

void CEffectReverbs::ApplyRequests(unsigned bits) {
  if (bits & kRequestSetup) SetupMode(FMode.load());
}

void CEffectReverbs::SetupMode(int mode) {
  const float c = static_cast<float>(FKnob1.load()) / 1000.0f;
  const float d = static_cast<float>(FKnob2.load()) / 1000.0f;
  if (mode == kModeEcho) {
    // At knob 500 the taps lie at 90, 120 and 148 ms. The levels add up to 1.2; with the highest
    // knob feedback, 0.75, the loop gain is 0.9, so echoes die away.
    TTap taps[3] = {{static_cast<int>(c * 120 + 30), 60}, {static_cast<int>(c * 160 + 40), 40}, {static_cast<int>(c * 196 + 50), 20}};
    SetTaps(85, 20, 35, static_cast<float>(static_cast<int>(d * 60 + 15)), 3, taps);
  } else if (mode == kModeBeatDelay) {
    // The floor of 60 keeps two beats within 2000 ms, the longest tap. At tempo 120, knob 500
    // selects one beat, 500 ms.
    const float tempo = std::max(FTempo.load(), 60.0f);
    TTap tap = {RoundToNearest(BeatMapHalfToTwo(c) * 60000.0f / tempo), 70};
    SetTaps(75, 20, 80, static_cast<float>(static_cast<int>(d * 60 + 30)), 1, &tap);
  }
}

void CEffectReverbs::SetTaps(float directPercent, float crossPercent, float echoPercent, float feedbackPercent, int count,
                             TTap* taps) {
  if (count > kMaxTaps || count < 0) return;
  for (int t = 0; t < count; ++t) {
    taps[t].ms = std::min(taps[t].ms, kMaxTapMs);
    // Counted back from the line's end because ClearState below sets FWrite to 0. At least one
    // frame keeps the index inside the line; 2000 ms gives index 0, read just before it is
    // overwritten.
    FTapPosition[t] = kLineFrames - std::max(44100 * taps[t].ms / 1000, 1);
    FTapLevel[t] = taps[t].levelPercent / 100.0f;
  }
  ClearState();
  FTapCount = count;
  FDirect = directPercent / 100.0f;
  FCross = crossPercent / 100.0f;
  FEcho = echoPercent / 100.0f;
  FFeedback = feedbackPercent / 100.0f;
}

void CEffectReverbs::ClearState() {
  std::memset(FLeft.get(), 0, sizeof(float) * kLineFrames);
  std::memset(FRight.get(), 0, sizeof(float) * kLineFrames);
  FWrite = 0;
  FSmoothLeft = FSmoothRight = 0.0f;
}

void CEffectReverbs::ProcessAudio(float* frames, int count, float /*tempo*/) {
  if (FTapCount == 0) return;
  float* lineL = FLeft.get();
  float* lineR = FRight.get();
  const float A = FDirect, B = FCross, C = FEcho, D = FFeedback;
  for (int i = 0; i < count; ++i) {
    const float L = frames[2 * i], R = frames[2 * i + 1];

    float e = 0.0f;
    for (int t = 0; t < FTapCount; ++t) e += lineL[FTapPosition[t]] * FTapLevel[t];
    // Averaging with the previous value is a low-pass, so each trip round the loop dulls the echo
    // further.
    FSmoothLeft = (e + FSmoothLeft) * 0.5f;
    const float xL = A * L;
    const float outL = std::clamp(xL + FSmoothLeft * C, -1.0f, 1.0f);
    lineL[FWrite] = std::clamp(B * (A * R) + xL + FSmoothLeft * D, -1.0f, 1.0f);

    e = 0.0f;
    for (int t = 0; t < FTapCount; ++t) {
      e += lineR[FTapPosition[t]] * FTapLevel[t];
      // Advanced only here, after both channels have read the tap at the shared position.
      FTapPosition[t] = (FTapPosition[t] + 1) % kLineFrames;
    }
    FSmoothRight = (e + FSmoothRight) * 0.5f;
    const float xR = A * R;
    const float outR = std::clamp(xR + FSmoothRight * C, -1.0f, 1.0f);
    lineR[FWrite] = std::clamp(xR + xL * B + FSmoothRight * D, -1.0f, 1.0f);

    frames[2 * i] = outL;
    frames[2 * i + 1] = outR;
    FWrite = (FWrite + 1) % kLineFrames;
  }
}
