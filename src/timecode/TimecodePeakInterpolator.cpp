#include "timecode/TimecodePeakInterpolator.h"

#include <cmath>

void TimecodePeakInterpolator::ComplexDivide(double a, double b, double c, double d, double* re, double* im) {
  const double den = c * c + d * d;
  if (den == 0.0) {
    *re = 0.0;
    *im = 0.0;
    return;
  }
  *re = (a * c + b * d) / den;
  *im = (b * c - a * d) / den;
}

double TimecodePeakInterpolator::Offset(TimecodeComplex peak, TimecodeComplex below, TimecodeComplex above) {
  double re, im;
  ComplexDivide(below.re, below.im, peak.re, peak.im, &re, &im);
  const double alpha1 = re;
  ComplexDivide(above.re, above.im, peak.re, peak.im, &re, &im);
  const double alpha2 = re;
  const double g = alpha1 / (1.0 - alpha1);
  const double h = -alpha2 / (1.0 - alpha2);
  const double l = (g > 0 && h > 0) ? h : g;
  const double m = l * l;
  const double offset = 0.5 * ((g + h) + (h * h - g * g) * (3 * m + 2) / (3 * m * m + 6 * m + 1));
  // A neighbour equal to the peak (alpha 1) has no finite answer: stay on the bin.
  return std::isfinite(offset) ? offset : 0.0;
}
