#include "library/BuildListElement.h"

#include <wx/string.h>

#include <memory>
#include <string>

#include "analysis/KeyIndex.h"
#include "common/QVFileSystem.h"
#include "common/SongDatabase.h"
#include "common/WxText.h"
#include "library/SongTagInfo.h"
#include "library/TQVListElement.h"

namespace {

bool IsKey(int index) { return index >= 1 && index <= 24; }

// Stores key in the record of name unless the record already has one; the
// key the record holds afterwards (key itself without a database).
int WriteBackKey(const wxString& name, int key) {
  int result = key;
  UpdateSongRecord(name, [&](TQVSongRecord& record) {
    if (!IsKey(record.FPitchKey)) record.FPitchKey = key;
    result = record.FPitchKey;
  });
  return result;
}

int TagKey(const wxString& text) {
  if (text.empty()) return 0;
  return KeyIndexFromName(text.utf8_str().data());
}

}  // namespace

int BuildListElement(const wxString& path, TQVListElement* element, int readTags, SongTagInfo* reader) {
  if (!element) return 0;
  // Only regular files: a device, a pipe or a folder named like a song is
  // never opened (links are followed to what they name).
  const bool cdTrack = path.EndsWith("$");
  if (!cdTrack && !QVFileSystem::IsRegularFile(path.utf8_str().data())) return 0;
  if (!IsPlayableMediaFile(path, 0)) return 0;

  std::unique_ptr<SongTagInfo> temporary;
  if (!reader) {
    temporary = std::make_unique<SongTagInfo>();
    reader = temporary.get();
  }
  TQVListElement& e = *element;
  reader->Open(path, readTags, 0);
  // Column 0 and the three other texts start empty; one block for them all.
  wxString texts[kListColumnCount];
  for (int column = 1; column < kListColumnCount; ++column) reader->GetField(column, texts[column]);
  reader->Close();
  e.FTexts.SetAll(texts, kListColumnCount);

  e.FSortMarks = e.FIsNew = e.FExplicit = e.FLoaded = e.FLengthMs = e.FSelected = 0;
  e.FGenreIds[0] = e.FGenreIds[1] = e.FGenreIds[2] = -1;
  e.FMediaType = GetMediaType(path);
  e.FFade = -1;
  e.FHighlight = -1;
  e.FClipValues = TQVClipValues();
  e.FRowColour = wxColour();

  wxString name;
  GetFullFileName(path, name);
  const wxString& keyText = texts[kColumnKey];
  TQVSongRecord record;
  if (GetSongRecord(name, record)) {
    if (record.FBpm > 0) e.SetBPMText(record.FBpm);
    e.FLengthMs = record.FDurationMs;
    e.SetTimeText(record.FDurationMs);
    int key = record.FPitchKey;
    if (!IsKey(key)) {
      const int tagKey = TagKey(keyText);
      if (tagKey >= 1) key = WriteBackKey(name, tagKey);
    }
    e.SetKeyText(key);
  } else {
    const int tagKey = TagKey(keyText);
    if (tagKey >= 1) e.SetKeyText(WriteBackKey(name, tagKey));
  }

  if (e.FGenreIds[0] < 0) e.FGenreIds[0] = GetGenreIndex(e.GetText(kColumnGenre));
  e.InvalidateTextCache();
  return 1;
}
