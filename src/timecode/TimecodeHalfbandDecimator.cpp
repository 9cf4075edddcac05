/*
 * Lowers the sample rate by two for each stage in use, passing each sample pair through two
 * recursive all-pass chains and averaging the results. FPhase counts the input samples, and its
 * bit k decides whether stage k stores its input for later or filters it together with the stored
 * one. A sample that some stage stores goes no further, so output appears only when every stage
 * has filtered. Phase, stored samples and chain states carry over between calls, so blocks may
 * have any length.
 */
#include "timecode/TimecodeHalfbandDecimator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr double kChainA[TimecodeHalfbandDecimator::kCoefficients] = {0.216940906255, 0.918076321803};
constexpr double kChainB[TimecodeHalfbandDecimator::kCoefficients] = {0.620488245554, 0.992832812075};

// One all-pass chain on x; the 1e-16 keeps the recursion out of denormals.
inline double RunChain(const double* c, double* s, double x) {
  // The sections are nested: y needs only s[0] from the previous call, and the inner section's
  // result w goes into s[0] for the next one. With state 0 and x = 1, y is c[0] and v is 1 - c[0]
  // * c[0].
  const double y = c[0] * x + s[0];
  double v = x - c[0] * y;
  for (int j = 1; j < TimecodeHalfbandDecimator::kCoefficients; ++j) {
    const double w = c[j] * v + s[j];
    s[j - 1] = w;
    v = v - c[j] * w + 1e-16;
  }
  s[TimecodeHalfbandDecimator::kCoefficients - 1] = v;
  return y;
}

// An exponent field of zero means zero or a denormal, and both become +0; infinities and NaN pass
// unchanged.
inline float FlushDenormal(double v) {
  const float f = static_cast<float>(v);
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return (bits & 0x7F800000u) == 0 ? 0.0f : f;
}

}  // namespace

TimecodeHalfbandDecimator::TimecodeHalfbandDecimator(int maximumStages)
    : FMaximumStages(std::max(maximumStages, 0)),
      FStages(FMaximumStages),
      FMask((1 << FMaximumStages) - 1),
      FState(static_cast<size_t>(FMaximumStages)) {
  Reset();
}

void TimecodeHalfbandDecimator::Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                        int n, int* produced) {
  if (FStages == 0) {
    if (outLeft != inLeft) std::copy(inLeft, inLeft + n, outLeft);
    if (outRight != inRight) std::copy(inRight, inRight + n, outRight);
    *produced = n;
    return;
  }
  int out = 0;
  for (int i = 0; i < n; ++i) {
    double v[2] = {inLeft[i], inRight[i]};
    bool reachesOutput = true;
    for (int k = 0; k < FStages; ++k) {
      StageState& st = FState[static_cast<size_t>(k)];
      // With two stages, phases 0 and 2 stop at stage 0 and phase 1 stops at stage 1; at phase 3
      // both filter, giving one output for four inputs.
      if ((FPhase & (1 << k)) == 0) {
        st.held[0] = v[0];
        st.held[1] = v[1];
        reachesOutput = false;
        break;
      }
      // The average replaces v and is the next stage's input, at half this stage's rate.
      for (int c = 0; c < 2; ++c)
        v[c] = (RunChain(kChainA, st.a[c].state, v[c]) + RunChain(kChainB, st.b[c].state, st.held[c])) * 0.5;
    }
    if (reachesOutput) {
      outLeft[out] = FlushDenormal(v[0]);
      outRight[out] = FlushDenormal(v[1]);
      ++out;
    }
    // Kept between calls: with one stage, three samples from phase 0 give one output and leave the
    // third held, and the next call's first sample completes that pair.
    FPhase = (FPhase + 1) & FMask;
  }
  *produced = out;
}

void TimecodeHalfbandDecimator::SetStateA(int stage, const double* left, const double* right) {
  // Checked against the maximum, not the stages in use, so an idle stage's state can be set as
  // well.
  if (!Valid(stage)) return;
  std::copy(left, left + kCoefficients, FState[static_cast<size_t>(stage)].a[0].state);
  std::copy(right, right + kCoefficients, FState[static_cast<size_t>(stage)].a[1].state);
}

void TimecodeHalfbandDecimator::SetStateB(int stage, const double* left, const double* right) {
  if (!Valid(stage)) return;
  std::copy(left, left + kCoefficients, FState[static_cast<size_t>(stage)].b[0].state);
  std::copy(right, right + kCoefficients, FState[static_cast<size_t>(stage)].b[1].state);
}

void TimecodeHalfbandDecimator::GetStateA(int stage, double* left, double* right) const {
  // For an invalid stage the caller's arrays stay as they were.
  if (!Valid(stage)) return;
  const StageState& st = FState[static_cast<size_t>(stage)];
  std::copy(st.a[0].state, st.a[0].state + kCoefficients, left);
  std::copy(st.a[1].state, st.a[1].state + kCoefficients, right);
}

void TimecodeHalfbandDecimator::GetStateB(int stage, double* left, double* right) const {
  if (!Valid(stage)) return;
  const StageState& st = FState[static_cast<size_t>(stage)];
  std::copy(st.b[0].state, st.b[0].state + kCoefficients, left);
  std::copy(st.b[1].state, st.b[1].state + kCoefficients, right);
}

void TimecodeHalfbandDecimator::SetHeld(int stage, double left, double right) {
  if (!Valid(stage)) return;
  FState[static_cast<size_t>(stage)].held[0] = left;
  FState[static_cast<size_t>(stage)].held[1] = right;
}

void TimecodeHalfbandDecimator::GetHeld(int stage, double* left, double* right) const {
  if (!Valid(stage)) return;
  *left = FState[static_cast<size_t>(stage)].held[0];
  *right = FState[static_cast<size_t>(stage)].held[1];
}

// Each array needs StateSize() values. One stage gives six: two of chain A, two of chain B, the
// held sample and the phase, which is the same in both arrays.
void TimecodeHalfbandDecimator::GetState(double* left, double* right) const {
  double* out[2] = {left, right};
  for (int c = 0; c < 2; ++c) {
    double* at = out[c];
    for (int k = 0; k < FStages; ++k) {
      const StageState& st = FState[static_cast<size_t>(k)];
      at = std::copy(st.a[c].state, st.a[c].state + kCoefficients, at);
      at = std::copy(st.b[c].state, st.b[c].state + kCoefficients, at);
      *at++ = st.held[c];
    }
    *at = FPhase;
  }
}

// Needs the same number of stages in use as when GetState filled the arrays, since that number
// decides where the phase lies.
void TimecodeHalfbandDecimator::SetState(const double* left, const double* right) {
  const double* in[2] = {left, right};
  for (int c = 0; c < 2; ++c) {
    const double* at = in[c];
    for (int k = 0; k < FStages; ++k) {
      StageState& st = FState[static_cast<size_t>(k)];
      std::copy(at, at + kCoefficients, st.a[c].state);
      std::copy(at + kCoefficients, at + 2 * kCoefficients, st.b[c].state);
      st.held[c] = at[2 * kCoefficients];
      at += 2 * kCoefficients + 1;
    }
    // Runs once per channel, so the right array's phase is the one that remains.
    SetPhase(static_cast<int>(*at));
  }
}

void TimecodeHalfbandDecimator::Reset() {
  // Clears idle stages too, but keeps the number of stages in use.
  std::fill(FState.begin(), FState.end(), StageState{});
  FPhase = 0;
}

void TimecodeHalfbandDecimator::SetStages(int stages) {
  if (stages < 0 || stages > FMaximumStages) return;
  FStages = stages;
  FMask = (1 << stages) - 1;
  // Drops the bits of removed stages: phase 5 of three stages becomes 1 with two. Chain states and
  // held samples are kept, so a stage taken back into use continues from its old ones until Reset.
  FPhase &= FMask;
}
