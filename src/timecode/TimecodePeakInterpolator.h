#pragma once
// Refines a spectral peak from the peak bin and its two neighbours: the
// offset of the true frequency from bin k, in bins. Each estimator takes
// X[k], X[k-1] and X[k+1] as (re, im) pairs and writes the offset, not
// clamped; where the neighbours give no finite answer (one equal to the
// peak, or a peak of 0) it writes 0. The carrier decoder uses the third.
// Pure functions; any thread.
#include "timecode/TimecodeFft.h"

class TimecodePeakInterpolator {
 public:
  // With g and h the offsets the lower and the upper neighbour point to:
  // their mean, corrected by a term in their difference.
  static void EstimatorOne(double peakRe, double peakIm, double belowRe, double belowIm, double aboveRe,
                           double aboveIm, double* offset);
  // The mean of g and h.
  static void EstimatorTwo(double peakRe, double peakIm, double belowRe, double belowIm, double aboveRe,
                           double aboveIm, double* offset);
  // The mean of g and h corrected by a term in the difference of their
  // squares.
  static void EstimatorThree(double peakRe, double peakIm, double belowRe, double belowIm, double aboveRe,
                             double aboveIm, double* offset);
  // Estimator three on complex values.
  static double Offset(TimecodeComplex peak, TimecodeComplex below, TimecodeComplex above);
  // (a + ib) / (c + id); 0 when c + id is 0.
  static void ComplexDivide(double a, double b, double c, double d, double* re, double* im);
};
