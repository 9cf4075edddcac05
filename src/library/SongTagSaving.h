#pragma once
// Writes edited tag texts into an MP3 file without ever leaving the user's
// song half-written: the tags go into a copy beside the file, which is
// flushed to disk and then renamed over the original. A crash or a full disk
// leaves either the old file or the new one, never a mix. GUI thread only
// (one save at a time per file).
#include <wx/string.h>

#include "library/TQVListElement.h"

// Writes columns title (1) to file name (11) of columns into the MP3 at path
// through SongTagInfo. 1 when the file now holds the new tags; 0 when the
// file is missing, not writable (read-only file or folder), not an MP3 TagLib
// can read, or any step of the copy, save or rename failed; the original is
// then untouched and no copy is left behind. A link is followed: the song it
// points to is rewritten and the link stays. The new file keeps the song's
// permissions (and its owner where the writer may hand it over).
int SaveMp3TagsSafely(const wxString& path, const wxString (&columns)[kListColumnCount]);
