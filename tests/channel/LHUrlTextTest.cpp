/*
 * Checks URL escaping and text classification with small input and output tables: incomplete or
 * non-hex escapes stay as they are, and a plus sign is not read as a space.
 */
#include "channel/LHUrlText.h"

#include <gtest/gtest.h>

TEST(LHUrlTextTest, DecodesAndEncodes) {
  const struct {
    const char* in;
    const char* out;
  } decoded[] = {{"a%20b", "a b"}, {"%2f%2F", "//"}, {"a+b", "a+b"}, {"50%", "50%"},
                 {"x%4", "x%4"},   {"%zz", "%zz"},   {"%41%", "A%"}};
  for (const auto& c : decoded) EXPECT_EQ(LHUrlDecode(c.in), c.out) << c.in;
  // Even the dot is escaped, and text beyond ASCII is escaped byte by byte.
  EXPECT_EQ(LHUrlEncode("Rock & Roll.mp3"), "Rock%20%26%20Roll%2Emp3");
  EXPECT_EQ(LHUrlEncode("\xC3\xA9"), "%C3%A9");
  EXPECT_EQ(LHUrlDecode(LHUrlEncode("a/b?c=d&e")), "a/b?c=d&e");
}

TEST(LHUrlTextTest, TrueTextsAndControlCharacters) {
  for (const char* t : {"1", "T", "yes", "true", "Y"}) EXPECT_EQ(IsTrueText(t), 1) << t;
  for (const char* f : {"", "0", "no", "false", " yes"}) EXPECT_EQ(IsTrueText(f), 0) << f;
  EXPECT_EQ(HasControlCharacters("a\nb"), 1);
  EXPECT_EQ(HasControlCharacters("a\x7f"), 1);
  EXPECT_EQ(HasControlCharacters("a b"), 0);
}
