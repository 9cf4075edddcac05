#pragma once
// Which effect each deck's picture runs through and which transition mixes
// the two decks: the selection the skin's selectors make, and its hand-over
// to the textures of the render thread.
//
// Threads: the selection functions run on the GUI thread; they only record
// the request (atomic values) and raise the programs-changed flag. The
// render thread owns the textures: at the start of each effect pass it takes
// the flag and gives the recorded programs to the decks' textures
// (ApplyVideoProgramChanges). The transition mix and the effect clock are
// the render thread's own.

// GUI thread. Deck 0 (A) or 1 (B); other decks and indexes out of range are
// ignored. An index already selected changes nothing unless force is set.
void SetDeckVideoEffect(int deck, int index, int force);
// The skin's effect selector: SetDeckVideoEffect without force.
void SelectDeckVideoEffect(int deck, int index);
// The deck effect's "mix" (1.0 unless changed; nothing in the skin does).
void SetDeckVideoEffectAmount(int deck, float amount);
// The transition of both decks (nothing when it is already selected), or
// of one deck.
void SetVideoTransition(int index);
void SetDeckVideoTransition(int deck, int index);
int GetDeckVideoEffect(int deck);
int GetDeckVideoTransition(int deck);

// Render thread. Takes the programs-changed flag and, when it was raised,
// gives both decks' existing textures the recorded programs; 1 when it did.
int ApplyVideoProgramChanges();
// Gives one deck's textures (newly made by its source) the selected effect
// with its amount and the selected transition with the transition mix.
void ApplyDeckVideoPrograms(int deck);
// The transition mix follows the video crossfader: changes of 0.001 or
// more are given to both render targets.
void SetVideoMix(double value);
double GetVideoMix();
// The effects' clock ("totalTime"): advanced by frameTime, wrapping at
// 100 pi seconds; returns the new value.
double AdvanceVideoEffectClock(double frameTime);

// Start values again: effect 0 and amount 1 for both decks, transition 0,
// mix 0.5, clock 0 (a new output; tests). Not while a render thread runs.
void ResetVideoProgramSelection();
