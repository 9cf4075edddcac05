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
// GUI-tick step, once per deck per tick.
void ProcessDeckSongLoaded(int deck);
