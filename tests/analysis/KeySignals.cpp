#include "KeySignals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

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
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * 2);
  unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                              'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0};
  auto put16 = [&](int at, uint32_t v) {
    header[at] = v & 0xFF;
    header[at + 1] = (v >> 8) & 0xFF;
  };
  auto put32 = [&](int at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  put32(4, 36 + dataBytes);
  put16(22, channels);
  put32(24, rate);
  put32(28, rate * channels * 2);
  put16(32, channels * 2);
  put16(34, 16);
  std::copy_n("data", 4, header + 36);
  put32(40, dataBytes);
  bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
  for (short s : interleaved) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(s & 0xFF),
                                    static_cast<unsigned char>((s >> 8) & 0xFF)};
    ok = ok && std::fwrite(bytes, 1, 2, file) == 2;
  }
  return std::fclose(file) == 0 && ok;
}

}  // namespace keytest
