#pragma once
// The venue edition in the program. The entry asks for it (the program was
// started with a system number and core id); the application's start-up then
// calls StartVenueEdition once its settings and lists are read: the zone gets
// its lists (library, history, temporary, automix, and the custom lists saved
// before), the system's cores file is laid over the settings, the start-up
// messages go to the scheduling service, the command server starts, the zone's
// library shows in the `playlist` view and its automix list in the zone view
// `lh_playlist`, and the service's documents are read. While it runs, play
// changes of the zone's decks (A and B) are reported to the service. At
// shutdown the zone's lists are saved and let go.
//
// Threads: GUI thread. A deck's play event may come from any thread (the
// GUI, the deck's loader, the audio thread at a song's end); it is only
// queued, without a lock or an allocation, and reported on the next GUI tick.

// Asks for the edition (the entry, before the toolkit starts).
void SetVenueStart(int systemNumber, int coreId);
// Forgets the request (tests).
void ClearVenueStart();
int IsVenueEditionRunning();
// The startChannelEdition hook: nothing unless the edition was asked for.
void StartVenueEdition();
// The tickChannelEdition hook.
void TickVenueEdition();
// At shutdown, before the application saves its lists.
void StopVenueEdition();
