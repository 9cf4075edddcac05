/*
 * Folds the argument to a small value near zero, evaluates the rational there, then undoes the
 * folds in reverse order.
 */
#include "timecode/TimecodeArctan.h"

#include <cmath>
#include <numbers>

double TimecodeArctan::Evaluate(double x) {
  constexpr double kSixth = std::numbers::pi / 6;
  const double tanSixth = 1.0 / std::numbers::sqrt3;  // tan(pi/6)
  const double tanTwelfth = 2.0 - std::numbers::sqrt3;  // tan(pi/12)
  const double a = std::fabs(x);
  double b = a > 1.0 ? 1.0 / a : a;
  const bool shifted = b > tanTwelfth;
  // For x = 2, b goes from 0.5 to about -0.060; adding pi/6 and subtracting from pi/2 gives about
  // 1.1071.
  if (shifted) b = (b - tanSixth) / (1.0 + b * tanSixth);
  const double s = b * b;
  double r = b * (0.999999020228907 + 0.257977658811405 * s) / (1.0 + 0.59120450521312 * s);
  if (shifted) r += kSixth;
  if (a > 1.0) r = std::numbers::pi / 2 - r;
  return x < 0 ? -r : r;
}
