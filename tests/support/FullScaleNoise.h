#pragma once
// Reproducible noise in -1..1 for effect tests.
#include <cstddef>
#include <cstdint>
#include <vector>

// count samples, one channel.
inline std::vector<float> FullScaleNoiseSamples(size_t count, uint32_t seed) {
  std::vector<float> v(count);
  for (float& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<float>(seed >> 8) / (1 << 23) - 1.0f;
  }
  return v;
}

// Interleaved stereo.
inline std::vector<float> FullScaleNoise(int frames, uint32_t seed) {
  return FullScaleNoiseSamples(2 * static_cast<size_t>(frames), seed);
}
