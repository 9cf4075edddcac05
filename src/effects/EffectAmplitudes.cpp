/*
 * Scales stereo frames by a raised cosine between 0 and 1 whose speed follows the tempo; mode and
 * rate are read once per ProcessAudio call, so a change made meanwhile waits for the next block.
 */
#include "effects/EffectAmplitudes.h"

#include <cmath>
#include <numbers>

#include "effects/EffectHelpers.h"

namespace {

constexpr double kRadiansPerFrame = 2.0 * std::numbers::pi / 44100.0;

}  // namespace

CEffectAmplitudes::CEffectAmplitudes(wxWindow* parentWindow, CEffectTempoSource* source) : CEffect(parentWindow, source) {}

void CEffectAmplitudes::Activate() {
  Reset();
  CEffect::Activate();
}

int CEffectAmplitudes::GetParameter(int index) { return index == 1 ? FRate.load() : 0; }

void CEffectAmplitudes::SetParameter(int index, int value) {
  if (index == 0 && (value == kModeTremolo || value == kModeAutoPan)) FMode.store(value);
  if (index == 1) FRate.store(value);
}

void CEffectAmplitudes::ClearState() {
  FCounter = -1;
  FPhase = 0.0;
}

void CEffectAmplitudes::ProcessAudio(float* frames, int count, float tempo) {
  const int mode = FMode.load();
  double f = BeatMapOneToSixteen(static_cast<float>(FRate.load()) / 1000.0f);
  if (mode == kModeAutoPan) f = 1.0 / f;
  if (tempo == 0.0f) tempo = kEffectDefaultTempo;
  // f is cycles per beat and tempo beats per minute: at f 1 and tempo 120 a cycle lasts 22,050
  // frames.
  const double radiansPerFrame = f * tempo * kRadiansPerFrame / 60.0;
  for (int i = 0; i < count; ++i) {
    const double angle = FPhase + radiansPerFrame * (FCounter + i);
    const float h = static_cast<float>(0.5 * std::cos(angle) + 0.5);
    frames[2 * i] *= h;
    frames[2 * i + 1] *= mode == kModeAutoPan ? 1.0f - h : h;
  }
  // After a reset the first call covers offsets -1 to count - 2, so the fold adds count - 1 steps
  // and the next call starts exactly one step on.
  FPhase = std::remainder(FPhase + radiansPerFrame * (FCounter + count), 2.0 * std::numbers::pi);
  FCounter = 0;
}
