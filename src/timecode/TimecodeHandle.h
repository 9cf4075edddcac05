#pragma once
// The timecode decoding library's facade: one handle per live input turns
// the stereo signal of a timecode record or CD into a speed (signed, 1.0 =
// nominal), a level (0 to 1) and a position per 32 input samples. Nine modes
// (0 to 8) select the timecode family. Positions count timecode symbols
// (44,100 / 512 per second, 44,100 / 256 in mode 5); a result with no newly
// accepted position is -1.
//
// Threads: create, setMode and destroy run outside the audio thread (they
// may allocate and throw std::bad_alloc); process runs on the audio thread
// and allocates nothing. All calls for one handle come from one thread at
// a time: the owner keeps setMode apart from process. The handle's members
// all belong to that owner. The library keeps no global state besides the
// read-only window and FFT tables, built before main() starts.

struct TimecodeHandle;

// capacity: the most samples per channel the caller passes at once (raised
// to 2,048); larger calls are split.
TimecodeHandle* timecodeCreate(int capacity, double sampleRate);
void timecodeDestroy(TimecodeHandle* handle);
// Modes 0 to 8; any other value changes nothing.
void timecodeSetMode(TimecodeHandle* handle, int mode);
// Decodes n samples per channel. *count: in, the room in the three output
// arrays; out, the results written (one per 32 samples; at least one when
// there is room, repeating the last call's first result when n gives none).
// A position is given only in the result during which a symbol's position
// was accepted, else -1; it refers to the input 256 samples (modes 0 to 2)
// or 128 samples (modes 3 to 8) back, where the speeds are measured. With
// no room (*count 0) nothing is decoded for positions.
void timecodeProcess(TimecodeHandle* handle, const float* left, const float* right, int n, double* speedOut,
                     double* levelOut, double* positionOut, int* count);
void timecodeSetSampleRate(TimecodeHandle* handle, double sampleRate);
// The slope of the level curve (2.0 after create).
void timecodeSetCarrierOption(TimecodeHandle* handle, double slope);
// The level that maps to 0.5, in decibels (-30 after create).
void timecodeSetLevelReference(TimecodeHandle* handle, double decibels);
int timecodeGetMode(const TimecodeHandle* handle);
// The first result of the last process call.
double timecodeGetSpeed(const TimecodeHandle* handle);
double timecodeGetLevel(const TimecodeHandle* handle);
// The share (0 to 1) of the last process call's results whose carrier was
// locked: loud enough, steady in frequency and on one side of the spectrum
// as a pilot is (music alike on both channels is not, noise is not steady).
// A call too short for a result keeps the share before it; 0 after create.
double timecodeGetCarrierLock(const TimecodeHandle* handle);
// Position decoding is on after create.
void timecodeEnablePosition(TimecodeHandle* handle, bool on);
bool timecodeIsPositionEnabled(const TimecodeHandle* handle);
// The smoothed decoding error (capped at 2.49 in mode 5); -1 with position
// decoding off.
double timecodeGetPositionQuality(const TimecodeHandle* handle);
// The last accepted position; -1 with position decoding off or before any.
double timecodeGetPosition(const TimecodeHandle* handle);
