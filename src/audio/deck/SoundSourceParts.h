#pragma once
// What the parts of CSoundSource (SoundSource*.cpp) share: the deck's sample
// scale, loop seam and waveform stripe, and the sign of a rate. Constants and
// a pure function only; any thread may use them.

// A 16-bit sample times this is the float sample the mixer takes.
constexpr float kDeckSampleScale = 0.00003f;
// The cross-fade at a loop's wrap, from where the play would have gone on
// into the loop start (the direct path and the key lock alike).
constexpr int kDeckLoopSeamFrames = 441;
// One waveform value per this many frames.
constexpr int kDeckStripeFrames = 100;

// -1, 0 or 1.
inline int DeckRateSign(double x) { return (x > 0.0) - (x < 0.0); }
