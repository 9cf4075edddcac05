// The track lists a user opens or the library reads: byte 0 picks a list
// file (".zrl", read, written back and read again as the next start would),
// an M3U playlist (".m3u", or ".m3u8" in UTF-8) or the music library's
// property list (every playlist, and the tracks of the playlist byte 1
// names); the rest is the file.
#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "library/CQVAbstractList.h"
#include "library/ITunesLibrary.h"

namespace {

void ListFile(const std::string& path) {
  CQVAbstractList list;
  if (!list.LoadListContents(wxString::FromUTF8(path.c_str()), 1)) return;
  const wxString copy = wxString::FromUTF8((path + ".out").c_str());
  list.SaveListContents(copy, 1);
  CQVAbstractList again;
  again.LoadListContents(copy, 1);
}

void M3u(const std::string& path) {
  // Entries go to the list's loader, which stops with the list.
  CQVAbstractList list;
  list.LoadListContents(wxString::FromUTF8(path.c_str()), 1);
}

void PropertyList(const std::string& path, int wanted) {
  TITunesChoiceEntries choice;
  std::vector<int> tracks;
  std::vector<TITunesPlaylist> records;
  ScanForPlaylists(&choice, wxString::FromUTF8(path.c_str()), wanted, &tracks, &records);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  switch (data[0] % 4) {
    case 0: ListFile(hmfuzz::WriteInput(data + 2, size - 2, "list.zrl")); break;
    case 1: M3u(hmfuzz::WriteInput(data + 2, size - 2, "list.m3u")); break;
    case 2: M3u(hmfuzz::WriteInput(data + 2, size - 2, "list.m3u8")); break;
    default: PropertyList(hmfuzz::WriteInput(data + 2, size - 2, "library.xml"), data[1]); break;
  }
  hmfuzz::ClearScratch();
  return 0;
}
