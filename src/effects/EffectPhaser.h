#pragma once
// A fixed delay of 10 to 100 ms on the right channel only; the left
// channel is untouched. Parameter 0: delay knob 0..1000 (167 = 25 ms).
// After a set-up the delayed channel passes undelayed until the line has
// filled once.
#include <atomic>
#include <memory>

#include "effects/Effect.h"

class CEffectPhaser : public CEffect {
 public:
  static constexpr int kLineFrames = 22050;  // 0.5 s
  static constexpr int kMaxDelayMs = 500;

  CEffectPhaser(wxWindow* parentWindow, CEffectTempoSource* source);

  int GetParameter(int index) override;  // the knob of 0, else 0
  void SetParameter(int index, int value) override;
  // The same set-up without the knob: delay (capped at 500 ms) on channel
  // (0 left, 1 right, negative none), the line cleared when clear is 1.
  void SetDelay(int delayMs, int channel, int clear);

 protected:
  void ApplyRequests(unsigned bits) override;
  void ProcessAudio(float* frames, int count, float tempo) override;

 private:
  static constexpr unsigned kRequestSetup = kRequestFirstOwn;

  void Setup(int delayMs, int channel, bool clear);

  std::atomic<int> FKnob{167};
  // The set-up asked for, applied by the audio thread.
  std::atomic<int> FRequestedDelayMs{25};
  std::atomic<int> FRequestedChannel{1};
  std::atomic<int> FRequestedClear{0};

  // Audio thread.
  int FChannel = 1;
  int FDelayMs = 25;
  int FRead = 0;
  int FWrite = -1;
  int FPriming = 1;
  std::unique_ptr<float[]> FLine;
};
