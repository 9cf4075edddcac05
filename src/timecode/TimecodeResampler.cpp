/*
 * Moves a fractional read position between the two newest samples of each channel and writes the
 * point on the straight line there. The phase and both sample pairs outlive a call, so a stream
 * can be cut into blocks of any size. A call ends when the output room is full, or when the phase
 * has passed 1 with no input left.
 */
#include "timecode/TimecodeResampler.h"

#include <cmath>

void TimecodeResampler::Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                int* inCount, int* outCount, double step) {
  const int inputs = *inCount, room = *outCount;
  int taken = 0, written = 0;
  auto shift = [&] {
    FPreviousLeft = FCurrentLeft;
    FPreviousRight = FCurrentRight;
    FCurrentLeft = inLeft[taken];
    FCurrentRight = inRight[taken];
    ++taken;
    FPhase -= 1.0f;
  };
  while (FPhase >= 1.0f && taken < inputs) shift();
  while (FPhase <= 1.0f && written < room) {
    outLeft[written] = FPreviousLeft + FPhase * (FCurrentLeft - FPreviousLeft);
    outRight[written] = FPreviousRight + FPhase * (FCurrentRight - FPreviousRight);
    ++written;
    // A large step can pass several inputs at once: from phase 0.5 a step of 2.5 gives 3.0, and
    // three shifts bring it to 0.
    FPhase = static_cast<float>(FPhase + step);
    while (FPhase >= 1.0f && taken < inputs) shift();
  }
  *inCount = taken;
  *outCount = written;
}

int TimecodeResampler::GetLeftState(float* out, int capacity) const {
  if (capacity < 2) return -1;
  out[0] = FPreviousLeft;
  out[1] = FCurrentLeft;
  return 2;
}

int TimecodeResampler::GetRightState(float* out, int capacity) const {
  if (capacity < 2) return -1;
  out[0] = FPreviousRight;
  out[1] = FCurrentRight;
  return 2;
}

// Leaves the phase alone; resuming a stream also needs SetPhase.
int TimecodeResampler::SetLeftState(const float* in, int count) {
  if (count < 2) return -1;
  FPreviousLeft = in[0];
  FCurrentLeft = in[1];
  return 2;
}

int TimecodeResampler::SetRightState(const float* in, int count) {
  if (count < 2) return -1;
  FPreviousRight = in[0];
  FCurrentRight = in[1];
  return 2;
}

void TimecodeResampler::Reset() {
  FPreviousLeft = FCurrentLeft = FPreviousRight = FCurrentRight = 0.0f;
  FPhase = 0.0f;
}

int TimecodeResampler::OutputsFor(int inputs, double step) const {
  return static_cast<int>(std::floor(inputs * step + FPhase));
}
