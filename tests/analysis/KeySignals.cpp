#include "KeySignals.h"

#include <wx/string.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "audio/CodecChain.h"
#include "audio/DecoderWAV.h"

namespace keytest {

std::vector<float> Progression(int pitchClass, bool major, double seconds) {
  constexpr int kRate = 44100;
  constexpr double kChordSeconds = 2.5;
  const int third = major ? 4 : 3;
  const int chords[4][3] = {{0, third, 7}, {5, major ? 9 : 8, 12}, {7, 11, 14}, {0, third, 7}};
  const int total = static_cast<int>(seconds * kRate);
  const int chordLength = static_cast<int>(kChordSeconds * kRate);
  std::vector<float> out(total);
  for (int start = 0, chord = 0; start < total; start += chordLength, ++chord) {
    const int* triad = chords[chord % 4];
    double frequencies[4];
    for (int i = 0; i < 3; ++i) frequencies[i] = 220.0 * std::pow(2.0, (pitchClass + triad[i]) / 12.0);
    frequencies[3] = frequencies[0] / 2.0;
    const int end = std::min(total, start + chordLength);
    for (int k = start; k < end; ++k) {
      const double t = static_cast<double>(k - start) / kRate;
      // 10 ms fades keep chord changes free of clicks.
      const double edge = std::min(k - start, end - k) / (0.01 * kRate);
      double sum = 0.0;
      for (int i = 0; i < 4; ++i)
        for (int h = 1; h <= 4; ++h) sum += std::sin(2.0 * M_PI * frequencies[i] * h * t + i + h) / h;
      out[k] = static_cast<float>(0.1 * std::min(1.0, edge) * sum);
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
  const bool ok = frames == 0 || writer.Write(interleaved.data(), frames) == frames;
  writer.Close();
  return ok;
}

}  // namespace keytest
