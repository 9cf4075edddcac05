#pragma once
// The tag editor: shows the texts of the track under the playlist's main
// cursor in a modal CCatchEventsDialog and, on Update, puts the edits into
// the playlist row, the key into the song database and the tags into the
// file when it is an MP3. The playlist and the tag writer belong to the
// library, beside this one, so the program installs them as services. GUI
// thread only.
#include <wx/string.h>

class wxSizer;
class wxWindow;

constexpr int kTagPathId = 10061;
constexpr int kTagTitleLabelId = 10062;
constexpr int kTagTitleId = 10063;
constexpr int kTagArtistLabelId = 10064;
constexpr int kTagArtistId = 10065;
constexpr int kTagAlbumLabelId = 10066;
constexpr int kTagAlbumId = 10067;
constexpr int kTagKeyLabelId = 10068;
constexpr int kTagKeyId = 10069;
constexpr int kTagTrackLabelId = 10070;
constexpr int kTagTrackId = 10071;
constexpr int kTagYearLabelId = 10072;
constexpr int kTagYearId = 10073;
constexpr int kTagGenreLabelId = 10074;
constexpr int kTagGenreId = 10075;
constexpr int kTagCommentLabelId = 10076;
constexpr int kTagCommentId = 10077;

// The key list's entries, key index 0 ("-") to 24.
constexpr int kTagKeyEntryCount = 25;
extern const char* const TagKeyEntries[kTagKeyEntryCount];

// The texts of one playlist row the editor shows and changes.
struct TTagEditorRow {
  wxString path, title, artist, album, key, track, year, genre, comment;
};

// The texts of a row, as bits of a set of changed texts.
constexpr unsigned kTagEditTitle = 1u << 0;
constexpr unsigned kTagEditArtist = 1u << 1;
constexpr unsigned kTagEditAlbum = 1u << 2;
constexpr unsigned kTagEditKey = 1u << 3;
constexpr unsigned kTagEditTrack = 1u << 4;
constexpr unsigned kTagEditYear = 1u << 5;
constexpr unsigned kTagEditGenre = 1u << 6;
constexpr unsigned kTagEditComment = 1u << 7;

// What the editor reaches of the playlist and the tag writer; a null entry
// is skipped (no row to edit, nothing written).
struct TTagEditorServices {
  // The row under the playlist's main cursor and its index; 0 when there is
  // no playlist, no list or no row under the cursor.
  int (*readCursorRow)(int* index, TTagEditorRow* row) = nullptr;
  // Puts the row back at index and repaints the playlist.
  void (*writeRow)(int index, const TTagEditorRow& row) = nullptr;
  // Writes the texts of changed (kTagEdit... bits) into the MP3 at row.path
  // without ever leaving it half-written, and nothing else: the other tags
  // of the file stay as they are (the row may not have read them). 1 on
  // success.
  int (*saveMp3Tags)(const TTagEditorRow& row, unsigned changed) = nullptr;
};
void SetTagEditorServices(const TTagEditorServices* services);

// Group boxes "Filename" and "Tag info" with the fields, then Update and
// Cancel in one row.
wxSizer* BuildSongInfoLayout(wxWindow* parent, bool fit, bool setSizer);
// The group boxes' sizers of the last layout built, for relabelling.
wxSizer* TagFileNameBoxSizer();
wxSizer* TagInfoBoxSizer();

// The index of key text in the key list, ignoring case; -1 when none.
int FindTagKeyEntry(const wxString& key);
// A track or year the row takes: an optional sign, then digits only (an
// empty text counts).
bool IsTagNumberText(const wxString& text);
// Copies the dialog's edits into row. keyChoice is the key list's selection,
// keyAtOpening the one it had on opening. The kTagEdit... bits of the texts
// that changed; 0 when none did.
unsigned ApplyTagEdits(const TTagEditorRow& edited, int keyChoice, int keyAtOpening, TTagEditorRow& row);

// Control callback of `list_tag_edit` (arguments ignored).
void RunTagEditorDialog(int value, int userData, int deck);
