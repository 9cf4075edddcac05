/*
 * Checks the text helpers mostly through tables of input and expected output. Several loops first
 * fill the output with junk, so a helper that writes nothing would fail. The tests share no state
 * and can run in any order. Null pointers are part of what is checked: they give a default result
 * or have no effect.
 */
#include "common/TextHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

// Position divided by rate gives seconds: 44100 * 75 + 22050 at 44100 is 75.5, so 01:15.5. The
// fraction is cut and not rounded, as 441 * 7 is 0.07 seconds and prints .0 with one digit. A
// negative position or a rate of 50 gives an empty text.
TEST(TextHelpers, TimeText) {
  struct Case {
    int64_t position;
    int rate;
    int tenths;
    const char* expected;
  } cases[] = {
      {44100LL * 75 + 22050, 44100, 1, "01:15.5"},
      {44100LL * 75 + 22050, 44100, 0, "01:15.50"},
      {44100LL * 75 + 22050, 50, 0, ""},
      {-1, 44100, 0, ""},
      {0, 44100, 0, "00:00.00"},
      {44100LL * 60 * 125, 44100, 0, "125:00.00"},  // minutes are not limited to two digits
      {441 * 7, 44100, 1, "00:00.0"},
  };
  for (const auto& c : cases) {
    char out[32] = "junk";
    FormatTimeText(c.position, c.rate, out, c.tenths);
    EXPECT_STREQ(out, c.expected) << c.position << " at " << c.rate;
  }
  FormatTimeText(0, 44100, nullptr, 0);  // a null out does nothing

  char two[8];
  FormatTwoDigits(7, two);
  EXPECT_STREQ(two, "07");
  FormatTwoDigits(12, two);
  EXPECT_STREQ(two, "12");
}

// A text without '#' or with too few digits gives opaque black, not an error. With seven digits
// the last one is no full alpha pair, so #FF80001 keeps alpha 255.
TEST(TextHelpers, HexColours) {
  struct Case {
    const char* text;
    unsigned char r, g, b, a;
  } cases[] = {
      {"#FF8000", 255, 128, 0, 255},
      {"#ff800040", 255, 128, 0, 64},
      {"FF8000", 0, 0, 0, 255},
      {"#FFF", 0, 0, 0, 255},
      {"#FF80001", 255, 128, 0, 255},
      {"#GG8000", 0, 128, 0, 255},  // a non-hex digit counts as 0
      {nullptr, 0, 0, 0, 255},
  };
  for (const auto& c : cases) {
    unsigned char r = 9, g = 9, b = 9, a = 9;
    ParseHexColour(c.text, &r, &g, &b, &a);
    EXPECT_EQ(r, c.r) << (c.text ? c.text : "null");
    EXPECT_EQ(g, c.g) << (c.text ? c.text : "null");
    EXPECT_EQ(b, c.b) << (c.text ? c.text : "null");
    EXPECT_EQ(a, c.a) << (c.text ? c.text : "null");
  }
  float f[4];
  ParseHexColourF(f, "#FF000080");
  EXPECT_FLOAT_EQ(f[0], 1.0f);
  EXPECT_FLOAT_EQ(f[1], 0.0f);
  EXPECT_FLOAT_EQ(f[3], 128 / 255.0f);
}

TEST(TextHelpers, Trims) {
  struct Case {
    const char* in;
    const char* spaces;      // TrimSpaces (isspace)
    const char* whitespace;  // TrimWhitespace (tab, LF, CR, blank)
  } cases[] = {
      {" a ", "a", "a"},
      {"\t\n", "", ""},
      {"", "", ""},
      {"\v a b \f", "a b", "\v a b \f"},
      {"\r\nx y\r\n", "x y", "x y"},
  };
  for (const auto& c : cases) {
    char a[64];
    char b[64];
    // Both trimmers edit their argument in place, so each gets its own writable copy of the
    // literal.
    std::strcpy(a, c.in);
    std::strcpy(b, c.in);
    TrimSpaces(a);
    TrimWhitespace(b);
    EXPECT_STREQ(a, c.spaces);
    EXPECT_STREQ(b, c.whitespace);
    char copy[64] = "junk";
    TrimSpacesCopy(c.in, copy);
    EXPECT_STREQ(copy, c.spaces);
  }
}

TEST(TextHelpers, ByteStringHelpers) {
  char text[] = "MiXeD 12";
  ToUpperInPlace(text);
  EXPECT_STREQ(text, "MIXED 12");
  ToLowerInPlace(text);
  EXPECT_STREQ(text, "mixed 12");
  ToUpperInPlace(nullptr);

  EXPECT_EQ(StrStrNoCase("The Quick Fox", "qUICK"), 1);
  EXPECT_EQ(StrStrNoCase("The Quick Fox", "slow"), 0);
  // Texts are taken up to 511 bytes: a match beyond that is not seen.
  std::string longText(600, 'a');
  longText += "needle";
  EXPECT_EQ(StrStrNoCase(longText.c_str(), "needle"), 0);

  EXPECT_EQ(HexDigitValue('9'), 9);
  EXPECT_EQ(HexDigitValue('a'), 10);
  EXPECT_EQ(HexDigitValue('F'), 15);
  EXPECT_EQ(HexDigitValue('g'), 0);

  char slotText[] = "x";
  char* slot = nullptr;
  // The slot receives a copy at its own address, so it does not depend on slotText afterwards. A
  // null text leaves the slot null.
  ReplaceStringCopy(&slot, slotText);
  ASSERT_NE(slot, nullptr);
  EXPECT_NE(slot, slotText);
  EXPECT_STREQ(slot, "x");
  ReplaceStringCopy(&slot, nullptr);
  EXPECT_EQ(slot, nullptr);
  ReplaceStringCopy(nullptr, "y");

  char buffer[16];
  char* end = CopyTextReturnEnd(buffer, "abc");
  // The result points one past the terminator, 3 + 1 = 4, so chained calls lay texts end to end
  // with a NUL after each.
  EXPECT_EQ(end, buffer + 4);
  end = CopyTextReturnEnd(end, "de");
  EXPECT_EQ(std::memcmp(buffer, "abc\0de\0", 7), 0);
}

TEST(TextHelpers, AlignmentAndFontStyle) {
  const char* names[] = {"center", "TOP", "TopRight", "right", "bottomright",
                         "bottom", "bottomleft", "left", "topleft"};
  // The code is the index in this list: 0 for the centre, then clockwise from the top.
  // GetAlignedOffset below takes the same codes.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(ParseAlignment(names[i]), i) << names[i];
  EXPECT_EQ(ParseAlignment("middle"), -1);
  EXPECT_EQ(ParseAlignment(nullptr), -1);
  EXPECT_EQ(ParseFontStyle("Bold"), 0);
  EXPECT_EQ(ParseFontStyle("italic"), 1);
  EXPECT_EQ(ParseFontStyle("ItalicBold"), 2);
  EXPECT_EQ(ParseFontStyle("bolditalic"), 2);
  EXPECT_EQ(ParseFontStyle("regular"), -1);
  EXPECT_EQ(ParseFontStyle(nullptr), -1);

  // Outer 100x50, inner 20x10: dx 80, dy 40; offsets (1, 2) are added.
  const float expected[10][2] = {{40, 20}, {40, 0}, {80, 0}, {80, 20}, {80, 40},
                                 {40, 40}, {0, 40}, {0, 20}, {0, 0},   {0, 0}};
  for (int code = 0; code < 10; ++code) {
    float x = -1, y = -1;
    // The last round passes the unknown code 42, which places the inner box at 0, 0 before the
    // offsets. Centring halves the gaps: 80 / 2 + 1 = 41 and 40 / 2 + 2 = 22.
    GetAlignedOffset(code == 9 ? 42 : code, 100, 50, 20, 10, &x, &y, 1, 2);
    EXPECT_FLOAT_EQ(x, expected[code][0] + 1) << code;
    EXPECT_FLOAT_EQ(y, expected[code][1] + 2) << code;
  }

  EXPECT_EQ(IsPointInRect(0, 0, 0, 0, 10, 10), 1);
  // The far edges belong to the rectangle.
  EXPECT_EQ(IsPointInRect(10, 10, 0, 0, 10, 10), 1);
  EXPECT_EQ(IsPointInRect(11, 5, 0, 0, 10, 10), 0);
  EXPECT_EQ(IsPointInRect(5, -1, 0, 0, 10, 10), 0);
}
