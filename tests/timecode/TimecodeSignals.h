#pragma once
// Generated timecode signals for tests: the native format (a frame of 32
// half-waves every 448 samples of the medium; frame k carries the value
// k / 10, so a value unit is 4,480 samples) and the library's pilot tone.
// A medium position p is in samples at nominal speed; playing at speed s
// moves it by s per output sample.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace tctest {

constexpr int kNativeCycle = 28;
constexpr int kNativeHalfWave = 14;
constexpr int kNativeFrameHalfWaves = 32;
constexpr double kNativeFrameSamples = kNativeCycle * kNativeFrameHalfWaves / 2.0;  // 448

inline int NativeValueOfFrame(long frame) { return static_cast<int>(frame / 10); }

// The symbol of half-wave h: sync, then even positions data bits and the
// parity (positive half-waves), odd positions loud negative ones.
inline bool NativeHalfWaveLoud(long h) {
  if (h < 0) return false;
  const long frame = h / kNativeFrameHalfWaves;
  const int m = static_cast<int>(h % kNativeFrameHalfWaves);
  if (m < 4) return m == 0 || m == 3;  // +100 -10 +10 -100
  const int j = m - 4;
  if (j % 2) return true;
  const int value = NativeValueOfFrame(frame);
  if (j < 26) return (value >> (j / 2)) & 1;
  int ones = 0;
  for (int b = 0; b < 13; ++b) ones += (value >> b) & 1;
  return ones & 1;
}

// One stereo frame of the native signal at medium position p: the carrier on
// the left, the symbols on the right a quarter cycle later.
inline void NativeAt(double p, double amplitude, float& left, float& right) {
  left = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * p / kNativeCycle));
  const double q = p - kNativeCycle / 4.0;
  const long h = static_cast<long>(std::floor(q / kNativeHalfWave));
  const double level = NativeHalfWaveLoud(h) ? 1.0 : 0.2;
  right = static_cast<float>(amplitude * level * std::sin(2 * std::numbers::pi * q / kNativeCycle));
}

// n stereo frames from medium position *p at speed; *p moves on.
inline void FillNative(float* out, int n, double* p, double speed, double amplitude = 0.5) {
  for (int k = 0; k < n; ++k) {
    NativeAt(*p, amplitude, out[2 * k], out[2 * k + 1]);
    *p += speed;
  }
}

// The library's pilot tone of mode 4 (timecode type 1): left cos, right sin
// at 1,205.86 Hz x speed (negative runs backwards); *phase moves on.
constexpr double kPilotMode4Hz = 7.0 * 44100.0 / 256.0;
inline void FillPilot(float* out, int n, double* phase, double speed, double amplitude = 0.5) {
  const double step = 2 * std::numbers::pi * kPilotMode4Hz * speed / 44100.0;
  for (int k = 0; k < n; ++k) {
    out[2 * k] = static_cast<float>(amplitude * std::cos(*phase));
    out[2 * k + 1] = static_cast<float>(amplitude * std::sin(*phase));
    *phase += step;
  }
}

// A loop of 16-bit stereo frames holding whole cycles of the pilot tone at
// speed (for the virtual device's line input, which repeats it).
inline std::vector<int16_t> PilotLoop16(double speed, int cycles) {
  const double hz = kPilotMode4Hz * std::fabs(speed);
  const int frames = static_cast<int>(std::lround(cycles * 44100.0 / hz));
  // The speed is rounded so that the loop closes on a whole cycle.
  const double exact = cycles * 44100.0 / frames / kPilotMode4Hz * (speed < 0 ? -1 : 1);
  std::vector<float> f(2 * static_cast<std::size_t>(frames));
  double phase = 0.0;
  FillPilot(f.data(), frames, &phase, exact);
  std::vector<int16_t> loop(f.size());
  for (std::size_t i = 0; i < f.size(); ++i) loop[i] = static_cast<int16_t>(std::lrint(f[i] * 32000.0f));
  return loop;
}

}  // namespace tctest
