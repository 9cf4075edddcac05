/*
 * Replaces an old control name by its new one and tells the deck, 0 or 1, by which of the pair's
 * two old names matched; other names are copied unchanged with deck -1.
 */
#include "skin/vocabulary/LegacyControlNames.h"

#include <cstring>
#include <string_view>

#include "common/Utf.h"

namespace {

// Copies text into out (size bytes, size > 0) with its terminator; text may
// overlap out.
void CopyBounded(std::string_view text, char* out, std::size_t size) {
  // One byte is kept for the terminator; size 0 would wrap round here.
  const std::size_t length = Utf8PrefixLength(text, size - 1);
  std::memmove(out, text.data(), length);
  out[length] = '\0';
}

}  // namespace

void MapLegacyControlName(const char* inName, char* outName, std::size_t outSize, int* outDeck) {
  const std::string_view name = inName ? inName : "";
  const char* mapped = nullptr;
  int deck = -1;
  for (const TQVLegacyControlName& pair : g_legacyControlNames) {
    if (name == pair.oldNameA || name == pair.oldNameB) {
      mapped = pair.newName;
      deck = name == pair.oldNameA ? 0 : 1;
      break;
    }
  }
  // Reported even without a name buffer.
  if (outDeck) *outDeck = deck;
  if (outName == nullptr || outSize == 0) return;
  CopyBounded(mapped ? std::string_view(mapped) : name, outName, outSize);
}
