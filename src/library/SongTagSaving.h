#pragma once
// Writes edited tag texts into an MP3 file without ever leaving the user's
// song half-written: the tags go into a copy beside the file, which is
// flushed to disk and then renamed over the original. A crash or a full disk
// leaves either the old file or the new one, never a mix; the copy it may
// leave is removed by a later save of the same song or a later scan of its
// folder. Saves run on the GUI thread (one at a time); RemoveStaleTagEditCopy
// also runs on the list loaders' threads.
#include <wx/string.h>

#include <string>

#include "library/TQVListElement.h"

// The bit of a column in a field set: ColumnBit(kColumnYear) | ...
constexpr unsigned ColumnBit(int column) { return 1u << column; }

// Writes the columns of fields (title, artist, genre, comment, album, track
// and year; other bits are ignored) into the MP3 at path through SongTagInfo;
// every other tag of the file stays as it was. A field whose text the file
// already holds is not written, and when none is left the file is not
// touched. 1 when the file now holds the texts; 0 when the file is missing,
// not writable (read-only file or folder), not an MP3 TagLib can read, or any
// step of the copy, save or rename failed; the original is then untouched
// and no copy is left behind. A link is followed: the song it points to is
// rewritten and the link stays. The new file keeps the song's permissions
// (and its owner where the writer may hand it over). Copies of this song
// that an earlier save left behind (see RemoveStaleTagEditCopy) are removed
// first.
int SaveMp3TagsSafely(const wxString& path, const wxString (&columns)[kListColumnCount], unsigned fields);

// The working copy beside a song is named "." + the song's file name (cut to
// 200 bytes) + ".tagedit-" + six letters or digits + ".mp3".
bool IsTagEditCopyName(const std::string& name);
// A working copy unchanged for this long belongs to a save that never ended
// (the program was stopped): a save writes it from start to end within
// seconds.
constexpr int kStaleTagEditCopySeconds = 15 * 60;
// Removes the file at path (UTF-8) when it is a working copy left behind: its
// name says so, it is a regular file (not a link) of this user, and it has
// not changed for kStaleTagEditCopySeconds. 1 when removed.
int RemoveStaleTagEditCopy(const std::string& path);
