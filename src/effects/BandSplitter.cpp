/*
 * Extracts one of three frequency bands from interleaved stereo by running each channel through a
 * chain of recursive filter sections. BandSplitter computes its sections from two crossover
 * frequencies on construction; SteepBandSplitter picks a row of a constant table and runs it twice
 * per channel. Both keep their filter memory between Process calls, so one object must get the
 * blocks of one stream in order.
 */
#include "effects/BandSplitter.h"

#include <cmath>
#include <numbers>

namespace {

// The numerator is 1 + c z^-1 + z^-2, a perfect square: c = 2 puts a double zero at half the
// sample rate, c = -2 puts it at 0 Hz.
struct SplitterSection {
  double c;  // 2 low-pass, -2 high-pass
  double a1, a2;
};

struct SplitterBand {
  double gain;
  int count;
  SplitterSection sections[4];
};

constexpr double kLow = 2.0, kHigh = -2.0;

// Indexed by band: low, mid, high. The gain levels the whole chain: for the low row at 0 Hz the
// sections give 4 / 0.0023035 and 4 / 0.0022457, and their product times the gain is about 1.
const SplitterBand kSteepBands[3] = {
    {3.233031448195324e-7, 2, {{kLow, -1.961309566072742, 0.9636130297758874}, {kLow, -1.912111932970278, 0.9143576164208347}}},
    {0.04396354892365051,
     4,
     {{kHigh, -0.4345374778200383, 0.4862018800611585},
      {kHigh, -1.962955888960367, 0.9653011484045934},
      {kLow, -0.3616587241550952, 0.0751431381064355},
      {kLow, -1.907994593923481, 0.910508246457191}}},
    {0.1600404314440476, 2, {{kHigh, -0.4163210193926021, 0.4632008949363347}, {kHigh, -0.3017749919069116, 0.06061769081901036}}},
};

constexpr double kLowCrossoverHz = 340.0;
constexpr double kHighCrossoverHz = 8000.0;
constexpr double kRate = 44100.0;

// tan(pi f / rate): the bilinear transform's frequency at f.
double Prewarp(double hz) { return std::tan(std::numbers::pi * hz / kRate); }

// The first-order part of a third-order Butterworth pair at the prewarped k.
BandSplitter::Section FirstOrder(double k, bool highPass) {
  const double n = 1.0 / (1.0 + k);
  return highPass ? BandSplitter::Section{n, -n, 0.0, (k - 1.0) * n, 0.0}
                  : BandSplitter::Section{k * n, k * n, 0.0, (k - 1.0) * n, 0.0};
}

enum SecondOrderKind { kLowPass, kHighPass, kAllPass };

// The second-order part (Q = 1): 1 / (s^2 + s + 1), s^2 / (...) and the
// all-pass (s^2 - s + 1) / (...) that the pair's two parts add up to.
BandSplitter::Section SecondOrder(double k, SecondOrderKind kind) {
  const double a0 = 1.0 + k + k * k;
  const double a1 = 2.0 * (k * k - 1.0) / a0;
  const double a2 = (1.0 - k + k * k) / a0;
  switch (kind) {
    case kLowPass:
      return {k * k / a0, 2.0 * k * k / a0, k * k / a0, a1, a2};
    case kHighPass:
      return {1.0 / a0, -2.0 / a0, 1.0 / a0, a1, a2};
    default:
      // The numerator is the denominator with its coefficients reversed, which gives gain 1 at
      // every frequency and changes the phase alone.
      return {a2, a1, 1.0, a1, a2};
  }
}

int ValidBand(int band) { return band >= 0 && band <= 2 ? band : 0; }

// One value through a band's chain; state holds w1, w2 per section.
double RunChain(const SplitterBand& band, double* state, double x) {
  double v = band.gain * x;
  for (int s = 0; s < band.count; ++s) {
    const SplitterSection& sec = band.sections[s];
    double& w1 = state[2 * s];
    double& w2 = state[2 * s + 1];
    const double w = v - sec.a1 * w1 - sec.a2 * w2;
    // Needs the old w1 and w2, so the history is shifted only after this sum.
    v = w + sec.c * w1 + w2;
    w2 = w1;
    w1 = w;
  }
  return v;
}

// Keeps the recursive states away from denormal values.
void Nudge(double* state, int n) {
  // 1e-30 is far above the smallest normal double, about 2.2e-308, yet too small to alter a state
  // of, say, 1e-10.
  for (int i = 0; i < n; ++i) state[i] += 1e-30;
}

}  // namespace

BandSplitter::BandSplitter(int band) {
  const double low = Prewarp(kLowCrossoverHz), high = Prewarp(kHighCrossoverHz);
  switch (ValidBand(band)) {
    case 0:
      FSections[FCount++] = FirstOrder(low, false);
      FSections[FCount++] = SecondOrder(low, kLowPass);
      // The 8 kHz pair adds up to (1 + s^3) / ((1 + s)(s^2 + s + 1)). Since 1 + s^3 contains the
      // factor 1 + s, the first-order part cancels and this one section matches the phase of mid
      // plus high.
      FSections[FCount++] = SecondOrder(high, kAllPass);
      break;
    case 1:
      FSections[FCount++] = FirstOrder(low, true);
      FSections[FCount++] = SecondOrder(low, kHighPass);
      FSections[FCount++] = FirstOrder(high, false);
      FSections[FCount++] = SecondOrder(high, kLowPass);
      break;
    default:
      FSections[FCount++] = FirstOrder(low, true);
      FSections[FCount++] = SecondOrder(low, kHighPass);
      FSections[FCount++] = FirstOrder(high, true);
      FSections[FCount++] = SecondOrder(high, kHighPass);
      break;
  }
}

double BandSplitter::Run(double* state, double x) const {
  for (int s = 0; s < FCount; ++s) {
    const Section& c = FSections[s];
    double& s1 = state[2 * s];
    double& s2 = state[2 * s + 1];
    const double y = c.b0 * x + s1;
    // s1 takes the old s2, so it must be updated before s2 is overwritten.
    s1 = c.b1 * x - c.a1 * y + s2;
    s2 = c.b2 * x - c.a2 * y;
    x = y;
  }
  return x;
}

void BandSplitter::Process(const float* in, float* out, int floats) {
  // Whole frames only: with floats = 5 the fifth value of out is not written. Each input is read
  // before its output is stored, so in and out may be the same buffer.
  for (int i = 0; i + 1 < floats; i += 2) {
    out[i] = static_cast<float>(Run(FLeft, in[i]));
    out[i + 1] = static_cast<float>(Run(FRight, in[i + 1]));
    Nudge(FLeft, 2 * FCount);
    Nudge(FRight, 2 * FCount);
  }
}

bool BandSplitter::IsQuiet(double limit) const {
  for (int i = 0; i < 2 * FCount; ++i)
    if (std::fabs(FLeft[i]) > limit || std::fabs(FRight[i]) > limit) return false;
  return true;
}

SteepBandSplitter::SteepBandSplitter(int band) : FBand(ValidBand(band)) {}

void SteepBandSplitter::Process(const float* in, float* out, int floats) {
  const SplitterBand& band = kSteepBands[FBand];
  for (int i = 0; i + 1 < floats; i += 2) {
    for (int c = 0; c < 2; ++c) {
      // The first pass is rounded to float before the second, which has its own state.
      const float first = static_cast<float>(RunChain(band, FState[2 * c], in[i + c]));
      out[i + c] = static_cast<float>(RunChain(band, FState[2 * c + 1], first));
    }
    Nudge(&FState[0][0], 4 * 8);
  }
}
