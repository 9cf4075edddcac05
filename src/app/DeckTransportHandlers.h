#pragma once
// Deck transport, pitch and scratch handlers (control callbacks: value,
// user data, deck), and the deck updater's periodic body. GUI thread unless
// noted.

// The deck updater thread's body, every 25 ms on its own thread.
void DeckUpdaterTick();
// Ends a deck's slow pitch reset: pitch slider to 0, flag cleared.
void StartPitchReset(int deck);
// Unloads the deck (`deck_unload` release).
void OnDeckUnloadClick(int value, int userData, int deck);
