#pragma once
// The arctangent of the carrier decoder's level curve: a rational
// approximation after range reduction by pi/6 (error below 1e-6 rad).
// Pure function; any thread.

class TimecodeArctan {
 public:
  static double Evaluate(double x);
};
