// MP3 files as they come: their tags read into list columns, then new tags
// written through the safe copy. A refused write must leave the file as it
// was, byte for byte.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzSupport.h"
#include "library/SongTagInfo.h"
#include "library/SongTagSaving.h"

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  hmfuzz::ClearScratch();
  const std::string path = hmfuzz::WriteInput(data, size, "song.mp3");
  const wxString wxPath = wxString::FromUTF8(path.c_str());

  wxString columns[kListColumnCount];
  SongTagInfo tags;
  if (tags.Open(wxPath, 1, 0) != 1) std::abort();  // an ".mp3" path is always taken
  for (int field = 0; field < kListColumnCount; ++field) tags.GetField(field, columns[field]);
  tags.Close();

  columns[kColumnTitle] = "Title";
  columns[kColumnTrack] = "12";
  if (SaveMp3TagsSafely(wxPath, columns, ColumnBit(kColumnTitle) | ColumnBit(kColumnTrack)) == 0) {
    const std::string after = ReadBytes(path);
    if (after.size() != size || (size > 0 && after.compare(0, size, reinterpret_cast<const char*>(data), size) != 0))
      std::abort();
  }
  return 0;
}
