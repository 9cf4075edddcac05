// The browser's files in the Database folder: byte 0 picks "lists.zrx" (every
// saved list with its display settings) or "favs.zrx" (the favourite
// folders); the rest is the file. Its records are read and put on lists as
// the browser does, each list's file must lie directly inside the Playlists
// or Database folder, and the file saved from them must read back and save
// the same, as the next start and shutdown would.
#include <wx/string.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "library/BrowserFileRecords.h"
#include "library/CQVAbstractList.h"

namespace {

wxString Path(const std::string& path) { return wxString::FromUTF8(path.c_str()); }

// A list's file is a plain name in one of the two folders.
void CheckListFile(const wxString& data, const wxString& file) {
  if (file.empty()) return;
  for (const char* folder : {"Playlists/", "Database/"}) {
    const wxString inside = data + folder;
    if (!file.StartsWith(inside)) continue;
    const wxString name = file.Mid(inside.length());
    if (name.empty() || name == "." || name == ".." || name.Find('/') != wxNOT_FOUND) break;
    return;
  }
  __builtin_trap();
}

std::string SaveLists(const std::vector<TQVListsEntry>& entries) {
  const wxString data = Path(hmfuzz::ScratchFolder() + "/");
  std::ostringstream out;
  for (const TQVListsEntry& entry : entries) {
    if (entry.FType < 0 || entry.FType > 4) continue;
    CQVAbstractList list;
    list.SetName(entry.FName);
    CheckListFile(data, ListsEntryFile(data, entry, list.GetName()));
    ApplyListsEntry(list, entry);
    WriteListsEntry(out, list, entry.FType, wxString());
  }
  return hmfuzz::XmlFileText("lists", out.str());
}

std::string SaveFavorites(const std::vector<TQVFavorite>& favorites) {
  std::ostringstream out;
  for (const TQVFavorite& favorite : favorites) WriteFavorite(out, favorite);
  return hmfuzz::XmlFileText("favs", out.str());
}

void Lists(const std::string& path) {
  std::vector<TQVListsEntry> entries;
  if (!ReadListsFile(Path(path), &entries)) return;
  hmfuzz::CheckSavedAgain("lists.zrx.out", [&] { return SaveLists(entries); },
                          [&](const std::string& copy) { return ReadListsFile(Path(copy), &entries) == 1; });
}

void Favorites(const std::string& path) {
  std::vector<TQVFavorite> favorites;
  if (!ReadFavoritesFile(Path(path), &favorites)) return;
  hmfuzz::CheckSavedAgain("favs.zrx.out", [&] { return SaveFavorites(favorites); },
                          [&](const std::string& copy) { return ReadFavoritesFile(Path(copy), &favorites) == 1; });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if (data[0] % 2 == 0)
    Lists(hmfuzz::WriteInput(data + 1, size - 1, "lists.zrx"));
  else
    Favorites(hmfuzz::WriteInput(data + 1, size - 1, "favs.zrx"));
  hmfuzz::ClearScratch();
  return 0;
}
