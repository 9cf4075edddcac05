/*
 * Independent helpers that get their results by trial division, remainders, shifts and
 * floating-point maths; none calls another.
 */
#include "common/MathHelpers.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

int NearestDivisor(int a, int b) {
  int best = 1;
  // -1 means no divisor found yet. For a = 12 and b = 5, both 4 and 6 are 1 away, and the strict
  // comparison below keeps 4.
  long long bestDistance = -1;
  const long long limit = 2LL * b;
  for (long long i = 2; i <= limit; ++i) {
    if (a % i != 0) continue;
    const long long d = std::llabs(i - b);
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

int GreatestCommonDivisor(int a, int b) {
  while (a > 0 && b > 0) {
    if (a >= b)
      a %= b;
    else
      b %= a;
  }
  return a > b ? a : b;
}

uint32_t RotateLeft32(uint32_t value, unsigned n) {
  n &= 31u;
  // Shifting a 32-bit value by 32 is undefined, so a rotation by 0 returns early.
  return n ? (value << n) | (value >> (32 - n)) : value;
}

uint32_t RotateRight32(uint32_t value, unsigned n) {
  n &= 31u;
  return n ? (value >> n) | (value << (32 - n)) : value;
}

double GetAngle(double x1, double y1, double x2, double y2, int inDegrees) {
  constexpr double kTwoPi = 2 * std::numbers::pi;
  double t = std::atan2(y2 - y1, x2 - x1);
  if (t < 0) t += kTwoPi;
  if (t >= kTwoPi) t -= kTwoPi;
  // Subtracting flips the direction, because y grows downwards: straight up gives t = 270 degrees
  // and a result of 90.
  const double angle = kTwoPi - t;
  return inDegrees ? angle * 180.0 / std::numbers::pi : angle;
}

double GetStepFactor(double a, double b, int n) { return std::pow(b / a, 1.0 / n); }

double GetStepFactorReverse(double a, double b, int n) { return std::pow(a / b, 1.0 / n); }

int64_t Difference64(const int64_t* x, const int64_t* y) { return *x - *y; }

int Is32BitWindows() { return 1; }

void InitNullHandle(void** holder) {
  if (holder) *holder = nullptr;
}
