#pragma once
// Generated timecode signals for tests: the native format (a frame of 32
// half-waves every 448 samples of the medium; frame k carries the value
// k / 10, so a value unit is 4,480 samples) and the library's pilot tone.
// A medium position p is in samples at nominal speed; playing at speed s
// moves it by s per output sample.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace tctest {

constexpr int kNativeCycle = 28;
constexpr int kNativeHalfWave = 14;
constexpr int kNativeFrameHalfWaves = 32;
constexpr double kNativeFrameSamples = kNativeCycle * kNativeFrameHalfWaves / 2.0;  // 448
// A quiet half-wave's level against a loud one's, as their symbols' 10 and 100.
constexpr double kNativeQuiet = 0.1;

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
  const double level = NativeHalfWaveLoud(h) ? 1.0 : kNativeQuiet;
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

// Stereo float frames as 16-bit ones (for the virtual device's line input).
inline std::vector<int16_t> ToInt16(const std::vector<float>& frames) {
  std::vector<int16_t> out(frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) out[i] = static_cast<int16_t>(std::lrint(frames[i] * 32000.0f));
  return out;
}

// `seconds` of the native signal from medium position `from` at speed, as
// 16-bit stereo frames.
inline std::vector<int16_t> NativeLoop16(double speed, double seconds, double from) {
  const int frames = static_cast<int>(seconds * 44100);
  std::vector<float> f(2 * static_cast<std::size_t>(frames));
  FillNative(f.data(), frames, &from, speed);
  return ToInt16(f);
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
  return ToInt16(f);
}

// White noise, independent on the two channels, uniform in +-amplitude.
inline void FillNoise(float* out, int n, std::mt19937* random, double amplitude = 0.5) {
  std::uniform_real_distribution<float> d(static_cast<float>(-amplitude), static_cast<float>(amplitude));
  for (int k = 0; k < 2 * n; ++k) out[k] = d(*random);
}

// Something like a stereo mix, from sample *t on (*t moves on): a bass line
// and chords that change every half second, each voice panned by level (one
// a sample later on the right, as from a pair of microphones), a kick drum
// on the beat, noise hats between, and a room made of noise that differs on
// the two channels.
inline void FillMusic(float* out, int n, long* t, double amplitude = 0.5) {
  constexpr double kPi = std::numbers::pi;
  constexpr double kNotes[] = {110.0, 130.81, 146.83, 164.81, 196.0, 220.0, 261.63, 293.66};
  std::mt19937 random(static_cast<unsigned>(*t));
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  for (int k = 0; k < n; ++k, ++*t) {
    const double s = *t / 44100.0;
    const long bar = *t / 22050;
    const double beat = s - bar * 0.5;  // seconds since the beat
    const double bass = kNotes[bar % 5] / 2;
    double left = 0.3 * std::sin(2 * kPi * bass * s) + 0.1 * std::sin(4 * kPi * bass * s);
    double right = left;
    for (int v = 0; v < 3; ++v) {
      const double f = kNotes[(bar * 3 + v * 2) % 8] * 2;
      const double pan = 0.3 + 0.2 * v;
      left += 0.12 * (1 - pan) * std::sin(2 * kPi * f * s);
      right += 0.12 * pan * std::sin(2 * kPi * f * (s - (v == 1 ? 1 / 44100.0 : 0.0)));
    }
    const double kick = std::exp(-beat * 18) * std::sin(2 * kPi * (50 + 70 * std::exp(-beat * 30)) * beat);
    left += 0.5 * kick;
    right += 0.5 * kick;
    const double hat = std::exp(-std::fmod(beat + 0.25, 0.25) * 60) * noise(random);
    left += 0.08 * hat + 0.02 * noise(random);
    right += 0.06 * hat + 0.02 * noise(random);
    out[2 * k] = static_cast<float>(amplitude * left);
    out[2 * k + 1] = static_cast<float>(amplitude * right);
  }
}

}  // namespace tctest
