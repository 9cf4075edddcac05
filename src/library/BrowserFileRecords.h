#pragma once
// The records of the browser's two files in the Database folder: "lists.zrx"
// (every saved list with its display settings) and "favs.zrx" (the favourite
// folders), read and written apart from the browser, so that a damaged file
// can be tried on them without a window; and the file names of the lists.
// Plain functions on the caller's data: any one thread at a time (the
// browser's is the GUI thread).
#include <wx/string.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "library/TQVBrowserTree.h"
#include "library/TQVListElement.h"

class CQVAbstractList;

// One "list" element of lists.zrx; -1 (0 for the columns) where the file
// gives no value.
struct TQVListsEntry {
  wxString FName;
  wxString FFile;
  int FType = -1;  // 0 a user playlist; 1 to 4 the database, Explorer, history, Automix
  int FMainCursor = -1;
  int FNextCursor = -1;
  int FSortBlocked = -1;
  int FResizeBlocked = -1;
  int FSortColumn = -1;
  int FSortAscending = -1;
  int FView[4] = {-1, -1, -1, -1};
  int FWidth[kListColumnCount] = {};
  int FVisible[kListColumnCount] = {};
};

struct TQVFavorite {
  wxString FName;
  wxString FPath;
  int32_t FType = kNodeFavoriteFolder;
};

// A name read from a file or given by the user, checked before it becomes
// part of a path: no separator, not "." or "..", no control character.
bool IsSafeListFileName(const wxString& name);
// The file name of a user playlist: every character that is not an ASCII
// letter, digit, hyphen, underscore, full stop, parenthesis or blank becomes
// "_" (one per UTF-8 byte of the character).
wxString MakeListFileName(const wxString& name);

// Reads lists.zrx. 1 when it parses with the root "lists" (its "list"
// elements in entries, in file order); 0 otherwise, entries left empty.
int ReadListsFile(const wxString& path, std::vector<TQVListsEntry>* entries);
// The entry's settings on the list: cursors, locks, sort state, view
// positions and the columns wider than 10 pixels.
void ApplyListsEntry(CQVAbstractList& list, const TQVListsEntry& entry);
// One "list" element for the list as it is now; file only when not empty.
void WriteListsEntry(std::ostream& out, CQVAbstractList& list, int type, const wxString& file);
// The list file an entry's list reads, always directly inside the Playlists
// folder (type 0, under listName unless the entry names a file of its own
// that is a plain ".zrl" name) or the Database folder (types 1 to 4); empty
// for any other type. data ends with its separator.
wxString ListsEntryFile(const wxString& data, const TQVListsEntry& entry, const wxString& listName);
// The file name of a built-in list of type 1 to 4 ("Database", "Explorer",
// "History", "Automix"); empty for other types. They do not depend on the
// language: a language text never becomes part of a path.
const char* BuiltInListFileName(int type);

// Reads favs.zrx. 1 when it parses with the root "favs" (its "fav" elements
// in favorites, in file order); 0 otherwise, favorites left empty.
int ReadFavoritesFile(const wxString& path, std::vector<TQVFavorite>* favorites);
// One "fav" element.
void WriteFavorite(std::ostream& out, const TQVFavorite& favorite);
