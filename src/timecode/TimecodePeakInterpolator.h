#pragma once
// Refines a spectral peak from the peak bin and its two neighbours: the
// offset of the true frequency from bin k, in bins. Pure functions; any
// thread.
#include "timecode/TimecodeFft.h"

class TimecodePeakInterpolator {
 public:
  // From X[k], X[k-1] and X[k+1]; not clamped, 0 when there is no finite answer.
  static double Offset(TimecodeComplex peak, TimecodeComplex below, TimecodeComplex above);
  // (a + ib) / (c + id)
  static void ComplexDivide(double a, double b, double c, double d, double* re, double* im);
};
