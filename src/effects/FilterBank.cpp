#include "effects/FilterBank.h"

#include "effects/Biquad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

FilterBank::FilterBank() {
  // Until the first design (dirty is set), a 22 kHz low-pass.
  const float w0 = 3.1344688f;
  const float cs = std::cos(w0), alpha = std::sin(w0) / 1.4f;
  for (auto& section : FSections) {
    section = std::make_unique<Biquad>();
    section->FB0 = section->FB2 = (1.0f - cs) / 2.0f;
    section->FB1 = 1.0f - cs;
    section->FA0 = 1.0f + alpha;
    section->FA1 = -2.0f * cs;
    section->FA2 = 1.0f - alpha;
  }
}

FilterBank::~FilterBank() = default;

void FilterBank::Free() {
  for (auto& section : FSections) section.reset();
}

void FilterBank::SetCutoff(float hz, int lowPass) {
  FCutoff.store(hz, std::memory_order_relaxed);
  FMode.store(lowPass, std::memory_order_relaxed);
  FDirty.store(1, std::memory_order_release);
}

void FilterBank::ProcessStereo(float* interleaved, int length) {
  if (!FSections[0]) return;
  // Taking the flag before reading the settings: a change made after this
  // point marks the bank again and is designed on the next call.
  const bool dirty = FDirty.exchange(0, std::memory_order_acq_rel) != 0;
  const float cutoff = FCutoff.load(std::memory_order_relaxed);
  if (cutoff == -1.0f) {
    if (dirty)
      for (auto& section : FSections) section->Reset();
    return;
  }
  if (dirty) {
    const int type = FMode.load(std::memory_order_relaxed) == 1 ? kBiquadLowPass : kBiquadHighPass;
    for (auto& section : FSections) section->SetParams(cutoff, 0.0f, 0.70710677f, type);
  }
  const int frames = length / 4;
  for (int s = 0; s < 4; ++s) FSections[s]->Process(interleaved, frames, s / 2, 2);
}

void FilterBank::ProcessBand(float* mono, int n) {
  if (n <= 0) return;
  if (FDirty.exchange(0, std::memory_order_acq_rel))
    DesignBand(FCutoff.load(std::memory_order_relaxed) / 44100.0, FMode.load(std::memory_order_relaxed));
  // Constant blocks such as digital silence are skipped, histories unchanged.
  const float first = mono[0];
  if (std::all_of(mono + 1, mono + n, [first](float v) { return v == first; })) return;
  for (int done = 0; done < n; done += kFilterBankBandMax)
    ProcessBandPiece(mono + done, std::min(n - done, kFilterBankBandMax));
}

void FilterBank::ProcessBandPiece(float* mono, int n) {
  std::memcpy(FBuffers[0], mono, sizeof(float) * n);
  RunStages(n);
  for (int i = 0; i < n; ++i) mono[i] = FBuffers[3][i] * 0.1666667f;
}

namespace {

struct BandStage {
  float a2, a1, a0, b1, b2;  // coefficients
  float x1, x2, y1, y2;      // history
  float Step(float x) {
    const float y = a0 * x + a1 * x1 + a2 * x2 + b1 * y1 + b2 * y2;  // feedback terms added
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

}  // namespace

// Stage s reads buffer s and writes buffer s + 1. The three stages advance
// together, sample by sample, so that their recursions overlap in the
// processor; each stage's arithmetic is that of a stage run on its own.
void FilterBank::RunStages(int n) {
  BandStage st[3];
  for (int s = 0; s < 3; ++s)
    st[s] = {FStage[s][0], FStage[s][1], FStage[s][2], FStage[s][3], FStage[s][4],
             FStageInputs[s][0], FStageInputs[s][1], FStageOutputs[s][0], FStageOutputs[s][1]};
  BandStage first = st[0], second = st[1], third = st[2];
  for (int k = 0; k < n; ++k) {
    const float y1 = first.Step(FBuffers[0][k]);
    const float y2 = second.Step(y1);
    const float y3 = third.Step(y2);
    FBuffers[1][k] = y1;
    FBuffers[2][k] = y2;
    FBuffers[3][k] = y3;
  }
  st[0] = first, st[1] = second, st[2] = third;
  for (int s = 0; s < 3; ++s) {
    FStageInputs[s][0] = st[s].x1, FStageInputs[s][1] = st[s].x2;
    FStageOutputs[s][0] = st[s].y1, FStageOutputs[s][1] = st[s].y2;
  }
}

// Chebyshev type I, 0.5 % ripple, six poles, one bilinear-transformed stage
// per pole pair; the stages are deliberately not normalised as a whole.
void FilterBank::DesignBand(double fc, int mode) {
  constexpr double pi = std::numbers::pi;
  const bool highPass = mode == 0;
  const double es = std::sqrt(0.010075503143859743);
  const double vx = std::log(1.0 / es + std::sqrt(1.0 / (es * es) + 1.0)) / 6.0;
  const double kx = std::cosh(std::log(1.0 / es + std::sqrt(1.0 / (es * es) - 1.0)) / 6.0);
  const double t = 2.0 * std::tan(0.5);
  const double w = 2.0 * pi * fc;
  const double k = highPass ? -std::cos(w / 2.0 + 0.5) / std::cos(w / 2.0 - 0.5)
                            : std::sin(0.5 - w / 2.0) / std::sin(0.5 + w / 2.0);
  for (int p = 1; p <= 3; ++p) {
    const double angle = pi / 12.0 + (p - 1) * pi / 6.0;
    const double rp = -std::cos(angle) * std::sinh(vx) / kx;
    const double ip = std::sin(angle) * std::cosh(vx) / kx;
    const double m = rp * rp + ip * ip;
    const double d0 = 4.0 - 4.0 * rp * t + m * t * t;
    const double x0 = t * t / d0, x2 = x0, x1 = 2.0 * t * t / d0;
    const double y1 = (8.0 - 2.0 * m * t * t) / d0;
    const double y2 = (-4.0 - 4.0 * rp * t - m * t * t) / d0;
    const double d = 1.0 + y1 * k - y2 * k * k;
    const double a0 = (x0 - x1 * k + x2 * k * k) / d;
    double a1 = (-2.0 * x0 * k + x1 + x1 * k * k - 2.0 * x2 * k) / d;
    const double a2 = (x0 * k * k - x1 * k + x2) / d;
    double b1 = (2.0 * k + y1 + y1 * k * k - 2.0 * y2 * k) / d;
    const double b2 = (-k * k - y1 * k + y2) / d;
    if (highPass) a1 = -a1, b1 = -b1;
    float* stage = FStage[p - 1];
    stage[0] = static_cast<float>(a2);
    stage[1] = static_cast<float>(a1);
    stage[2] = static_cast<float>(a0);
    stage[3] = static_cast<float>(b1);
    stage[4] = static_cast<float>(b2);
  }
}
