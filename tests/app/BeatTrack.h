#pragma once
// A generated song for the started program's tests: a decaying low thump on
// every beat over a steady tone, so tempo analysis finds the beat and the
// tone tells songs apart (and shows pitch in a capture). 16-bit stereo WAV
// at 44,100 Hz, written directly.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, file); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, file); };
  std::fwrite("RIFF", 1, 4, file);
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, file);
  u32(16);
  u16(1);
  u16(2);
  u32(kRate);
  u32(kRate * 4);
  u16(4);
  u16(16);
  std::fwrite("data", 1, 4, file);
  u32(dataBytes);
  const bool written = std::fwrite(samples.data(), 1, dataBytes, file) == dataBytes;
  return std::fclose(file) == 0 && written;
}

}  // namespace hmtest
