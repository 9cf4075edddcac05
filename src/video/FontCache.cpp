/*
 * Finds installed fonts through fontconfig and keeps the FTGL fonts made from them in two fixed
 * tables, one per font kind. GetCachedFont returns a cached font or makes one, adding a hold
 * either way; ReleaseCachedFont takes a hold off but leaves the font cached for the next request.
 * Replacement picks an entry without holds, so a caller's pointer stays valid while held, until
 * EmptyFontCache deletes everything.
 */
#include "video/FontCache.h"

#include <FTGL/ftgl.h>
#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "common/DebugLog.h"

namespace {

// A null font marks a free entry; a font with 0 holds is still found by name but may be replaced.
struct FontEntry {
  FTFont* font = nullptr;
  char faceName[kFontFaceNameBytes] = {};
  int holds = 0;
};

FontEntry g_textured[kFontCacheEntries];
FontEntry g_pixmap[kFontCacheEntries];

FontEntry* Table(int textured) { return textured ? g_textured : g_pixmap; }

// fontconfig's best face for the name (it always offers one when any font is
// installed).
std::string NearestFontFile(const char* faceName) {
  std::string file;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(faceName));
  if (!pattern) return file;
  // fontconfig expects both substitutions to be done before FcFontMatch.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* path = nullptr;
    // The path belongs to match, so it is copied before match is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
      file = reinterpret_cast<const char*>(path);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

}  // namespace

int FindFontFile(const char* faceName, std::string* fileName) {
  if (!faceName || !*faceName || !fileName) return 0;
  const size_t length = std::strlen(faceName);
  // An empty pattern restricts nothing, so the list holds all installed fonts.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  int found = 0;
  for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
        FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
      continue;
    // Comparing just the length of faceName makes this a prefix match: "Arial" also accepts "Arial
    // Black" if that is listed first.
    if (strncasecmp(reinterpret_cast<const char*>(family), faceName, length) == 0) {
      *fileName = reinterpret_cast<const char*>(file);
      found = 1;
    }
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

FTFont* GetCachedFont(const char* faceName, int textured) {
  if (!faceName) return nullptr;
  char name[kFontFaceNameBytes];
  // Cut to the length the table stores, so that a long name finds its own entry again.
  std::snprintf(name, sizeof name, "%s", faceName);
  FontEntry* table = Table(textured);
  for (int i = 0; i < kFontCacheEntries; ++i)
    if (table[i].font && std::strcmp(table[i].faceName, name) == 0) {
      ++table[i].holds;
      return table[i].font;
    }
  // The first free entry, else the first one nobody holds.
  int slot = -1;
  for (int i = 0; i < kFontCacheEntries && slot < 0; ++i)
    if (!table[i].font) slot = i;
  for (int i = 0; i < kFontCacheEntries && slot < 0; ++i)
    if (table[i].holds == 0) slot = i;
  if (slot < 0) {
    DebugLog("font cache full (every font held): FONT '%s' not added", name);
    return nullptr;
  }
  std::string file;
  if (!FindFontFile(name, &file)) file = NearestFontFile(name);
  FTFont* font = nullptr;
  if (!file.empty()) {
    if (textured)
      font = new FTBufferFont(file.c_str());
    else
      font = new FTPixmapFont(file.c_str());
    if (font->Error()) {
      delete font;
      font = nullptr;
    }
  }
  if (!font) {
    DebugLog("font '%s' cannot be made (file:'%s')", name, file.c_str());
    return nullptr;
  }
  // The old font goes only now that the new one exists; a failure above leaves the entry as it
  // was. For a free entry this deletes null, which does nothing.
  delete table[slot].font;
  table[slot].font = font;
  std::snprintf(table[slot].faceName, sizeof table[slot].faceName, "%s", name);
  table[slot].holds = 1;
  DebugLog("added FONT '%s' (textured=%d) to cache pos %d (file:'%s')", name, textured, slot,
           file.c_str());
  return font;
}

void ReleaseCachedFont(FTFont* font) {
  if (!font) return;
  // Both tables are searched by pointer, so the caller need not say which kind the font is; an
  // unknown font is ignored.
  for (FontEntry* table : {g_textured, g_pixmap})
    for (int i = 0; i < kFontCacheEntries; ++i)
      if (table[i].font == font && table[i].holds > 0) {
        --table[i].holds;
        return;
      }
}

void EmptyFontCache() {
  for (FontEntry* table : {g_textured, g_pixmap})
    for (int i = 0; i < kFontCacheEntries; ++i) {
      delete table[i].font;
      table[i] = FontEntry();
    }
}

int GetCachedFontCount(int textured) {
  int count = 0;
  for (int i = 0; i < kFontCacheEntries; ++i) count += Table(textured)[i].font ? 1 : 0;
  return count;
}
