#include "effects/BandSplitter.h"

namespace {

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

const SplitterBand kBands[3] = {
    {1.61606803597387e-6, 2, {{kLow, -1.902381209719362, 0.90813023596589}, {kLow, -1.871143706630871, 0.8756413532699335}}},
    {0.06624911184645224,
     4,
     {{kHigh, -0.009262113814037748, 0.2432914511959453},
      {kHigh, -1.961681660190477, 0.9626416678272747},
      {kLow, -0.1456873794746027, 0.02829410901906353},
      {kLow, -1.932673631143553, 0.9339131720449145}}},
    {0.293256802062472, 2, {{kHigh, -1.014854146667207, 0.4007327809326599}, {kHigh, -0.776218060344873, 0.1662120709779701}}},
};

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

int ValidBand(int band) { return band >= 0 && band <= 2 ? band : 0; }

// One value through a band's chain; state holds w1, w2 per section.
double RunChain(const SplitterBand& band, double* state, double x) {
  double v = band.gain * x;
  for (int s = 0; s < band.count; ++s) {
    const SplitterSection& sec = band.sections[s];
    double& w1 = state[2 * s];
    double& w2 = state[2 * s + 1];
    const double w = v - sec.a1 * w1 - sec.a2 * w2;
    v = w + sec.c * w1 + w2;
    w2 = w1;
    w1 = w;
  }
  return v;
}

// Keeps the recursive states away from denormal values.
void Nudge(double* state, int n) {
  for (int i = 0; i < n; ++i) state[i] += 1e-30;
}

}  // namespace

BandSplitter::BandSplitter(int band) : FBand(ValidBand(band)) {}

void BandSplitter::Process(const float* in, float* out, int floats) {
  const SplitterBand& band = kBands[FBand];
  for (int i = 0; i + 1 < floats; i += 2) {
    out[i] = static_cast<float>(RunChain(band, FLeft, in[i]));
    out[i + 1] = static_cast<float>(RunChain(band, FRight, in[i + 1]));
    Nudge(FLeft, 8);
    Nudge(FRight, 8);
  }
}

SteepBandSplitter::SteepBandSplitter(int band) : FBand(ValidBand(band)) {}

void SteepBandSplitter::Process(const float* in, float* out, int floats) {
  const SplitterBand& band = kSteepBands[FBand];
  for (int i = 0; i + 1 < floats; i += 2) {
    for (int c = 0; c < 2; ++c) {
      const float first = static_cast<float>(RunChain(band, FState[2 * c], in[i + c]));
      out[i + c] = static_cast<float>(RunChain(band, FState[2 * c + 1], first));
    }
    Nudge(&FState[0][0], 4 * 8);
  }
}
