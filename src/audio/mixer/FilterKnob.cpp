/*
 * Turns a knob position into filter kind, frequency and label in one stateless step.
 */
#include "audio/mixer/FilterKnob.h"

#include "effects/VectorKernels.h"

#include <cmath>
#include <cstdio>

void FilterKnobToText(int knob, int* isLowPass, float* frequency, char* text) {
  constexpr int kTextSize = 16;
  if (knob == 0) {
    *frequency = -1.0f;
    *isLowPass = 1;
    std::snprintf(text, kTextSize, "OFF");
    return;
  }
  *isLowPass = knob < 0 ? 1 : 0;
  *frequency = PowInt(1.106f, knob < 0 ? knob + 99 : knob + 34);
  // Knobs far outside their range still give a finite label.
  const double f = std::fmin(std::round(static_cast<double>(*frequency)), 1e9);
  // The cap of 1e9 above keeps this cast inside the range of int.
  const int hz = static_cast<int>(f);
  // The tenth is cut, not rounded: 1,999 gives "1.9 KHz".
  if (hz < 1000)
    std::snprintf(text, kTextSize, "%d Hz", hz);
  else
    std::snprintf(text, kTextSize, "%d.%d KHz", hz / 1000, (hz % 1000) / 100);
}
