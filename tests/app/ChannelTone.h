#pragma once
// Measures what a mixer channel lets through: a steady tone put in place of
// the channel's own source and rendered by the test itself (the caller makes
// sure no device thread renders the channel meanwhile).
#include <cmath>
#include <vector>

#include "audio/deck/AudioSignalSource.h"
#include "audio/mixer/CQVMixerChannel.h"

namespace hmtest {

class ToneSource : public CAudioSignalSource {
 public:
  explicit ToneSource(double hz, float amplitude = 0.5f) : FHz(hz), FAmplitude(amplitude) {}
  void Render(float* out, int frames) override {
    for (int f = 0; f < frames; ++f, ++FAt)
      out[2 * f] = out[2 * f + 1] = FAmplitude * static_cast<float>(std::sin(2 * M_PI * FHz * FAt / kSourceRate));
  }
  void RenderInt16(short*, int) override {}
  float GetBPM() override { return 0.0f; }
  int GetPosition() override { return 0; }
  int GetLength() override { return -1; }
  void PrepareRender(int) override {}

 private:
  double FHz;
  float FAmplitude;
  long FAt = 0;
};

// Level in dB of what the channel makes of a 0.5 tone, relative to the tone,
// measured past the filters' start; the channel's own source is put back.
inline double ToneGainDb(CQVMixerChannel* channel, double hz) {
  CAudioSignalSource* own = channel->GetSource();
  ToneSource tone(hz);
  channel->SetSource(&tone);
  std::vector<float> out(2 * 4410);
  double sum = 0.0;
  for (int piece = 0; piece < 10; ++piece) {
    channel->Render(out.data(), 4410);
    if (piece < 5) continue;
    for (int f = 0; f < 4410; ++f) sum += static_cast<double>(out[2 * f]) * out[2 * f];
  }
  channel->SetSource(own);
  channel->Render(out.data(), 64);  // the channel's own source back in place
  return 10.0 * std::log10(sum / (5 * 4410) / 0.125 + 1e-30);
}

}  // namespace hmtest
