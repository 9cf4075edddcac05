/*
 * Synthesises test audio sample by sample and stores 16-bit samples as WAV. Both generators cut
 * the length into equal chords, build each from three notes plus the root an octave lower, and
 * give every note four harmonics at strength 1/h. The chord track then mixes its drums into the
 * same buffer. The noise starts from a fixed seed, so equal arguments give equal samples.
 */
#include "KeySignals.h"

#include <wx/string.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "audio/codecs/CodecChain.h"
#include "audio/codecs/DecoderWAV.h"

namespace keytest {

std::vector<float> Progression(int pitchClass, bool major, double seconds) {
  constexpr int kRate = 44100;
  constexpr double kChordSeconds = 2.5;
  const int third = major ? 4 : 3;
  // Semitones above the tonic; the V chord keeps its major third in both modes. For A minor the
  // rows are A C E, D F A, E G# B and A C E.
  const int chords[4][3] = {{0, third, 7}, {5, major ? 9 : 8, 12}, {7, 11, 14}, {0, third, 7}};
  const int total = static_cast<int>(seconds * kRate);
  const int chordLength = static_cast<int>(kChordSeconds * kRate);
  std::vector<float> out(total);
  for (int start = 0, chord = 0; start < total; start += chordLength, ++chord) {
    const int* triad = chords[chord % 4];
    double frequencies[4];
    for (int i = 0; i < 3; ++i) frequencies[i] = 220.0 * std::pow(2.0, (pitchClass + triad[i]) / 12.0);
    frequencies[3] = frequencies[0] / 2.0;
    // The last chord is cut at the end of the track, so its fade-out ends there too.
    const int end = std::min(total, start + chordLength);
    for (int k = start; k < end; ++k) {
      const double t = static_cast<double>(k - start) / kRate;
      // 10 ms fades keep chord changes free of clicks.
      const double edge = std::min(k - start, end - k) / (0.01 * kRate);
      double sum = 0.0;
      // The partials start at different phases. At most they add up to 4 * (1 + 1/2 + 1/3 + 1/4),
      // about 8.33, so the factor 0.1 keeps a sample below 0.84.
      for (int i = 0; i < 4; ++i)
        for (int h = 1; h <= 4; ++h) sum += std::sin(2.0 * M_PI * frequencies[i] * h * t + i + h) / h;
      out[k] = static_cast<float>(0.1 * std::min(1.0, edge) * sum);
    }
  }
  return out;
}

std::vector<float> ChordTrack(const TChordTrack& track) {
  constexpr int kRate = 44100;
  // Semitones above the tonic of each chord's notes.
  static constexpr int kMajor[4][3] = {{0, 4, 7}, {9, 12, 16}, {5, 9, 12}, {7, 11, 14}};
  static constexpr int kMinor[4][3] = {{0, 3, 7}, {8, 12, 15}, {5, 8, 12}, {7, 11, 14}};
  const int total = static_cast<int>(track.FSeconds * kRate);
  const int chordLength = static_cast<int>(track.FChordSeconds * kRate);
  std::vector<float> out(total, 0.0f);
  for (int start = 0, chord = 0; start < total; start += chordLength, ++chord) {
    const int* triad = (track.FMajor ? kMajor : kMinor)[chord % 4];
    double step[4];
    for (int i = 0; i < 3; ++i)
      step[i] = 2.0 * M_PI * 220.0 * std::pow(2.0, (track.FTonic + triad[i]) / 12.0) / kRate;
    step[3] = step[0] / 2.0;
    const int end = std::min(total, start + chordLength);
    for (int k = start; k < end; ++k) {
      const double edge = std::min(1.0, std::min(k - start, end - k) / (0.01 * kRate));
      double sum = 0.0;
      for (int i = 0; i < 4; ++i) {
        // Harmonics 1..4 from one sine and cosine.
        const double s1 = std::sin(step[i] * (k - start) + i), c1 = std::cos(step[i] * (k - start) + i);
        const double s2 = 2.0 * s1 * c1, c2 = 1.0 - 2.0 * s1 * s1;
        // With x the angle of s1, s1 * (3 - 4 * s1 * s1) is sin 3x and 2 * s2 * c2 is sin 4x,
        // which saves six further calls of sin per sample and chord.
        sum += s1 + s2 / 2.0 + s1 * (3.0 - 4.0 * s1 * s1) / 3.0 + 2.0 * s2 * c2 / 4.0;
      }
      out[k] = static_cast<float>(0.1 * edge * sum);
    }
  }
  if (!track.FDrums) return out;
  const int beat = static_cast<int>(std::lround(60.0 / track.FBpm * kRate));
  uint32_t noise = 12345;
  const auto white = [&noise] {
    // The generator relies on unsigned overflow wrapping. The low 8 bits, which repeat soonest,
    // are dropped; the other 24 divided by 2^23, less 1, lie in [-1, 1).
    noise = noise * 1664525u + 1013904223u;
    return static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
  };
  for (int b = 0; b * beat < total; ++b) {
    for (int half = 0; half < 2; ++half) {
      // At 120 BPM a beat is 22050 samples, so the second hi-hat falls 11025 samples after the
      // kick.
      const int at = b * beat + half * beat / 2;
      double previous = 0.0;
      for (int i = 0; i < kRate / 4 && at + i < total; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0.0;
        if (half == 0) {
          // Kick: a sine falling from 110 to 45 Hz.
          const double phase = 2.0 * M_PI * (45.0 * t + 65.0 * 0.03 * (1.0 - std::exp(-t / 0.03)));
          // The phase is the integral of 45 + 65 * exp(-t / 0.03), so the pitch itself starts at
          // 110 Hz and settles at 45 Hz.
          v += 0.5 * std::exp(-t / 0.12) * std::sin(phase);
          if (b % 2 == 1) v += 0.25 * std::exp(-t / 0.08) * white();  // snare
        }
        const double n = white();
        v += 0.08 * std::exp(-t / 0.02) * (n - previous);  // hi-hat: high-passed noise
        previous = n;
        out[at + i] += static_cast<float>(v);
      }
    }
  }
  return out;
}

bool WriteWav(const std::string& path, const std::vector<short>& interleaved, int channels,
              int rate) {
  CDecoderWAV writer(kCodecOwnerAnalyzer);
  TQVAudioFormat format;
  format.FSampleRate = rate;
  format.FChannels = channels;
  format.FContainerBits = format.FSampleBits = 16;
  if (!writer.Open(wxString::FromUTF8(path), &format, 1)) return false;
  const int frames = static_cast<int>(interleaved.size()) / channels;
  // Empty input succeeds without a write; otherwise a short write is a failure. The writer is
  // closed in both cases.
  const bool ok = frames == 0 || writer.Write(interleaved.data(), frames) == frames;
  writer.Close();
  return ok;
}

}  // namespace keytest
