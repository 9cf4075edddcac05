#pragma once
// Generated tonal material for the key-detection tests.
#include <string>
#include <vector>

namespace keytest {

// Mono 44,100 Hz: the progression I-IV-V-I (minor: i-iv-V-i) of the key
// with tonic `pitchClass` (0 = A), 2.5 s per chord, each chord a sustained
// triad with its root an octave down, every note with four harmonics.
std::vector<float> Progression(int pitchClass, bool major, double seconds);

// Writes a canonical 16-bit PCM WAV header and samples; false on failure.
bool WriteWav(const std::string& path, const std::vector<short>& interleaved, int channels,
              int rate);

}  // namespace keytest
