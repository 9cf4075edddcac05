/*
 * Pins down the string class's behaviour, including results that callers may not expect: how paths
 * are split, how capacity grows, and how conversions treat short buffers and locales. Results are
 * mostly compared as UTF-8 through U8, which uses the class's stream output. Log capture covers
 * the self-assignment warning and the path-part dump.
 */
#include "common/QVString.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <sstream>
#include <string>

#include "support/LogCapture.h"
#include "support/ScopedLocale.h"

namespace {
std::string U8(const QVString& s) {
  std::ostringstream out;
  out << s;
  return out.str();
}
}  // namespace

TEST(QVString, PathParts) {
  // The extension is whatever follows the last dot, even one in a folder name, so "/dir.old/file"
  // gives "old/file" and the joined name becomes "file.old/file". A lone "/" is its own name and
  // path, and a backslash is an ordinary character.
  struct Case {
    const char* text;
    const char* ext;
    const char* name;
    const char* path;
    const char* pathAndName;
    const char* nameAndExt;
  } cases[] = {
      {"/dir/file.ext", "ext", "file", "/dir", "/dir/file", "file.ext"},
      {"/dir.old/file", "old/file", "file", "/dir.old", "/dir.old/file", "file.old/file"},
      {"file.tar.gz", "gz", "file.tar", "", "file.tar", "file.tar.gz"},
      {"/dir/", "", "", "/dir", "/dir", ""},
      {"C:/", "", "", "C:", "C:", ""},
      {"/", "", "/", "/", "/", "/"},
      {".hidden", "hidden", "", "", "", ".hidden"},
      {"", "", "", "", "", ""},
      {"back\\slash.mp3", "mp3", "back\\slash", "", "back\\slash", "back\\slash.mp3"},
  };
  for (const auto& c : cases) {
    const QVString s(c.text);
    EXPECT_EQ(U8(s.getExt()), c.ext) << c.text;
    EXPECT_EQ(U8(s.getName()), c.name) << c.text;
    EXPECT_EQ(U8(s.getPath()), c.path) << c.text;
    EXPECT_EQ(U8(s.getPathAndName()), c.pathAndName) << c.text;
    EXPECT_EQ(U8(s.getNameAndExt()), c.nameAndExt) << c.text;
  }
}

TEST(QVString, Substrings) {
  const QVString s("abcdef");
  // A count of -1 means up to the end, and a count that is too large is cut there. A start before
  // 0 or past the end gives an empty string.
  struct Case {
    int start, count;
    const char* expected;
  } cases[] = {{2, -1, "cdef"}, {2, 0, ""}, {2, 2, "cd"}, {4, 10, "ef"}, {6, -1, ""}, {7, 1, ""}, {-1, 2, ""}};
  for (const auto& c : cases) EXPECT_EQ(U8(s.mid(c.start, c.count)), c.expected) << c.start << "," << c.count;
  EXPECT_EQ(U8(s.right(2)), "ef");
  EXPECT_EQ(U8(s.left(3)), "abc");
  EXPECT_EQ(s.endsWith(QVString("def")), 1);
  EXPECT_EQ(s.endsWith(QVString("abd")), 0);
  EXPECT_EQ(s.endsWith(QVString("xabcdef")), 0);
  EXPECT_EQ(s.find(QVString("cd")), 2);
  EXPECT_EQ(s.find(QVString("x")), -1);
  EXPECT_EQ(s.contains(QVString("CD")), 0);
  EXPECT_EQ(s.containsNoCase(QVString("CD")), 1);
}

TEST(QVString, CapacityRules) {
  // The count depends on the source: UTF-8 text includes the terminator, so "abc" gives 4, while
  // wide and wxString sources give the bare length.
  EXPECT_EQ(QVString().capacity(), 1);
  EXPECT_EQ(QVString("abc").capacity(), 4);  // UTF-16 units with the terminator
  EXPECT_EQ(QVString("a\xF0\x9F\x8E\xB5").capacity(), 4);  // a surrogate pair counts twice
  EXPECT_EQ(QVString(L"abc").capacity(), 3);
  EXPECT_EQ(QVString(wxString("abcd")).capacity(), 4);

  QVString s;
  const QVString longer("a longer text");
  s = longer;
  EXPECT_EQ(s.capacity(), longer.capacity());
  s = QVString("ab");
  EXPECT_EQ(s.capacity(), longer.capacity());  // never shrinks
  EXPECT_EQ(U8(s), "ab");
  const QVString copy(s);
  EXPECT_EQ(copy.capacity(), s.capacity());
  // A copy takes over the capacity but has its own buffer, so changing one string does not touch
  // the other.
  EXPECT_NE(copy.data(), s.data());

  QVString a("ab");   // capacity 3
  a += QVString("cd");  // + 3
  EXPECT_EQ(a.capacity(), 6);
  EXPECT_EQ(U8(a), "abcd");
  EXPECT_EQ(U8(QVString("x") + QVString("y")), "xy");

  hmtest::LogCapture log;
  // Assigning through a reference avoids the warning some compilers give for a plain
  // self-assignment.
  QVString& self = a;
  a = self;
  EXPECT_TRUE(log.Contains("warning: operator= same object"));
  EXPECT_EQ(U8(a), "abcd");
}

TEST(QVString, ConversionsAndComparisons) {
  const QVString s("Bj\xC3\xB6rk");
  char out[8];
  EXPECT_EQ(s.toUTF8(out, 8), 7);  // 6 bytes and the terminator fit in 7
  EXPECT_STREQ(out, "Bj\xC3\xB6rk");
  // The size has to be greater than the 7 bytes needed; 7 itself gives 0 and an empty text.
  EXPECT_EQ(s.toUTF8(out, 7), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(s.toWxString(), wxString::FromUTF8("Bj\xC3\xB6rk"));
  EXPECT_EQ(s.length(), 5);

  EXPECT_EQ(QVString("  42abc").toInt(), 42);
  EXPECT_EQ(QVString("-7").toInt(), -7);
  EXPECT_EQ(QVString("x").toInt(), 0);
  EXPECT_DOUBLE_EQ(QVString("128.25").toDouble(), 128.25);

  EXPECT_LT(QVString("abc").compare(QVString("abd")), 0);
  EXPECT_GT(QVString("b").compare(QVString("B")), 0);
  EXPECT_EQ(QVString("ABC").compare(QVString("ABC")), 0);
  EXPECT_EQ(QVString("Bj\xC3\x96RK").compareNoCase(s), 0);
  EXPECT_LT(QVString("apple").compareNoCase(QVString("BANANA")), 0);

  // The literal is split because a hex escape takes in every hex digit after it, and the "e" would
  // become part of the number.
  QVString m("Stra\xC3\x9F" "e \xC3\x84");
  m.makeUpper();
  EXPECT_EQ(U8(m), "STRA\xC3\x9F" "E \xC3\x84");  // simple mapping: sharp s stays
  m.makeLower();
  EXPECT_EQ(U8(m), "stra\xC3\x9F" "e \xC3\xA4");

  QVString p("/music");
  EXPECT_EQ(p.hasSeparatorAtEnd(), 0);
  p.addSeparatorAtEnd();
  // The second call adds nothing, since the separator is already there.
  p.addSeparatorAtEnd();
  EXPECT_EQ(U8(p), "/music/");
  EXPECT_EQ(p.hasSeparatorAtEnd(), 1);
  QVString empty;
  empty.addSeparatorAtEnd();
  EXPECT_EQ(U8(empty), "/");
  EXPECT_EQ(QVString("a ").hasSpaceAtEnd(), 1);
  EXPECT_EQ(QVString("").hasSpaceAtEnd(), 0);
}

TEST(QVString, NumbersIgnoreTheUserLocale) {
  HM_USE_LOCALE(german, "de_DE.UTF-8");
  // A conversion that followed the German decimal comma would stop at the point and give 128.
  EXPECT_DOUBLE_EQ(QVString("128.25").toDouble(), 128.25);
  QVString upper("\xC3\xA9t\xC3\xA9");
  upper.makeUpper();
  EXPECT_EQ(U8(upper), "\xC3\x89T\xC3\x89");
}

TEST(QVString, TestFileFunctionsLogsTheParts) {
  hmtest::LogCapture log;
  QVString("/dir/file.ext").testFileFunctions();
  const auto m = log.Messages();
  // ASSERT stops the test here if the count is wrong, so the indexing below stays within the list.
  ASSERT_EQ(m.size(), 6u);
  EXPECT_EQ(m[0], "testFileFunctions '/dir/file.ext' hasSeparatorAtEnd=0");
  EXPECT_EQ(m[1], "  getExt() = 'ext'");
  EXPECT_EQ(m[2], "  getName() = 'file'");
  EXPECT_EQ(m[3], "  getPath() = '/dir'");
  EXPECT_EQ(m[4], "  getPathAndName() = '/dir/file'");
  EXPECT_EQ(m[5], "  getNameAndExt() = 'file.ext'");
}
