// The XML data files read at start-up: byte 0 picks the song database, the
// preferences file or a language file, the rest is the file. Each file that
// reads is written back and read again, as the next start would.
#include <wx/string.h>

#include <cstdint>

#include "FuzzSupport.h"
#include "common/LanguageTexts.h"
#include "common/QVPreferences.h"
#include "common/SongDatabase.h"
#include "skin/vocabulary/LanguageVocabulary.h"

namespace {

void SongDatabase(const std::string& path) {
  const wxString file = wxString::FromUTF8(path.c_str());
  LoadSongDatabase(file);
  TQVSongRecord record;
  GetSongRecord("a.mp3", record);
  const wxString copy = wxString::FromUTF8((path + ".out").c_str());
  SaveSongDatabase(copy);
  LoadSongDatabase(copy);
  SaveSongDatabase(copy);
}

void Preferences(const std::string& path) {
  QVPreferences store(nullptr, nullptr);
  if (!store.Load(path.c_str())) return;
  char text[kPrefTextSize];
  store.GetString("Language", text);
  const std::string copy = path + ".out";
  store.Save(copy.c_str());
  QVPreferences again(nullptr, nullptr);
  again.Load(copy.c_str());
}

void Language(const std::string& path) {
  const wxString file = wxString::FromUTF8(path.c_str());
  CheckLanguageFile(file, 0);
  if (LoadLanguageFile(file)) {
    for (int id = 0; id < 4; ++id) {
      GetLanguageText(id);
      GetActionLabel(id);
      GetActionHint(id);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  InstallSkinLanguageVocabulary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  switch (data[0] % 3) {
    case 0: SongDatabase(hmfuzz::WriteInput(data + 1, size - 1, "db.zrx")); break;
    case 1: Preferences(hmfuzz::WriteInput(data + 1, size - 1, "prefs.xml")); break;
    default: Language(hmfuzz::WriteInput(data + 1, size - 1, "language.xml")); break;
  }
  hmfuzz::ClearScratch();
  return 0;
}
