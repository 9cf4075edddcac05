#pragma once
// Small helpers shared by the effects: the knob-to-beat maps and the
// single-precision maths. Stateless; any thread.

// v is a knob value / 1000 in 0..1; the result is a beat fraction.
// BeatMapRange splits 0..1 into one equal range per value min, 2 min,
// 4 min ... up to the first within 0.01 of max: the top range gives
// max, each range below half the range above, v = 0 gives min; when 1,000
// or more doublings would be needed the result is min.
float BeatMapRange(float v, float min, float max);
// Fixed maps: a chain of strict "v > threshold" tests from the top, so a
// knob exactly on a threshold takes the lower value.
float BeatMapQuarterToOne(float v);        // 1, 0.5, 0.25
float BeatMapEighthToOne(float v);         // 1 .. 0.125
float BeatMapSixteenthToOne(float v);      // 1 .. 0.0625
float BeatMapHalfToTwo(float v);           // 2, 1, 0.5
float BeatMapOneToFour(float v);           // 4, 2, 1
float BeatMapHalfToFour(float v);          // 4 .. 0.5
float BeatMapQuarterToFour(float v);       // 4 .. 0.25
float BeatMapOneToSixteen(float v);        // 16 .. 1
float BeatMapHalfToSixteen(float v);       // 16 .. 0.5
float BeatMapQuarterToSixteen(float v);    // 16 .. 0.25
float BeatMapEighthToSixteen(float v);     // 16 .. 0.125
float BeatMapSixteenthToSixteen(float v);  // 16 .. 0.0625

float PowFloat(float x, float y);
float SqrtFloat(float x);
// Ties to even. Saturates: values beyond the int range give the nearest
// limit and NaN gives 0 (a plain conversion is undefined there and on x86
// turns large positive values into the most negative int).
int RoundToNearest(float x);
