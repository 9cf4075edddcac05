/*
 * Turns a spectral peak and its two neighbours into a fractional bin offset. Neighbours divides
 * each neighbour by the peak and keeps the real part, which gives one offset estimate per side;
 * the three estimators differ in how they blend the two. Offset wraps the third for complex
 * values, and nothing is stored between calls.
 */
#include "timecode/TimecodePeakInterpolator.h"

#include <cmath>

namespace {

// What the neighbours say: g from X[k-1] / X[k], h from X[k+1] / X[k], and
// the l and m of the corrections (l is h when both point up, else g).
struct TNeighbours {
  double g, h, l, m;
};

TNeighbours Neighbours(double peakRe, double peakIm, double belowRe, double belowIm, double aboveRe,
                       double aboveIm) {
  double re, im;
  TimecodePeakInterpolator::ComplexDivide(belowRe, belowIm, peakRe, peakIm, &re, &im);
  const double alpha1 = re;
  TimecodePeakInterpolator::ComplexDivide(aboveRe, aboveIm, peakRe, peakIm, &re, &im);
  const double alpha2 = re;
  TNeighbours n;
  // For an ideal unwindowed tone 0.25 bins above k the ratios are 0.2 and -1/3, so g = 0.2 / 0.8
  // and h = (1/3) / (4/3) both come to 0.25.
  n.g = alpha1 / (1.0 - alpha1);
  n.h = -alpha2 / (1.0 - alpha2);
  n.l = (n.g > 0 && n.h > 0) ? n.h : n.g;
  n.m = n.l * n.l;
  return n;
}

// A neighbour equal to the peak has no finite answer: stay on the bin.
double Finite(double offset) { return std::isfinite(offset) ? offset : 0.0; }

}  // namespace

void TimecodePeakInterpolator::ComplexDivide(double a, double b, double c, double d, double* re, double* im) {
  const double den = c * c + d * d;
  // A peak of 0 yields ratios of 0, so g, h and the offset are 0 too.
  if (den == 0.0) {
    *re = 0.0;
    *im = 0.0;
    return;
  }
  *re = (a * c + b * d) / den;
  *im = (b * c - a * d) / den;
}

void TimecodePeakInterpolator::EstimatorOne(double peakRe, double peakIm, double belowRe, double belowIm,
                                            double aboveRe, double aboveIm, double* offset) {
  const TNeighbours n = Neighbours(peakRe, peakIm, belowRe, belowIm, aboveRe, aboveIm);
  *offset = Finite((3 * n.m + 2) / (3 * n.m * n.m + 6 * n.m + 1) * n.l * (n.h - n.g) + (n.g + n.h) / 2);
}

void TimecodePeakInterpolator::EstimatorTwo(double peakRe, double peakIm, double belowRe, double belowIm,
                                            double aboveRe, double aboveIm, double* offset) {
  const TNeighbours n = Neighbours(peakRe, peakIm, belowRe, belowIm, aboveRe, aboveIm);
  *offset = Finite((n.h + n.g) / 2);
}

void TimecodePeakInterpolator::EstimatorThree(double peakRe, double peakIm, double belowRe, double belowIm,
                                              double aboveRe, double aboveIm, double* offset) {
  // Equals estimator one with l replaced by the mean of g and h, since h * h - g * g = (h - g) *
  // (h + g). The denominator is at least 1 because m is a square.
  const TNeighbours n = Neighbours(peakRe, peakIm, belowRe, belowIm, aboveRe, aboveIm);
  *offset = Finite(0.5 * ((n.g + n.h) + (n.h * n.h - n.g * n.g) * (3 * n.m + 2) / (3 * n.m * n.m + 6 * n.m + 1)));
}

double TimecodePeakInterpolator::Offset(TimecodeComplex peak, TimecodeComplex below, TimecodeComplex above) {
  double offset;
  EstimatorThree(peak.re, peak.im, below.re, below.im, above.re, above.im, &offset);
  return offset;
}
