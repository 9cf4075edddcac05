#pragma once
// The beat period of a steady stretch of tracked beats, to a fraction of a
// waveform value: the tracker follows beats at the resolution of the values
// (about 2.3 ms), which leaves tempi several hundredths of a BPM off. A
// straight line through the beat times of the longest stretch whose beats
// keep to one period gives the period far finer. Stateless; called by the
// tempo estimator on its thread.

// onset: the onset function the beats were tracked on (size values); marks:
// the waveform values carrying the beat marks (count values), at the same
// indices. Beats whose onset is not above threshold (predicted, not heard)
// are left out. Returns the fitted period in values, or 0 when no stretch of
// at least 16 beats with 8 heard ones holds together, or when the fit lies
// more than 1 % from period.
double FitBeatPeriod(const float* onset, int size, const float* marks, int count, double period,
                     float threshold);
