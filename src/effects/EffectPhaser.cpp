/*
 * Delays one channel of interleaved stereo through a circular line. Setters store the values first
 * and then post a request, which ApplyRequests turns into a Setup. ProcessAudio moves the read and
 * write positions together, so the delay stays as Setup placed it.
 */
#include "effects/EffectPhaser.h"

#include <algorithm>
#include <cstring>

CEffectPhaser::CEffectPhaser(wxWindow* parentWindow, CEffectTempoSource* source)
    : CEffect(parentWindow, source), FLine(std::make_unique<float[]>(kLineFrames)) {
  Setup(25, 1, true);
}

int CEffectPhaser::GetParameter(int index) { return index == 0 ? FKnob.load() : 0; }

void CEffectPhaser::SetParameter(int index, int value) {
  if (index != 0) return;
  FKnob.store(value);
  // Knob 167 gives 0.167 * 90 + 10 = 25.03, cut to 25 ms.
  SetDelay(static_cast<int>(static_cast<float>(value) / 1000.0f * 90.0f + 10.0f), 1, 0);
}

void CEffectPhaser::SetDelay(int delayMs, int channel, int clear) {
  FRequestedDelayMs.store(delayMs);
  FRequestedChannel.store(channel);
  FRequestedClear.store(clear);
  PostRequest(kRequestSetup);
}

void CEffectPhaser::ApplyRequests(unsigned bits) {
  if (bits & kRequestSetup) Setup(FRequestedDelayMs.load(), FRequestedChannel.load(), FRequestedClear.load() == 1);
}

void CEffectPhaser::Setup(int delayMs, int channel, bool clear) {
  // Negative delays and channels beyond the right one would index outside
  // the line or the frame; they set no delay.
  FDelayMs = std::clamp(delayMs, 0, kMaxDelayMs);
  FChannel = channel <= 1 ? channel : -1;
  // Both positions are advanced before use. At 25 ms the delay is 1102 frames: the first frame
  // writes index 0 and reads index 20948.
  FRead = kLineFrames - FDelayMs * 44100 / 1000 - 1;
  FWrite = -1;
  FPriming = 1;
  if (clear) std::memset(FLine.get(), 0, sizeof(float) * kLineFrames);
}

void CEffectPhaser::ProcessAudio(float* frames, int count, float /*tempo*/) {
  if (FChannel < 0 || FDelayMs == 0) return;
  float* line = FLine.get();
  for (int i = 0; i < count; ++i) {
    float& sample = frames[2 * i + FChannel];
    FWrite = (FWrite + 1) % kLineFrames;
    line[FWrite] = sample;
    FRead = (FRead + 1) % kLineFrames;
    // Samples left from before the set-up are not played, even in a line that was not cleared.
    if (!FPriming)
      sample = line[FRead];
    else if (FRead == 0)
      FPriming = 0;  // delayed from the next frame on
  }
}
