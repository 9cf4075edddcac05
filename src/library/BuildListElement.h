#pragma once
// Builds the list row of one media file: its tags (or texts from the file
// name), its media kind, and the BPM, duration and key the song database
// holds for it. Used by the list loaders and, through the engine's hook, by
// the decks for a song loaded without a row.
class wxString;
class SongTagInfo;
struct TQVListElement;

// Fills element for the file at path. readTags is handed to the tag reader;
// reader may be null (a temporary one is used). The caller holds whatever
// lock guards reader. 1 when the file is a playable regular file (or an
// audio-CD track path ending in "$") and the row was built, else 0.
//
// A key found in the tags is written back to the song database only when the
// stored record has no key, and only that field: a deck's cues or the
// analyser's tempo written meanwhile stay as they are.
int BuildListElement(const wxString& path, TQVListElement* element, int readTags, SongTagInfo* reader);
