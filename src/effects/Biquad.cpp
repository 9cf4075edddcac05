/*
 * Designs a second-order filter from frequency, gain and Q, and runs it in place on one channel.
 * SetParams replaces the coefficients, while Process carries the last two inputs and outputs from
 * call to call, so each channel needs its own object. ResponseDb works from the coefficients alone
 * and leaves that history untouched. Nothing here locks, so designing and processing must not
 * overlap.
 */
#include "effects/Biquad.h"

#include "effects/CpuFeatures.h"

#include <cmath>
#include <numbers>

Biquad::Biquad() : FType(kBiquadBandPassPeak), FFrequency(1700.0f), FGain(6.0f), FQ(1.0f) {
  SetParams(FFrequency, FGain, FQ, FType);
}

void Biquad::SetParams(float frequency, float gainDb, float Q, int type) {
  const float twoPiF = static_cast<float>(2.0 * std::numbers::pi * frequency);
  const float w0 = twoPiF / 44100.0f;
  const float sn = std::sin(w0), cs = std::cos(w0);
  // Q must not be 0, as it divides here.
  const float alpha = sn / (2.0f * Q);
  // A is the square root of the linear gain, hence 40 and not 20: 6 dB gives about 1.41, and the
  // peaking type reaches A * A, about 2, at its centre.
  const float A = std::pow(10.0f, gainDb / 40.0f);
  const float shelf = 2.0f * std::sqrt(A) * alpha;
  float b0, b1, b2, a0 = 1.0f + alpha, a1 = -2.0f * cs, a2 = 1.0f - alpha;
  switch (type) {
    case kBiquadLowPass:
      b0 = (1.0f - cs) / 2.0f, b1 = 1.0f - cs, b2 = (1.0f - cs) / 2.0f;
      break;
    case kBiquadHighPass:
      b0 = (1.0f + cs) / 2.0f, b1 = -(1.0f + cs), b2 = (1.0f + cs) / 2.0f;
      break;
    case kBiquadBandPassSkirt:
      b0 = sn / 2.0f, b1 = 0.0f, b2 = -sn / 2.0f;
      break;
    case kBiquadBandPassPeak:
      b0 = alpha, b1 = 0.0f, b2 = -alpha;
      break;
    case kBiquadNotch:
      b0 = 1.0f, b1 = -2.0f * cs, b2 = 1.0f;
      break;
    case kBiquadAllPass:
      b0 = 1.0f - alpha, b1 = -2.0f * cs, b2 = 1.0f + alpha;
      break;
    case kBiquadPeaking:
      b0 = 1.0f + alpha * A, b1 = -2.0f * cs, b2 = 1.0f - alpha * A;
      a0 = 1.0f + alpha / A, a2 = 1.0f - alpha / A;
      break;
    case kBiquadLowShelf:
      b0 = A * ((A + 1.0f) - (A - 1.0f) * cs + shelf);
      b1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * cs);
      b2 = A * ((A + 1.0f) - (A - 1.0f) * cs - shelf);
      a0 = (A + 1.0f) + (A - 1.0f) * cs + shelf;
      a1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * cs);
      a2 = (A + 1.0f) + (A - 1.0f) * cs - shelf;
      break;
    case kBiquadHighShelf:
      b0 = A * ((A + 1.0f) + (A - 1.0f) * cs + shelf);
      b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cs);
      b2 = A * ((A + 1.0f) + (A - 1.0f) * cs - shelf);
      a0 = (A + 1.0f) - (A - 1.0f) * cs + shelf;
      a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cs);
      a2 = (A + 1.0f) - (A - 1.0f) * cs - shelf;
      break;
    default:
      // Leaves before the store below, because b0, b1 and b2 have no values here.
      return;
  }
  FA0 = a0, FA1 = a1, FA2 = a2, FB0 = b0, FB1 = b1, FB2 = b2;
}

void Biquad::Reset() { FX1 = FX2 = FY1 = FY2 = 0.0f; }

void Biquad::Process(float* buffer, int frames, int channel, int stride) {
  float x1 = FX1, x2 = FX2, y1 = FY1, y2 = FY2;
  // Read once, so a whole call uses the same arithmetic; the two ways can differ in the last bits.
  const bool reciprocal = g_cpuHasSSE.load(std::memory_order_relaxed) != 0;
  const float inverseA0 = 1.0f / FA0;
  float* p = buffer + channel;
  for (int k = 0; k < frames; ++k, p += stride) {
    const float x = *p;
    const float sum = FB0 * x + FB1 * x1 + FB2 * x2 - FA1 * y1 - FA2 * y2;
    const float y = reciprocal ? sum * inverseA0 : sum / FA0;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    *p = y;
  }
  FX1 = x1, FX2 = x2, FY1 = y1, FY2 = y2;
}

float Biquad::ResponseDb(float frequency) const {
  // With phi = sin^2(w / 2), power gives the squared magnitude of c0 + c1 z^-1 + c2 z^-2. At 0 Hz
  // phi is 0 and (c0 + c1 + c2)^2 remains; at 22,050 Hz phi is 1 and it becomes (c0 - c1 + c2)^2.
  const double s = std::sin(std::numbers::pi * frequency / 44100.0);
  const double phi = s * s;
  auto power = [phi](double c0, double c1, double c2) {
    return (c0 + c1 + c2) * (c0 + c1 + c2) - 4.0 * (c0 * c1 + 4.0 * c0 * c2 + c1 * c2) * phi +
           16.0 * c0 * c2 * phi * phi;
  };
  // Where the numerator vanishes, as for the high-pass at 0 Hz, the result is minus infinity.
  return static_cast<float>(10.0 * std::log10(power(FB0, FB1, FB2)) - 10.0 * std::log10(power(FA0, FA1, FA2)));
}
