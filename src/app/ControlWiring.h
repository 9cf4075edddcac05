#pragma once
// Connects every skin control to the application's handlers: callbacks,
// user data, ranges and start values, switch modes, drop targets, labels and
// hints. GUI thread only.

// First pass, inside start-up after the song database is read.
void WireControlCallbacks();
// Second pass, after the lists are loaded.
void WireControlCallbacksAfterLists();
