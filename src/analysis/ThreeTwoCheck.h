#pragma once
// A second look at the winner of the tempo candidates when the beat is
// broken. A beat built on dotted rhythms (drum and bass, jungle, breakbeat)
// repeats at one and a half beats, and that lag is what the candidate
// scoring counts twice; with the eight-beat lag of the same candidate (three
// bars) it can pick two thirds of the tempo (four thirds of its half). The
// candidate three quarters of the winner is then weighed against it on two
// counts: how much onset a beat grid of its period catches, and how well the
// onsets repeat after each of its first beats. Stateless; called by the tempo
// estimator on its thread.

// onset: the onset function (size values), judged over its first span
// values; period: the winner's period in values. True when the period four
// thirds of it holds the beat better on both counts, by a clear margin
// together; false when it does not or when the onsets are too short to tell.
bool ThreeQuarterTempoHoldsBetter(const float* onset, int size, int span, double period);
