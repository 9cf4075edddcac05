// Texts broken into lines that fit a width, measured here one unit per
// character so that every break can be checked by eye.
#include <gtest/gtest.h>

#include "skin/windows/TextWrapping.h"

namespace {

int Characters(const wxString& text) { return static_cast<int>(text.length()); }

struct WrapCase {
  const char* text;
  int width;
  const char* lines;
};

TEST(TextWrapping, BreaksAtBlanksThenInsideLongWordsAfterTheirSeparators) {
  const WrapCase cases[] = {
      {"short text", 20, "short text"},
      {"the file could not be read", 10, "the file\ncould not\nbe read"},
      {"kept\nbreaks stay", 20, "kept\nbreaks stay"},
      {"'/home/dj/Documents/Playlists/warm-up.zrl' was set aside", 16,
       "'/home/dj/\nDocuments/\nPlaylists/warm-\nup.zrl' was set\naside"},
      {"aaaaaaaaaaaaaaaaaaaaaaaaa", 10, "aaaaaaaaaa\naaaaaaaaaa\naaaaa"},
      {"ab/cdefghijkl", 10, "ab/cdefghi\njkl"},  // a separator too early is passed over
      {"abc", 0, "a\nb\nc"},                     // never stuck on a line too narrow for anything
      {"", 10, ""},
  };
  for (const WrapCase& c : cases) {
    const wxString wrapped = WrapTextToWidth(c.text, c.width, Characters);
    EXPECT_EQ(wrapped, c.lines) << c.text;
    wxString joined = wrapped;
    joined.Replace("\n", "");
    wxString original = c.text;
    original.Replace("\n", "");
    original.Replace(" ", "");
    joined.Replace(" ", "");
    EXPECT_EQ(joined, original) << "nothing lost: " << c.text;
  }
}

}  // namespace
