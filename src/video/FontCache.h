#pragma once
// FTGL fonts by face name, found through fontconfig and kept in two tables of
// kFontCacheEntries (textured buffer fonts and pixmap fonts).
//
// Threads: the render thread only. Holders give a font back with
// ReleaseCachedFont; an entry still held is never replaced.
#include <string>

class FTFont;

constexpr int kFontCacheEntries = 20;
constexpr int kFontFaceNameBytes = 128;

// The font of faceName (cut to 127 bytes), made on the first request: the
// file FindFontFile gives, else fontconfig's nearest face. When the table is
// full an entry nobody holds makes room; null when every entry is held or the
// font cannot be made. Each non-null result is one hold.
FTFont* GetCachedFont(const char* faceName, int textured);
void ReleaseCachedFont(FTFont* font);
// 1 and the file of the first installed face whose family begins with
// faceName (without regard to case); 0 when there is none.
int FindFontFile(const char* faceName, std::string* fileName);
// Deletes every cached font (held ones too: call at shutdown only).
void EmptyFontCache();
// Entries in use in one table (tests).
int GetCachedFontCount(int textured);
