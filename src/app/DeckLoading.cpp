/*
 * Every load request returns 0, and the tick step does nothing.
 */
#include "app/DeckLoading.h"

int LoadFileIntoDeck(const wxString&, const TQVListElement*, int) { return 0; }
void LoadSelectedItemIntoDeck(int, int, int) {}
void ProcessDeckSongLoaded(int) {}
