#pragma once
// The font, size and alignment words of skin files. A family keyword
// ("times", "small", "courier", "couriernew", "symbol"; any other word is the
// default family) and a size index 0 to 14 give a face name and a point size.
// GUI thread (the font objects are the toolkit's).
class wxFont;

constexpr int kSkinFontSizeCount = 15;

// Size index as a skin gives it: -1 (not given) becomes defaultIndex, any
// other value is clamped to 0..14.
int NormalizeSkinFontSizeIndex(int sizeIndex, int defaultIndex);
// Point size of the table for the keyword (lower-cased in place; null is the
// default family) and the size index (clamped to 0..14).
int GetSkinFontPointSize(char* family, int sizeIndex);
// Smallest integer not below points * 4/3 in single precision: the pixel
// height of a point size at 96 dots per inch.
int PointsToPixels(int points);
// A font of the table's point size and face, roman family, with the given
// style flags. NewSkinFont's result belongs to the caller.
wxFont* NewSkinFont(char* family, int sizeIndex, int italic, int underline, int bold);
wxFont CreateSkinFont(char* family, int sizeIndex, int italic, int underline, int bold);
// "CENTER" 1, "RIGHT" 2, anything else 0 (left); upper-cased in place.
int GetSkinAlignment(char* alignment);
