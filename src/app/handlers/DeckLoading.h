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
// Lets the decks keep the library's list rows of their songs (title, artist);
// start-up calls it before any load, LoadFileIntoDeck makes sure of it.
void InstallDeckListRowHooks();
