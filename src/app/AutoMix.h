#pragma once
// Automix: the crossfade between decks A and B, the beat display and the
// next-track load. GUI thread.

// Starts a crossfade now (`autodj_next`, the automatic trigger, remote skip).
void AutoMixSkip(int value, int userData, int deck);
// Picks the next track and loads it into the deck; returns 0.
int LoadNextTrackIntoDeck(int value, int listKind, int deck);
// GUI-tick step on odd ticks; phaseDifference (may be null) receives the
// beat-phase difference of decks A and B in hundredths of a beat.
void AutoMixTick(int* phaseDifference);
