// Key names and wheel codes as users type them and files carry them.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "analysis/KeyCode.h"
#include "analysis/MusicalKey.h"
#include "analysis/KeyIndex.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = hmfuzz::Text(data, size);
  char name[8];  // the size KeyIndexToName writes
  KeyIndexToName(KeyIndexFromName(text.c_str()), name);

  const MusicalKey* key = parseKeyName(text.c_str());
  if (!key) std::abort();
  char out[kKeyNameSize];
  key->Name(true, out);
  key->FlatName(true, out);
  key->NoteAndModeName(true, out);
  key->CodeAndName(out);
  key->DetuneText(out);
  key->KeyCodeOf()->Text(true, out);
  key->KeyCodeOf()->PaddedText(out);
  if (!key->IsKnown()) return 0;
  // One key, one object: asking again for what was made gives it back.
  if (MusicalKeyCache::GetOrCreate(key->Tonic(), key->Mode()) != key) std::abort();
  // A plain major or minor key's name is one the key index reads.
  key->SharpName(false, out);
  if ((key->Mode() == kModeIonian || key->Mode() == kModeAeolian) && std::strchr(out, ' ') == nullptr &&
      KeyIndexFromName(out) == 0)
    std::abort();
  return 0;
}
