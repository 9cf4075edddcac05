#pragma once
// Deck transport, pitch and scratch handlers (control callbacks: value,
// user data, deck), and the deck updater's periodic body. Each handler is a
// thin layer over the deck (CSoundSource) or its line input: it calls the
// engine, shows the result on the deck's own controls and tells the
// controller scripts. GUI thread unless noted.
#include <wx/string.h>

class CSoundSource;

// The deck updater thread's body, every 25 ms on its own thread.
void DeckUpdaterTick();
// Resets the deck's pitch: slowly through the GUI tick when the setting asks
// for it (a second press, or the setting off, sets 0 at once).
void StartPitchReset(int deck);
// Unloads the deck (`deck_unload` release).
void OnDeckUnloadClick(int value, int userData, int deck);

// Transport.
void OnDeckPlayPausePress(int value, int userData, int deck);
void OnDeckPlaylivePress(int value, int userData, int deck);
void OnDeckSetcuePress(int value, int userData, int deck);
void OnDeckCuePress(int value, int userData, int deck);
void OnDeckCueRelease(int value, int userData, int deck);
void OnDeckCuePlayPress(int value, int userData, int deck);
void OnDeckBackToTopPress(int value, int userData, int deck);
void OnDeckSkipBeatPrevPress(int value, int userData, int deck);
void OnDeckSkipBeatPress(int value, int userData, int deck);
void OnDeckSkipBarPrevPress(int value, int userData, int deck);
void OnDeckSkipBarPress(int value, int userData, int deck);
void OnDeckReversePress(int value, int userData, int deck);
void OnDeckBrakePress(int value, int userData, int deck);
void OnDeckRevPress(int value, int userData, int deck);
void OnDeckRevRelease(int value, int userData, int deck);
void OnDeckFwdPress(int value, int userData, int deck);
void OnDeckFwdRelease(int value, int userData, int deck);
void OnDeckSearchLeftPress(int value, int userData, int deck);
void OnDeckSearchLeftRelease(int value, int userData, int deck);
void OnDeckSearchRightPress(int value, int userData, int deck);
void OnDeckSearchRightRelease(int value, int userData, int deck);
void OnDeckScratchPress(int value, int userData, int deck);

// Pitch, bends and key.
void OnDeckBendDownPress(int value, int userData, int deck);
void OnDeckBendUpPress(int value, int userData, int deck);
void OnDeckBendDownRelease(int value, int userData, int deck);
void OnDeckBendUpRelease(int value, int userData, int deck);
void BeginDeckBendDown(int deck);  // deck -1: every deck
void BeginDeckBendUp(int deck);
void EndDeckBendDown(int deck);
void EndDeckBendUp(int deck);
void OnDeckPitchChange(int value, int userData, int deck);
void OnDeckPitchUserChange(int value, int userData, int deck);
void OnDeckResetPitchPress(int value, int userData, int deck);
void OnDeckPitchKeyChange(int value, int userData, int deck);
void OnDeckPitchKeyUserChange(int value, int userData, int deck);
void OnDeckKeyStepPress(int value, int userData, int deck);
void OnDeckKeyLockPress(int value, int userData, int deck);
// Key lock of a deck as the settings change applies it; the last call's result.
int SetDeckKeyLock(int deck, int on);
// `deck_pitch_key_label`: the key shift and the shifted key's name (no
// name while the deck is empty or a load is on its way: the key it still
// holds is the last song's).
void UpdateDeckKeyLabel(int deck);

// Sync and match.
void OnDeckMatchPress(int value, int userData, int deck);
void OnDeckSyncPress(int value, int userData, int deck);
void OnDeckSyncToAPress(int value, int userData, int deck);
void OnDeckSyncToBPress(int value, int userData, int deck);
void SyncDeckToC(int value, int userData, int deck);
void SyncDeckToD(int value, int userData, int deck);
void MatchDeckTempo(int deck, int other);
void SyncDeckTo(int deck, int other);
// The partner `deck_sync` syncs deck to (on-air decks first).
int ChooseSyncPartner(int deck);
// Lights `deck_sync` while the deck's sync waits to line up or holds the
// partner's beat; the GUI tick, every tick.
void UpdateDeckSyncLight(int deck);

// Position, displays, wheel.
void OnDeckPosChange(int value, int userData, int deck);
void OnDeckPosDrawMarks(int controlId, int userData, int deck);
void OnDeckTimeDisplayPress(int value, int userData, int deck);
void OnSoundDisplayPress(int value, int userData, int deck);
void OnSoundDisplayRelease(int value, int userData, int deck);
void OnSoundDisplayDrag(int value, int x, int y, int button, int userData, int deck);
void OnSoundDisplayMidi(int value, int x, int y, int button, int userData, int deck);
void OnSoundDisplayZoom(int value, int userData, int deck);
void OnDeckWheelPress(int value, int userData, int deck);
void OnDeckWheelRelease(int value, int userData, int deck);
void OnDeckWheelMove(int value, int x, int y, int button, int userData, int deck);
// 1 when the deck has no song or is within 0.1 s of its end position.
int IsDeckNearEnd(int deck);

// Analogue and timecode input.
void OnDeckAnalogInPress(int value, int userData, int deck);
void OnDeckTimecodeInPress(int value, int userData, int deck);
void OnDeckTimecodeRelativePress(int value, int userData, int deck);
// 1 while the deck's line input runs under timecode control.
int IsDeckTimecodeOn(int deck);
// The relative-mode choice of the deck's timecode input.
int GetDeckTimecodeRelative(int deck);

// Controller-state lights: "play" or "cue" highlights that button.
void SetDeckTransportLight(const char* name, int deck, int state);

// Helpers the deck display code shares.
// Ends both pitch bends of the deck.
void EndBends(CSoundSource* source);
// The pitch text of a deck pitch in 1/100 % ("PITCH -2.50", short "-2.50").
wxString FormatDeckPitchText(int deckPitch);
// The crossfader's value 0..127 (0 without a main window).
int DeckCrossfaderValue();
// Sets the text of a deck's text control (nothing when there is none).
void SetDeckControlText(const char* action, int deck, const wxString& text);
// The deck's waveform as the track overview of its `deck_pos` (none while
// the deck has no song).
void DrawDeckWaveform(int deck);

// The deck's search buttons (`deck_search_left`, `deck_search_right`) while
// held: -1 idle, 0 just pressed.
extern int g_deckSearchLeftHold[4];
extern int g_deckSearchRightHold[4];
