/*
 * Splits the sound into three bands, scales each by a gliding gain and sums them back into the
 * frames. SetParameter stores the level and posts that band's bit; ApplyRequests later turns it
 * into a glide target and step, which ProcessAudio follows value by value. Blocks that AtRest
 * finds silent skip the filters and are left as they came.
 */
#include "effects/EffectEqualizerIIR.h"

#include <cmath>

#include "effects/LevelHelpers.h"

CEffectEqualizerIIR::CEffectEqualizerIIR(wxWindow* parentWindow, CEffectTempoSource* source)
    : CEffect(parentWindow, source),
      FBandBuffers(std::make_unique<float[]>(static_cast<size_t>(kBands) * 2 * kEffectMaxFrames)) {
  // The first fade-in is not started by a request, so its step is worked out here: 2^(1/220),
  // about 1.00316 per value.
  for (Glide& g : FGlides) g.step = std::pow(g.target / g.current, 1.0 / kGlideValues);
}

int CEffectEqualizerIIR::UsesDryWet() { return 0; }

void CEffectEqualizerIIR::SetParameter(int index, int value) {
  if (index < 1 || index > kBands) return;
  const float dB = value < kKillBelowDb ? kKillDb : static_cast<float>(value);
  FBandDb[index - 1].store(dB);
  PostRequest(kRequestFirstOwn << (index - 1));
}

void CEffectEqualizerIIR::ApplyRequests(unsigned bits) {
  for (int b = 0; b < kBands; ++b) {
    if (!(bits & (kRequestFirstOwn << b))) continue;
    Glide& g = FGlides[b];
    g.target = static_cast<double>(DbToLinear(FBandDb[b].load())) + 1.0;
    // Starting from current, not from the old target, lets a change in mid-glide carry on without
    // a jump, again over 220 values.
    g.step = std::pow(g.target / g.current, 1.0 / kGlideValues);
  }
}

bool CEffectEqualizerIIR::AtRest(const float* frames, int values) const {
  // The input first: with sound it ends at the first value.
  for (int i = 0; i < values; ++i)
    if (std::fabs(frames[i]) > kSilentInput) return false;
  for (const Glide& g : FGlides)
    if (g.current != g.target) return false;
  for (const BandSplitter& splitter : FSplitters)
    if (!splitter.IsQuiet(kRestState)) return false;
  return true;
}

void CEffectEqualizerIIR::ProcessAudio(float* frames, int count, float /*tempo*/) {
  const int values = 2 * count;
  if (AtRest(frames, values)) return;
  float* bands[kBands];
  for (int b = 0; b < kBands; ++b) {
    bands[b] = FBandBuffers.get() + static_cast<size_t>(b) * 2 * kEffectMaxFrames;
    FSplitters[b].Process(frames, bands[b], values);
  }
  // The glides advance once per value, left and right alike.
  for (int i = 0; i < values; ++i) {
    float out = 0.0f;
    for (int b = 0; b < kBands; ++b) {
      Glide& g = FGlides[b];
      if (g.current != g.target) {
        g.current *= g.step;
        // Repeated multiplication need not land on the target exactly; the snap ends the glide,
        // and AtRest relies on the two being equal.
        if ((g.step > 1.0 && g.current > g.target) || (g.step <= 1.0 && g.current < g.target)) g.current = g.target;
        g.gain = static_cast<float>(g.current - 1.0);
      }
      out += g.gain * bands[b][i];
    }
    frames[i] = out;
  }
}
