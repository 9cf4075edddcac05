// Font, size, alignment, colour and key words of skin files.
#include <gtest/gtest.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

#include <string>

#include "skin/vocabulary/KeyNames.h"
#include "skin/drawing/SkinColours.h"
#include "skin/drawing/SkinFonts.h"
#include "support/WxTestApp.h"

using hmtest::WxAppTest;

namespace {

// A writable copy, as the skin readers hand their attribute buffers over.
struct Text {
  // A std::string cannot hold null, so isNull keeps a null argument apart from an empty one and
  // lets one table carry both cases.
  explicit Text(const char* text) : value(text ? text : ""), isNull(text == nullptr) {}
  // The pointer leads into value itself. It lasts only as long as this object, and what a callee
  // writes through it can be read back from value afterwards.
  char* get() { return isNull ? nullptr : value.data(); }
  std::string value;
  bool isNull;
};

}  // namespace

TEST(SkinFonts, PointSizeByFamilyKeywordAndSizeIndex) {
  struct Case {
    const char* family;
    int sizeIndex;
    // The expected size depends on both columns: index 14 is 7 points for "small" but 40 when the
    // family is null. Index 99 ends at the top entry, and -5 gives "courier" 8 points instead of
    // reading before the table.
    int points;
  } cases[] = {
      {"SMALL", 0, 4},    {"small", 14, 7}, {"Courier New", 0, 8},  // a blank: default
      {nullptr, 14, 40},  {"times", 7, 18}, {"CourierNew", 11, 28},
      {"symbol", 3, 11},  {"", 5, 14},      {"arial", 99, 40},  // clamped
      {"courier", -5, 8}, {"small", 2, 5},
  };
  for (const auto& c : cases) {
    // Each row gets a fresh copy, because the call writes to its argument and a string literal
    // must not be written to.
    Text family(c.family);
    EXPECT_EQ(GetSkinFontPointSize(family.get(), c.sizeIndex), c.points)
        << (c.family ? c.family : "(null)") << " " << c.sizeIndex;
  }
  Text upper("TIMES");
  GetSkinFontPointSize(upper.get(), 0);
  EXPECT_EQ(upper.value, "times");  // lower-cased in place

  // Sizes a skin gives: -1 is the caller's default, the rest is held in range.
  struct Index {
    // Only -1 selects the fallback. Another negative such as -2 is held at 0 even though the
    // fallback is 6, and 15 is held at 14, the last index.
    int given, fallback, expected;
  } indexes[] = {{-1, 6, 6}, {-1, 0, 0}, {3, 6, 3}, {15, 6, 14}, {-2, 6, 0}, {14, 0, 14}};
  for (const auto& i : indexes)
    EXPECT_EQ(NormalizeSkinFontSizeIndex(i.given, i.fallback), i.expected) << i.given;
}

TEST(SkinFonts, PointsToPixelsRoundsUpTheSinglePrecisionProduct) {
  // The values fit four pixels to three points, rounded up: 10 points make 13.3 and so 14 pixels,
  // while 9 and 12 points must give 12 and 16 without gaining one.
  const int cases[][2] = {{1, 2}, {8, 11}, {9, 12}, {10, 14}, {12, 16}, {40, 54}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(PointsToPixels(c[0]), c[1]) << c[0];
}

TEST(SkinFonts, AlignmentWords) {
  struct Case {
    const char* text;
    // 0 stands for left and also for whatever is not recognised, so "middle", "centre", empty and
    // null cannot be told from "left". Case does not matter.
    int alignment;
  } cases[] = {{"center", 1}, {"CENTER", 1}, {"Right", 2}, {"left", 0},
               {"middle", 0}, {"", 0},       {nullptr, 0}, {"centre", 0}};
  for (const auto& c : cases) {
    Text text(c.text);
    EXPECT_EQ(GetSkinAlignment(text.get()), c.alignment) << (c.text ? c.text : "(null)");
  }
}

TEST(SkinColours, ParseOnlyHashAndSixDigits) {
  struct Case {
    const char* text;
    // set tells whether a valid colour comes back. The form alone decides that: "#GG0000" has the
    // hash and six characters, so it is valid with red 0, while one trailing blank makes "#FF8000
    // " invalid.
    bool set;
    int r, g, b;
  } cases[] = {
      {"#ff8000", true, 255, 128, 0}, {"#FF8000", true, 255, 128, 0}, {"#FF8000 ", false, 0, 0, 0},
      {"ff8000", false, 0, 0, 0},     {"#GG0000", true, 0, 0, 0},     {"#0a0B0c", true, 10, 11, 12},
      {"#fff", false, 0, 0, 0},       {"", false, 0, 0, 0},           {nullptr, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const wxColour colour = ParseSkinColour(c.text);
    const char* shown = c.text ? c.text : "(null)";
    // ASSERT leaves the test here, so the channels below are not compared when validity is already
    // wrong.
    ASSERT_EQ(colour.IsOk(), c.set) << shown;
    if (!c.set) continue;
    EXPECT_EQ(colour.Red(), c.r) << shown;
    EXPECT_EQ(colour.Green(), c.g) << shown;
    EXPECT_EQ(colour.Blue(), c.b) << shown;
    EXPECT_EQ(colour.Alpha(), 255) << shown;
  }
}

TEST(SkinColours, BlendTruncatesTowardsZero) {
  // Red rises while green and blue fall, so that negative steps are covered too. Rounding down
  // instead of cutting would give green 50 and blue 132 at the half-way point, not 51 and 133.
  const wxColour a(0, 100, 255), b(255, 0, 10);
  struct Case {
    // The weight t is 255 * position / range. For range 3 and position 1 it is 85: green is 100 -
    // 33 = 67 and blue is 255 - 81 = 174, both fractions cut.
    int range, position, r, g, bl;
  } cases[] = {
      {10, 0, 0, 100, 255},
      {10, 10, 255, 0, 10},
      // t = 127: green 100 + (127 * -100 / 255 = -49.8, cut to -49),
      // blue 255 + (127 * -245 / 255 = -122.02, cut to -122).
      {2, 1, 127, 51, 133},
      {3, 1, 85, 67, 174},   // t = 85
      {0, 5, 0, 100, 255},   // no range: the first colour
      {10, 20, 255, 0, 10},  // held at the end
  };
  for (const auto& c : cases) {
    const wxColour mixed = BlendSkinColours(a, b, c.range, c.position);
    EXPECT_EQ(mixed.Red(), c.r) << c.range << "/" << c.position;
    EXPECT_EQ(mixed.Green(), c.g) << c.range << "/" << c.position;
    EXPECT_EQ(mixed.Blue(), c.bl) << c.range << "/" << c.position;
    EXPECT_EQ(mixed.Alpha(), 255);
  }
}

TEST(KeyNames, NamesWithModifierPrefixes) {
  struct Case {
    // In modifiers, 1 adds CTRL, 2 ALT, 4 SHIFT and 8 CMD, with CTRL before ALT when both are set.
    // The special keys are numbered from code 193, so 212 becomes 212 - 192 = 20.
    int character, code, modifiers;
    const char* name;
  } cases[] = {
      {9, 9, 0, "TAB"},
      {1, 1, 0, "A"},  // Ctrl+A arrives as code 1
      {'a', 65, 4, "SHIFT+A"},
      {'x', 88, 1 | 2, "CTRL+ALT+X"},
      {0, 366, 1, "CTRL+PAGEUP"},
      {0, 334, 0, "NMULTIPLY"},
      {0, 387, 0, "NMULTIPLY"},
      {0, 193, 0, "SPECIAL01"},
      {0, 212, 0, "SPECIAL20"},
      {0, 324, 0, "N0"},
      {0, 363, 8, "CMD+F24"},
      {0, 395, 0x10, "WINMENU"},  // bit 0x10 adds nothing
      {0, 0, 0, "NUL"},
      {0x00e9, 0x00e9, 0, "\xc3\x89"},  // the character itself, upper case
  };
  for (const auto& c : cases) {
    wxString name;
    GetKeyName(c.character, c.code, c.modifiers, name);
    // Comparing UTF-8 bytes keeps the accented letter independent of the locale the test runs in.
    EXPECT_EQ(std::string(name.utf8_str().data()), c.name) << c.code;
  }
}

TEST_F(WxAppTest, SkinFontsTakeTheTablesFaceAndPointSize) {
  Text family("CourierNew");
  // The family is given without a blank, as in the table, yet the font must report the real face
  // name with one. The three last arguments switch on bold, italic and underline together.
  const wxFont font = CreateSkinFont(family.get(), 2, 1, 1, 1);
  EXPECT_EQ(font.GetPointSize(), 10);
  EXPECT_EQ(font.GetFaceName(), "Courier New");
  EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_ITALIC);
  EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_TRUE(font.GetUnderlined());
  Text plain("times");
  // This variant returns a heap object that belongs to the caller, hence the delete at the end.
  // Size index -1 gives 8 points here.
  wxFont* owned = NewSkinFont(plain.get(), -1, 0, 0, 0);
  EXPECT_EQ(owned->GetPointSize(), 8);
  EXPECT_EQ(owned->GetFaceName(), "Times New Roman");
  EXPECT_EQ(owned->GetWeight(), wxFONTWEIGHT_NORMAL);
  delete owned;
}
