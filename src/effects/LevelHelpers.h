#pragma once
// The level helpers of the whole engine: fast logarithms and decibel
// conversions used by meters, gain getters, the mixer and the effects.
// Stateless; any thread.

constexpr float kSilenceDb = -318.7f;     // what FastLinearToDb gives for x <= 0
constexpr float kDbToLinearFloor = -318.8f;  // DbToLinear gives 0 at or below it

// log2 from the float's exponent and a quadratic of its mantissa.
float FastLog2(float x);
float FastLog10(float x);  // FastLog2(x) / 3.3125
float FastLinearToDb(float x);
float DbToLinear(float dB);           // single precision
double DbToLinearDouble(double dB);   // double precision
// RMS levels in dB of the left and right channels of n interleaved frames.
void StereoLevelsDb(const float* block, int n, float* leftDb, float* rightDb);
