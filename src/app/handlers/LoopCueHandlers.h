#pragma once
// Loop and cue handlers (control callbacks: value, user data, deck), and the
// two helpers deck loading shares. The loop and cue arithmetic is the deck's;
// these choose the operation, keep the press-and-hold counters the GUI tick
// reads and keep the loop-size and cue lights in step. GUI thread.

// Lights the one loop-size button matching the active loop (all off
// otherwise).
void UpdateDeckLoopSizeLights(int deck);
// Makes cue 0..11 the deck's active cue and highlights its button only (a cue
// outside 0..11 switches all twelve off). value is unused.
void SetDeckActiveCue(int value, int cue, int deck);
// Lights the cue buttons of the cues that are set on the deck's song (none
// while the deck is empty or loading); the GUI tick, every tick.
void UpdateDeckCueLights(int deck);

// Loop buttons.
void OnDeckLoopInEndPress(int value, int userData, int deck);
void OnDeckLoopOutPress(int value, int userData, int deck);
void OnDeckLoopOutOrReloopPress(int value, int userData, int deck);
void OnDeckLoopReloopPress(int value, int userData, int deck);
void OnDeckLoopLessPress(int value, int userData, int deck);
void OnDeckLoopMorePress(int value, int userData, int deck);
void OnDeckLoopPrevPress(int value, int userData, int deck);
void OnDeckLoopNextPress(int value, int userData, int deck);
// Loop sizes: user data is the size in 64ths of a beat (1 to 4,096).
void OnDeckLoopSizePress(int value, int size, int deck);
void OnDeckLoopSizeRightPress(int value, int size, int deck);
void OnDeckLoopSizeRightRelease(int value, int size, int deck);
// Loop slots 0..4 (user data).
void OnDeckLoopPointPress(int value, int slot, int deck);
void OnDeckLoopPointRelease(int value, int slot, int deck);
void OnDeckLoopPointRightPress(int value, int slot, int deck);
void OnDeckLoopPointRightRelease(int value, int slot, int deck);

// Cue buttons: user data 0..9 the numbered cues, 10 cue in, 11 cue out. A
// press with value -100 only selects the cue.
void OnDeckCuePosPress(int value, int cue, int deck);
void OnDeckCuePosRelease(int value, int cue, int deck);
void OnDeckCuePosRightPress(int value, int cue, int deck);
void OnDeckSetCuePosPress(int value, int cue, int deck);
void OnDeckCuePosClearPress(int value, int userData, int deck);
