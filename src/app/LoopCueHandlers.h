#pragma once
// Loop and cue handlers, and the two helpers deck loading shares. GUI thread.

// Lights the one loop-size button matching the active loop (all off
// otherwise).
void UpdateDeckLoopSizeLights(int deck);
// Makes cue 0..11 the deck's active cue and highlights its button only (a cue
// outside 0..11 switches all twelve off). value is unused.
void SetDeckActiveCue(int value, int cue, int deck);
