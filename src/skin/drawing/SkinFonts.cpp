/*
 * Looks up skin font words in one fixed table and builds toolkit fonts from the row found. The
 * size lookup and the font creation share the same search and clamping, so both agree on the point
 * size for the same words. Family and alignment words are changed in place, so callers must pass
 * writable buffers rather than literals.
 */
#include "skin/drawing/SkinFonts.h"

#include <wx/font.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/TextHelpers.h"

namespace {

struct SkinFontFamily {
  const char* keyword;  // null for the default family
  const char* faceName;
  int points[kSkinFontSizeCount];
};

// The default family has to stay first, as FamilyOf falls back to row 0; its null keyword is
// skipped in the search.
const SkinFontFamily kFamilies[] = {
    {nullptr, "Arial", {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 32, 36, 40}},
    {"times", "Times New Roman", {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 32, 36, 40}},
    {"small", "Arial", {4, 4, 5, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}},
    {"courier", "Courier", {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 32, 36, 40}},
    {"couriernew", "Courier New", {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 32, 36, 40}},
    {"symbol", "Symbol", {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 32, 36, 40}},
};

// The keyword is compared lower-cased, as the caller's text is changed.
const SkinFontFamily& FamilyOf(const char* lowered) {
  if (lowered) {
    for (const auto& f : kFamilies)
      if (f.keyword && std::strcmp(f.keyword, lowered) == 0) return f;
  }
  return kFamilies[0];
}

const SkinFontFamily& LowerAndFind(char* family) {
  if (family) ToLowerInPlace(family);
  return FamilyOf(family);
}

}  // namespace

int NormalizeSkinFontSizeIndex(int sizeIndex, int defaultIndex) {
  // Only -1 takes the default; -2 is clamped to 0, and a default of 20 to 14.
  if (sizeIndex == -1) sizeIndex = defaultIndex;
  return std::clamp(sizeIndex, 0, kSkinFontSizeCount - 1);
}

int GetSkinFontPointSize(char* family, int sizeIndex) {
  return LowerAndFind(family).points[std::clamp(sizeIndex, 0, kSkinFontSizeCount - 1)];
}

int PointsToPixels(int points) {
  const float factor = 4.0f / 3.0f;
  // 10 points give 13.33, so 14 pixels. Rounding the product to float matters: the factor lies
  // slightly above 4/3, yet 9 points land on exactly 12, where a wider type would make ceil return
  // 13.
  const float product = static_cast<float>(points) * factor;
  return static_cast<int>(std::ceil(product));
}

wxFont CreateSkinFont(char* family, int sizeIndex, int italic, int underline, int bold) {
  const SkinFontFamily& f = LowerAndFind(family);
  return wxFont(f.points[std::clamp(sizeIndex, 0, kSkinFontSizeCount - 1)], wxFONTFAMILY_ROMAN,
                italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL,
                bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL, underline != 0,
                wxString::FromUTF8(f.faceName));
}

wxFont* NewSkinFont(char* family, int sizeIndex, int italic, int underline, int bold) {
  return new wxFont(CreateSkinFont(family, sizeIndex, italic, underline, bold));
}

int GetSkinAlignment(char* alignment) {
  if (!alignment) return 0;
  ToUpperInPlace(alignment);
  if (std::strcmp(alignment, "CENTER") == 0) return 1;
  if (std::strcmp(alignment, "RIGHT") == 0) return 2;
  return 0;
}
