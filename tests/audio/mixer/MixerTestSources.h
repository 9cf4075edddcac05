#pragma once
// Signal sources for the mixer tests: a constant stereo value and a sine,
// each counting its calls and remembering the largest request.
#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/deck/AudioSignalSource.h"

namespace mixtest {

class TestSource : public CAudioSignalSource {
 public:
  void Render(float* out, int frames) override {
    ++renders;
    largest = std::max(largest, frames);
    for (int f = 0; f < frames; ++f, ++at) Frame(at, &out[2 * f], &out[2 * f + 1]);
  }
  void RenderInt16(short*, int) override {}
  float GetBPM() override { return bpm; }
  int GetPosition() override { return static_cast<int>(at); }
  int GetLength() override { return length; }
  void PrepareRender(int step) override { steps.push_back(step); }
  int GetRangeEndFrame() override { return rangeEnd; }

  // The frame the source plays at index i.
  virtual void Frame(long i, float* l, float* r) const = 0;

  float bpm = 0.0f;
  int length = 44100;
  int rangeEnd = -1;
  long at = 0;
  int renders = 0;
  int largest = 0;
  std::vector<int> steps;
};

class ConstantSource : public TestSource {
 public:
  ConstantSource(float left, float right) : FLeft(left), FRight(right) {}
  void Frame(long, float* l, float* r) const override {
    *l = FLeft;
    *r = FRight;
  }

 private:
  float FLeft;
  float FRight;
};

class SineSource : public TestSource {
 public:
  SineSource(double hz, float amplitude) : FHz(hz), FAmplitude(amplitude) {}
  void Frame(long i, float* l, float* r) const override {
    *l = *r = FAmplitude * static_cast<float>(std::sin(2 * M_PI * FHz * static_cast<double>(i) / kSourceRate));
  }

 private:
  double FHz;
  float FAmplitude;
};

// RMS in dB of the left values of n interleaved frames.
inline double LeftRmsDb(const float* v, int n) {
  double sum = 0.0;
  for (int f = 0; f < n; ++f) sum += static_cast<double>(v[2 * f]) * v[2 * f];
  return 10.0 * std::log10(sum / n + 1e-30);
}

}  // namespace mixtest
