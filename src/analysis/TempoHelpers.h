#pragma once
// Helpers of the tempo estimator over waveform and envelope values.
// Stateless; any thread.

// rate * 60 / period. The two names are the same operation.
float PeriodToBPM(float period, float rate);
float IntervalToBPM(float period, float rate);
// The largest value v in values[start..end) with 0 < v < 50 (values of 50 or
// more carry beat marks); the first on ties. Peak 0 and index start when none.
void FindPeakBelow50(const float* values, int start, int end, float* peak, int* index);
// Sum of values[i] * values[i + lag] for i = 0 .. n - 2; 0 for a negative lag.
double AutoCorrelationAt(const float* values, int n, int lag);
// Comb filter with feedback 0.5^(386 / delay) over in (read as periodic for
// the first delay outputs) into out; returns the energy of out. A delay
// outside 1..n leaves out untouched and gives 0.
double SmoothEnvelope(const float* in, float* out, int n, int delay);
