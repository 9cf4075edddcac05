/*
 * Mixes the input with a short, swept delay of itself that is fed back into the delay lines.
 * SetParameter stores knobs and posts requests; ApplyRequests carries them out, and SetupMode
 * derives mix, feedback, sweep range and step from the mode's table row. ProcessAudio then reads
 * both lines at a position that a triangle LFO moves between FLowest and FHighest.
 */
#include "effects/EffectFlangers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/EffectHelpers.h"

namespace {

struct FlangerMode {
  float dryPercent, wetPercent, feedbackPercent;
  int delayMs;
  float depthMs, rate;
};

const FlangerMode kFlangerModes[CEffectFlangers::kModes] = {
    {60, 50, 30, 2, 3, 0.2f}, {60, 50, 60, 1, 3, 0.3f}, {0, 100, 80, 2, 3, 0.3f},
    {90, 90, 20, 3, 0.5f, 6.1f}, {0, 100, 0, 1, 18, 100}, {60, 60, 0, 20, 20, 11},
};

constexpr int kMaxDelayMs = 250;
constexpr int kFlangerRate = 44100;

bool ValidMode(int mode) { return mode >= 0 && mode < CEffectFlangers::kModes; }

}  // namespace

CEffectFlangers::CEffectFlangers(wxWindow* parentWindow, CEffectTempoSource* source)
    : CEffect(parentWindow, source),
      FLeft(std::make_unique<float[]>(kLineFrames)),
      FRight(std::make_unique<float[]>(kLineFrames)) {
  FTempo.store(GetSourceTempo());
  SetupMode(0);
}

void CEffectFlangers::Activate() {
  SetParameter(0, FMode.load());
  CEffect::Activate();
}

int CEffectFlangers::GetParameter(int index) {
  if (index == 1) return FRateKnob.load();
  if (index == 2) return FDepthKnob.load();
  return 0;
}

void CEffectFlangers::SetParameter(int index, int value) {
  switch (index) {
    case 0:
      FMode.store(value);
      // An unknown mode stays in FMode but requests nothing, so the last setup plays on.
      if (!ValidMode(value)) return;
      FTempo.store(GetSourceTempo());
      PostRequest(kRequestSetup);
      break;
    case 1:
      FRateKnob.store(value);
      FTempo.store(GetSourceTempo());
      PostRequest(kRequestStep);
      break;
    case 2:
      FDepthKnob.store(value);
      PostRequest(kRequestFeedback);
      break;
    default: break;
  }
}

void CEffectFlangers::ApplyRequests(unsigned bits) {
  // Setup goes first, so that a step or feedback request in the same batch works on the new
  // FSetupMode.
  if (bits & kRequestSetup) {
    const int mode = FMode.load();
    if (ValidMode(mode)) SetupMode(mode);
  }
  if ((bits & kRequestStep) && FSetupMode != 3 && FSetupMode != 5) UpdateStep(FSetupMode);  // those keep their rate
  if (bits & kRequestFeedback) UpdateFeedback(FSetupMode, kFlangerModes[FSetupMode].feedbackPercent);
}

void CEffectFlangers::SetupMode(int mode) {
  const FlangerMode& m = kFlangerModes[mode];
  FSetupMode = mode;
  FRate = m.rate;
  FDepthMs = m.depthMs;
  FDry = m.dryPercent / 100.0f;
  FWet = m.wetPercent / 100.0f;
  FStep = FRate * 0.001;
  UpdateFeedback(mode, m.feedbackPercent);
  FDelayMs = std::min(m.delayMs, kMaxDelayMs);
  // These are offsets ahead of the write index in a circular line, so a higher one means a shorter
  // delay: 2 ms is 88 frames, which gives kLineFrames - 90. A depth of 3 ms then puts FLowest 133
  // frames lower.
  FHighest = kLineFrames - kFlangerRate * FDelayMs / 1000 - 2;
  FLowest = std::max(0, static_cast<int>(std::lround(FHighest - kFlangerRate * FDepthMs / 1000.0 - 0.5)));
  // The sweep range must be set by now: ClearState centres the LFO in it, and UpdateStep scales
  // the step by it in modes 0 to 2.
  ClearState();
  UpdateStep(mode);
}

void CEffectFlangers::UpdateFeedback(int mode, float percent) {
  // With the knob at 1000 mode 2 reaches 0.95, the highest of the four; staying below 1 lets the
  // feedback die away.
  const float l = static_cast<float>(FDepthKnob.load()) / 1000.0f;
  switch (mode) {
    case 0: FFeedback = (20 * l + 20) / 100; break;
    case 1: FFeedback = (60 * l + 30) / 100; break;
    case 2: FFeedback = (30 * l + 65) / 100; break;
    case 3: FFeedback = (20 * l + 10) / 100; break;
    default: FFeedback = percent / 100; break;
  }
}

// One LFO cycle lasts 0.25 to 16 beats in modes 0..2 (tempo at least 60).
void CEffectFlangers::UpdateStep(int mode) {
  const float knob = static_cast<float>(FRateKnob.load()) / 1000.0f;
  if (mode <= 2) {
    const double beatFrames = 2646000.0 / std::max(static_cast<double>(FTempo.load()), 60.0);
    // A cycle crosses the range twice: 133 frames at tempo 120 and one beat per cycle give 266 /
    // 22050, about 0.012 per frame.
    FStep = (FHighest - FLowest) * 2.0 / beatFrames / BeatMapQuarterToSixteen(knob);
  } else if (mode == 4) {
    FStep = (knob * 120 + 30) * 0.001;
  } else {
    FStep = FRate * 0.001;
  }
}

void CEffectFlangers::ClearState() {
  std::memset(FLeft.get(), 0, sizeof(float) * kLineFrames);
  std::memset(FRight.get(), 0, sizeof(float) * kLineFrames);
  FWrite = FNewer = FOlder = 0;
  FLfo = (FLowest + FHighest) / 2.0;
}

void CEffectFlangers::ProcessAudio(float* frames, int count, float /*tempo*/) {
  float* lineL = FLeft.get();
  float* lineR = FRight.get();
  for (int i = 0; i < count; ++i) {
    const float f = static_cast<float>(FLfo - std::floor(FLfo));
    float& left = frames[2 * i];
    float& right = frames[2 * i + 1];
    const float dL = (1 - f) * lineL[FOlder] + f * lineL[FNewer];
    // The line is read before it is written, and the dry share below is taken from this sum with
    // the feedback, not from the bare input.
    const float vL = dL * FFeedback + left;
    lineL[FWrite] = vL;
    left = vL * FDry + dL * FWet;
    const float dR = (1 - f) * lineR[FOlder] + f * lineR[FNewer];
    const float vR = dR * FFeedback + right;
    lineR[FWrite] = vR;
    right = vR * FDry + dR * FWet;

    FLfo += FStep;
    FWrite = (FWrite + 1) % kLineFrames;
    FNewer = (static_cast<int>(std::floor(FLfo)) + FWrite) % kLineFrames;
    // The % operator keeps the sign: an LFO just below 0 while FWrite is 0 gives -1, which wraps
    // to the line's last frame.
    if (FNewer < 0) FNewer += kLineFrames;
    FOlder = FNewer - 1 < 0 ? 0 : FNewer - 1;
    if (FLfo > FHighest || FLfo < FLowest) FStep = -FStep;
  }
}
