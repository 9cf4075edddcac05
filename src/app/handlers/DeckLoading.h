#pragma once
// Putting a track on a deck, and the GUI tick's processing of what the
// deck's loader reports. GUI thread only.
#include <wx/string.h>

struct TQVListElement;

// The one entry for every load request (user interface, scripts, drops,
// automix). element: the song's list row, or null. Returns 1 when the deck
// accepted the load, 0 when it was cancelled or refused.
int LoadFileIntoDeck(const wxString& path, const TQVListElement* element, int deck);
// Loads the cursor row of the playlist (list kind 111: the second playlist).
// play > 0 asks for playing on load.
void LoadSelectedItemIntoDeck(int play, int listKind, int deck);
// GUI-tick step, once per deck per tick: shows every event the deck raised
// since the last tick, the position, tempo and times, presses the cue at the
// end of a playing song and starts the automix crossfade near the end.
void ProcessDeckSongLoaded(int deck);
// The gain in dB that the automatic gain puts on `deck_gain` for a song's
// analysed gain: raised by 7.5 dB and the edition's offset, and at most
// kMostAutoGainDb. Analysis of silence or near-silence (a song cut short
// and padded with silence) gives gains up to +64.82 dB; no such value may
// become a boost beyond what the slider can show. With the song's measured
// peak (1.0 = full scale; 0 when not measured) the gain also never lifts
// that peak above kAutoGainCeilingDb: a quiet master would otherwise be
// raised into clipping, and one deck at full fader stays clean without the
// limiter (which is there for two decks summed and for boosts by hand).
constexpr double kMostAutoGainDb = 12.0;
constexpr double kAutoGainCeilingDb = -1.5;
double AutoGainToApply(double songGainDb, double offsetDb, double peak);
// Lets the decks keep the library's list rows of their songs (title, artist);
// start-up calls it before any load, LoadFileIntoDeck makes sure of it.
void InstallDeckListRowHooks();
