/*
 * Checks a bag of name and text pairs with a fixed capacity, in which values are stored as text
 * and converted when read. Typed getters take a fallback for absent names, and typed setters write
 * text that the getters can read back whatever the locale. Copies are independent of their source.
 */
#include "common/QVAttributeBag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/QVString.h"
#include "support/ScopedLocale.h"

TEST(QVAttributeBag, FirstMatchWinsAndCapacityIsHundredPairs) {
  QVAttributeBag bag;
  bag.Add("x", "1");
  // Add appends without looking for the name, so the earlier pair hides this one. SetString below
  // changes the pair that lookup finds.
  bag.Add("x", "2");
  bag.Add("X", "3");
  EXPECT_EQ(bag.GetInt("x", 0), 1);
  EXPECT_EQ(bag.GetInt("X", 0), 3);  // names are case-sensitive
  bag.SetString("x", "5");
  EXPECT_EQ(bag.GetInt("x", 0), 5);

  QVAttributeBag full;
  for (int i = 0; i < QVAttributeBag::kMaxPairs; ++i)
    full.Add(("n" + std::to_string(i)).c_str(), std::to_string(i).c_str());
  // A full bag drops new names silently, through Add and SetString alike, but existing names can
  // still be changed.
  full.Add("extra", "1");
  EXPECT_EQ(full.GetInt("extra", -7), -7);
  full.SetString("another", "1");
  EXPECT_EQ(full.GetInt("another", -7), -7);
  full.SetString("n99", "990");
  EXPECT_EQ(full.GetInt("n99", 0), 990);

  full.Add(nullptr, "1");
  full.Clear();
  EXPECT_EQ(full.GetInt("n0", -1), -1);
  full.Add("after", "1");  // room again after Clear
  EXPECT_EQ(full.GetInt("after", 0), 1);
}

TEST(QVAttributeBag, TypedGetters) {
  QVAttributeBag bag;
  bag.Add("yes", "yes");
  bag.Add("True", "True");
  bag.Add("one", "1");
  // Reading skips the leading blank and stops at the first character that is no digit, giving -12.
  bag.Add("num", " -12abc");
  bag.Add("align", "TopRight");
  bag.Add("style", "nonsense");
  // The digits are red, green, blue and alpha: 80 is 128 and 40 is 64, each divided by 255.
  bag.Add("colour", "#FF800040");
  struct BoolCase {
    const char* name;
    int expected;
  } bools[] = {{"yes", 1}, {"True", 1}, {"one", 0}, {"absent", 7}, {nullptr, 7}};
  // The fallback comes back unchanged for an absent or null name; a present value that isn't a
  // yes, such as "1", gives 0.
  for (const auto& c : bools) EXPECT_EQ(bag.GetBool(c.name, 7), c.expected) << (c.name ? c.name : "null");

  EXPECT_EQ(bag.GetInt("num", 0), -12);
  EXPECT_EQ(bag.GetInt(nullptr, 4), 4);
  EXPECT_EQ(bag.GetAlignment("align", 9), 2);
  // A present but unknown style gives -1; the fallback serves absent names only.
  EXPECT_EQ(bag.GetFontStyle("style", 9), -1);
  EXPECT_EQ(bag.GetFontStyle("absent", 9), 9);
  EXPECT_EQ(bag.GetQVString("absent", "dflt").compare(QVString("dflt")), 0);

  float rgba[4];
  bag.GetColour("colour", rgba, nullptr);
  EXPECT_FLOAT_EQ(rgba[1], 128 / 255.0f);
  EXPECT_FLOAT_EQ(rgba[3], 64 / 255.0f);
  bag.GetColour("absent", rgba, nullptr);
  EXPECT_EQ(rgba[0], 0.0f);
  EXPECT_EQ(rgba[3], 1.0f);
  const float fallback[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  bag.GetColour("absent", rgba, fallback);
  EXPECT_EQ(rgba[2], 0.3f);
}

TEST(QVAttributeBag, GetStringIsBoundedAndKeepsCharactersWhole) {
  QVAttributeBag bag;
  bag.Add("name", "Bj\xC3\xB6rk");  // "Björk"
  char out[100];
  // The size includes the terminator. Size 4 leaves three bytes, which would split the two-byte
  // letter, so only "Bj" is kept; size 6 leaves room for that letter and the "r".
  struct Case {
    int size;
    const char* expected;
  } cases[] = {{100, "Bj\xC3\xB6rk"}, {6, "Bj\xC3\xB6r"}, {4, "Bj"}, {3, "Bj"}, {1, ""}};
  for (const auto& c : cases) {
    bag.GetString("name", out, c.size, "dflt");
    EXPECT_STREQ(out, c.expected) << c.size;
  }
  bag.GetString("absent", out, sizeof out, "dflt");
  EXPECT_STREQ(out, "dflt");
  bag.GetString("absent", out, sizeof out, nullptr);
  EXPECT_STREQ(out, "");
  std::strcpy(out, "keep");
  // A null name leaves the output untouched, unlike an absent one, and a size of 0 allows no write
  // at all.
  bag.GetString(nullptr, out, sizeof out, "dflt");
  bag.GetString("name", out, 0, "dflt");
  EXPECT_STREQ(out, "keep");
  bag.GetString("name", nullptr, 10, "dflt");  // no crash
}

TEST(QVAttributeBag, SettersWriteLocaleIndependentTextAndCopiesAreDeep) {
  // German writes a decimal comma, so the point in "0.50000" shows that the locale is not used.
  HM_USE_LOCALE(locale, "de_DE.UTF-8");
  QVAttributeBag bag;
  bag.SetFloat("f", 0.5f);
  bag.SetInt("i", -3);
  bag.SetBool("b", 1);
  // 0.5 becomes 127.5, rounded to 128 or hex 80; 2.0 is limited to FF.
  bag.SetColour("c", 1.0f, 0.5f, 0.0f, 2.0f);  // out-of-range components are clamped
  char out[32];
  bag.GetString("f", out, sizeof out, "");
  EXPECT_STREQ(out, "0.50000");
  EXPECT_FLOAT_EQ(bag.GetFloat("f", 0), 0.5f);
  bag.GetString("i", out, sizeof out, "");
  EXPECT_STREQ(out, "-3");
  bag.GetString("b", out, sizeof out, "");
  EXPECT_STREQ(out, "yes");
  bag.GetString("c", out, sizeof out, "");
  EXPECT_STREQ(out, "#FF8000FF");

  QVAttributeBag copy(bag);
  bag.SetInt("i", 8);
  EXPECT_EQ(copy.GetInt("i", 0), -3);
  QVAttributeBag assigned;
  assigned.Add("old", "1");
  assigned = bag;
  // Assignment replaces the whole content, so the earlier pair is gone.
  EXPECT_EQ(assigned.GetInt("old", -1), -1);
  EXPECT_EQ(assigned.GetInt("i", 0), 8);
  QVAttributeBag& self = assigned;
  // Assigning a bag to itself must not clear it before copying.
  assigned = self;
  EXPECT_EQ(assigned.GetInt("i", 0), 8);
}
