#pragma once
// Automix: the crossfade between decks A and B, the beat display and the
// next-track load. GUI thread.
#include <wx/string.h>

struct TQVListElement;

// Starts a crossfade now (`autodj_next`, the automatic trigger, remote skip).
void AutoMixSkip(int value, int userData, int deck);
// Start a crossfade toward deck A (`autodj_to_left`) or deck B
// (`autodj_to_right`).
void OnAutodjToLeftPress(int value, int userData, int deck);
void OnAutodjToRightPress(int value, int userData, int deck);
// Picks the next track and loads it into the deck; returns 0.
int LoadNextTrackIntoDeck(int value, int listKind, int deck);
// GUI-tick step on odd ticks; phaseDifference (may be null) receives the
// beat-phase difference of decks A and B in hundredths of a beat.
void AutoMixTick(int* phaseDifference);

// Non-zero while LoadNextTrackIntoDeck runs (the automix list's first-item
// callback does nothing then).
int IsLoadingNextTrack();
// The fade's step per automix tick in crossfader units (a fraction: a fade of
// 8 s moves 1.27 units a tick).
extern float g_autoMixFadeStepUnits;
// The phase difference of two decks (phases 0 to 1) brought into -0.5 .. 0.5:
// 0.7 beats ahead is 0.3 behind.
float WrapBeatPhaseDifference(float phaseA, float phaseB);

// Where the next track goes: LoadFileIntoDeck unless a test installs its own
// (null restores it). Returns 1 when the deck accepted the load.
using AutoMixDeckLoader = int (*)(const wxString& path, const TQVListElement* element, int deck);
void SetAutoMixDeckLoader(AutoMixDeckLoader loader);
