#pragma once
// Small integer and geometry helpers. Stateless; any thread.
#include <cstdint>

// The divisor i of a with 2 <= i <= 2b nearest to b (the smaller on a tie);
// 1 when there is none.
int NearestDivisor(int a, int b);
// Greatest common divisor of two positive numbers; a zero or negative
// argument gives the larger of the two.
int GreatestCommonDivisor(int a, int b);
uint32_t RotateLeft32(uint32_t value, unsigned n);
uint32_t RotateRight32(uint32_t value, unsigned n);
// Screen angle (y down) of the vector (x1,y1)->(x2,y2), counter-clockwise from
// the right, in (0, 2*pi] (pointing right gives 2*pi); degrees when asked.
double GetAngle(double x1, double y1, double x2, double y2, int inDegrees);
// (b / a)^(1/n) and (a / b)^(1/n).
double GetStepFactor(double a, double b, int n);
double GetStepFactorReverse(double a, double b, int n);
int64_t Difference64(const int64_t* x, const int64_t* y);
// Always 1 here: there is no 32-bit emulation layer to detect.
int Is32BitWindows();
void InitNullHandle(void** holder);
