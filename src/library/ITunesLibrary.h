#pragma once
// Reading the music library file another music player keeps (an XML
// property list): its playlists for the browser and the pick dialog, and its
// tracks for the track lists. The file is only ever read, and it is streamed:
// libraries of 50-100 MB are never held as a tree. GUI thread only.
#include <wx/string.h>

#include <vector>

class CQVAbstractList;

// One listed playlist, in file order.
struct TITunesPlaylist {
  wxString FName;  // with " (smart list)" for smart playlists
  wxString FPersistentId;
  int FId = -1;
  int FVisible = 1;
  int FIsDistinguished = 0;
  int FSmart = 0;
};

// The entries of the pick dialog: names and the playlist id of each entry.
struct TITunesChoiceEntries {
  std::vector<wxString> FNames;
  std::vector<int> FIds;
};

// Language texts this import shows.
constexpr int kTextITunesNotInstalled = 42;
constexpr int kTextAddSongsTitle = 79;

// The library file: the first of the candidate places under home that
// exists, else the first candidate. Always a path.
wxString FindITunesLibraryPathIn(const wxString& home);
// The same under the user's home folder.
wxString FindITunesLibraryPath();
// Fills the remembered library path when it is empty and tells whether that
// file exists.
bool ITunesLibraryExists();
// The remembered path (empty until first needed); setting it replaces it.
const wxString& GetITunesLibraryPath();
void SetITunesLibraryPath(const wxString& path);

// Fills the playlist records once per run (a later call keeps them).
void iTunesScanLists();
// Forgets the playlist records (at exit).
void ClearITunesPlaylists();
const std::vector<TITunesPlaylist>& GetITunesPlaylists();
// For an index of a record: its name and id; past the end (or before the
// start): "-", -1 and the returned number of records. Either out may be null.
int GetITunesPlaylistName(int index, wxString* name, int* id);

// Reads every playlist of the file at path. With choice: emptied and filled
// with "iTunes Library" (id 0) followed by each listed playlist. With
// trackIds and a wanted id above 0: the track ids of that playlist are
// appended. With records: each listed playlist is appended. 1 when the file
// was read; on 0 nothing given is changed.
int ScanForPlaylists(TITunesChoiceEntries* choice, const wxString& path, int wantedId, std::vector<int>* trackIds,
                     std::vector<TITunesPlaylist>* records);

// Asks the user through the dialog gateway for the whole library or one
// playlist. 1 when confirmed (playlistId: the playlist, 0 for the whole
// library; trackIds: its tracks, sorted), 0 when cancelled.
int ChooseITunesPlaylist(const wxString& path, std::vector<int>& trackIds, int& playlistId, int& cancelled);
// Appends the whole library, or with ask the playlist the user picks, to
// list. A missing library file is reported to the user.
void ImportITunesPlaylist(CQVAbstractList* list, int ask);
// Appends the index-th listed playlist to list (the whole library past the
// end).
void LoadITunesPlaylist(int index, CQVAbstractList* list);

// Appends every playable track of the remembered library file to list, in
// library order; with a wanted id above 0 and trackIds given, only the tracks
// whose ids are in trackIds (each once). Returns the rows appended; a file
// that does not read appends nothing.
int parseITunesXML(CQVAbstractList* list, const std::vector<int>* trackIds, int wantedId);

// The path a track's location names; empty (not playable) when the location
// is not a local file URL or holds a NUL or another control character.
wxString ITunesLocationToPath(const wxString& location);
