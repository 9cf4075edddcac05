#pragma once
// Generated tonal material for the key-detection tests.
#include <string>
#include <vector>

namespace keytest {

// Mono 44,100 Hz: the progression I-IV-V-I (minor: i-iv-V-i) of the key
// with tonic `pitchClass` (0 = A), 2.5 s per chord, each chord a sustained
// triad with its root an octave down, every note with four harmonics.
std::vector<float> Progression(int pitchClass, bool major, double seconds);

// Mono 44,100 Hz pop-style track: the chords I-vi-IV-V (minor: i-VI-iv-V in
// harmonic minor, so V is major), each a triad with its root an octave down
// and every note with four harmonics, `chordSeconds` per chord; over it a
// drum pattern at `bpm` (kick on every beat, snare on 2 and 4, hi-hat on the
// eighths). Deterministic.
struct TChordTrack {
  int FTonic = 0;  // pitch class, 0 = A
  bool FMajor = false;
  double FSeconds = 32.0;
  double FChordSeconds = 2.0;
  double FBpm = 120.0;
  bool FDrums = true;
};
std::vector<float> ChordTrack(const TChordTrack& track);

// Writes a canonical 16-bit PCM WAV header and samples; false on failure.
bool WriteWav(const std::string& path, const std::vector<short>& interleaved, int channels,
              int rate);

}  // namespace keytest
