#pragma once
// A generated song for the started program's tests: a decaying low thump on
// every beat over a steady tone, so tempo analysis finds the beat and the
// tone tells songs apart (and shows pitch in a capture). 16-bit stereo WAV
// at 44,100 Hz.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/WavFile.h"

namespace hmtest {

inline bool WriteBeatTrack(const std::string& path, double bpm, double toneHz, int seconds,
                           double thumpLevel = 0.7, double toneLevel = 0.1) {
  constexpr int kRate = 44100;
  const int frames = seconds * kRate;
  const double beat = 60.0 / bpm;
  std::vector<int16_t> samples(2 * static_cast<std::size_t>(frames));
  for (int f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / kRate;
    const double since = std::fmod(t, beat);
    const double thump = std::exp(-since * 30.0) * std::sin(2 * M_PI * 60.0 * since);
    const double value = thumpLevel * thump + toneLevel * std::sin(2 * M_PI * toneHz * t);
    samples[2 * f] = samples[2 * f + 1] = static_cast<int16_t>(std::lrint(value * 30000.0));
  }
  return WriteWav16(path, samples, 2, kRate);
}

}  // namespace hmtest
