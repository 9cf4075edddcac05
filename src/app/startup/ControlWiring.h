#pragma once
// Connects every skin control to the application's handlers: callbacks,
// user data, ranges and start values, switch modes, drop targets, labels and
// hints. Each handler family wires its own rows (ControlWiringRows.h); this
// file wires the window buttons, the buttons that open the dialogs and learn
// mode of the subsystems beside the core, the labels and hints, and calls
// every family. GUI thread only.

// First pass, inside start-up after the song database is read.
void WireControlCallbacks();
// Second pass, after the lists are loaded.
void WireControlCallbacksAfterLists();
// The file-drop handler of the main window and of the playlist.
void InstallFileDropHandlers();

// The language file's label of every labelled control and its hint as tool
// tip (part of the first pass; again after the language changes).
void ApplyControlLabelsAndHints();

// The main window's activate callback (active, -1, -1): nothing to do.
void OnMainWindowActivate(int active, int userData, int deck);
