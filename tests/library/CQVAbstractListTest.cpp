/*
 * Drives a playlist-like list through its public calls and checks the visible rows, the two
 * cursors, the selection count and the running total together, since an edit can touch all of
 * them. Rows are built from a title, and the expected order is written as a string of titles.
 * Searches and criteria only narrow what GetCount and GetElement show; the hidden rows come back
 * when the filter is cleared. One test lets a search show rows owned by other lists and deletes
 * those lists meanwhile. The song database is global, so the test that uses it loads it first and
 * saves it last.
 */
#include "library/CQVAbstractList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/SongDatabase.h"
#include "library/MediaFixtures.h"
#include "support/ScopedLocale.h"
#include "support/TempFolder.h"

using hmtest::Utf8;
using hmtest::Wx;

namespace {

// The file name is derived from the title, so a row titled "c" can later be addressed as "c.mp3".
// At the default length, the expected total is 1000 times the row count.
TQVListElement Row(const std::string& title, int lengthMs = 1000) {
  TQVListElement e;
  e.SetText(kColumnTitle, Wx(title));
  e.SetText(kColumnFileName, Wx("/music/" + title + ".mp3"));
  e.FLengthMs = lengthMs;
  return e;
}

// Index -1 appends, so the rows stand in the order of the titles given.
void Fill(CQVAbstractList& list, const std::vector<std::string>& titles) {
  for (const std::string& t : titles) list.InsertElement(Row(t), -1, "");
}

// The titles of the visible rows, separated by blanks.
std::string Titles(const CQVAbstractList& list) {
  std::string out;
  for (int i = 0; i < list.GetCount(); ++i) out += (i ? " " : "") + Utf8(list.GetElement(i)->GetText(kColumnTitle));
  return out;
}

// Gives "-" when the list has no element at the index, so a wrong index shows up as a failed
// comparison instead of a null access.
std::string TitleAt(const CQVAbstractList& list, int index) {
  const TQVListElement* e = list.GetElement(index);
  return e ? Utf8(e->GetText(kColumnTitle)) : "-";
}

}  // namespace

TEST(CQVAbstractList, NewListCursorsAndClamping) {
  CQVAbstractList list;
  EXPECT_EQ(list.GetMainCursor(), -1);
  EXPECT_EQ(list.GetNextCursor(), 0);
  // Indexes past the end clamp to the last row, which is -1 while the list is empty and 2 once it
  // holds three rows.
  list.SetMainCursor(5);
  EXPECT_EQ(list.GetMainCursor(), -1);  // empty list
  Fill(list, {"r0", "r1", "r2"});
  EXPECT_EQ(list.GetTotal(), 3000.0);
  list.SetMainCursor(5);
  EXPECT_EQ(list.GetMainCursor(), 2);
  // -1 is a valid value meaning no row and is kept, while other negative values clamp to the first
  // row.
  list.SetNextCursor(-7);
  EXPECT_EQ(list.GetNextCursor(), 0);
  list.SetNextCursor(-1);
  EXPECT_EQ(list.GetNextCursor(), -1);
  EXPECT_EQ(list.GetColumn(kColumnNumber).FAlignment, 2);
  EXPECT_EQ(list.GetColumn(kColumnArtist).FMayBeHidden, 0);
  EXPECT_EQ(list.GetColumn(kColumnFileName).FWidth, 200);
  // Clear leaves the next cursor at -1, not at the 0 a new list starts with.
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetMainCursor(), -1);
  EXPECT_EQ(list.GetNextCursor(), -1);
  EXPECT_EQ(list.GetTotal(), 0.0);
}

TEST(CQVAbstractList, RemoveKeepsTheCursorsOnTheirRows) {
  // A remove value of -1 means the row under the main cursor, and nothing goes if there is none.
  // The two cursors differ when a row above them goes: in the third case next drops from 4 to 3
  // and stays on r4, while main stays 2 and so now marks r3.
  const struct {
    int main, next, remove;
    int mainAfter, nextAfter;
    const char* rows;
  } cases[] = {
      {1, 2, -1, 1, 1, "r0 r2 r3 r4"},   // the next row keeps its element
      {4, 4, -1, 3, 3, "r0 r1 r2 r3"},   // the last row: both on the new last row
      {2, 4, 0, 2, 3, "r1 r2 r3 r4"},    // the main cursor keeps its number
      {-1, 2, 2, -1, 2, "r0 r1 r3 r4"},  // the next cursor marks the following row
      {0, 0, 9, 0, 0, "r0 r1 r2 r3 r4"}, // out of range: nothing
      {-1, 0, -1, -1, 0, "r0 r1 r2 r3 r4"},
  };
  for (const auto& c : cases) {
    CQVAbstractList list;
    Fill(list, {"r0", "r1", "r2", "r3", "r4"});
    list.SetMainCursor(c.main);
    list.SetNextCursor(c.next);
    list.RemoveElement(c.remove, 0);
    EXPECT_EQ(Titles(list), c.rows) << c.main << "/" << c.next << "/" << c.remove;
    EXPECT_EQ(list.GetMainCursor(), c.mainAfter) << c.main << "/" << c.next << "/" << c.remove;
    EXPECT_EQ(list.GetNextCursor(), c.nextAfter) << c.main << "/" << c.next << "/" << c.remove;
    EXPECT_EQ(list.GetTotal(), 1000.0 * list.GetCount());
  }

  CQVAbstractList list;
  Fill(list, {"r0", "r1", "r2", "r3"});
  // The value 1 selects a row and -1 toggles it, so r1 and r3 are selected here.
  list.SelectElement(1, 1);
  list.SelectElement(3, -1);
  list.SetMainCursor(0);
  // With a selection present the index 0 is ignored. Both cursors end at -1, although r0, the main
  // cursor's row, is still there.
  list.RemoveElement(0, 0);  // the selection goes, not the index
  EXPECT_EQ(Titles(list), "r0 r2");
  EXPECT_EQ(list.GetSelectedCount(), 0);
  EXPECT_EQ(list.GetMainCursor(), -1);
  EXPECT_EQ(list.GetNextCursor(), -1);
  EXPECT_EQ(list.GetTotal(), 2000.0);
  // The selection is now empty, so the index counts again and two calls empty the list.
  list.RemoveElement(0, 0);
  list.RemoveElement(0, 0);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetMainCursor(), -1);
  EXPECT_EQ(list.GetNextCursor(), -1);
}

TEST(CQVAbstractList, MovesCarryBothCursors) {
  enum Op { Up, Down, Top, Bottom };
  // The moved row is the one under the main cursor, and next follows its own row. Top with 3/1
  // lifts r3 to 0 and pushes r0 to r2 down, so next goes from 1 to 2; with 3/4 next lies below the
  // span and stays. A move past either end, or without a main cursor, changes nothing.
  const struct {
    Op op;
    int main, next;
    int mainAfter, nextAfter;
    const char* rows;
  } cases[] = {
      {Up, 2, 2, 1, 1, "r0 r2 r1 r3 r4"},     {Up, 2, 1, 1, 2, "r0 r2 r1 r3 r4"},
      {Up, 0, 3, 0, 3, "r0 r1 r2 r3 r4"},     {Down, 2, 3, 3, 2, "r0 r1 r3 r2 r4"},
      {Down, 2, 2, 3, 3, "r0 r1 r3 r2 r4"},   {Down, 4, 0, 4, 0, "r0 r1 r2 r3 r4"},
      {Top, 3, 1, 0, 2, "r3 r0 r1 r2 r4"},    {Top, 3, 3, 0, 0, "r3 r0 r1 r2 r4"},
      {Top, 3, 4, 0, 4, "r3 r0 r1 r2 r4"},    {Bottom, 1, 3, 4, 2, "r0 r2 r3 r4 r1"},
      {Bottom, 1, 1, 4, 4, "r0 r2 r3 r4 r1"}, {Bottom, 1, 0, 4, 0, "r0 r2 r3 r4 r1"},
      {Bottom, -1, 0, -1, 0, "r0 r1 r2 r3 r4"},
  };
  for (const auto& c : cases) {
    CQVAbstractList list;
    Fill(list, {"r0", "r1", "r2", "r3", "r4"});
    // The titles are already in order, so this changes no row. It only sets the sort column, so
    // that the check below can see whether the move reset it.
    list.SortByColumn(kColumnTitle, 1);
    list.SetMainCursor(c.main);
    list.SetNextCursor(c.next);
    if (c.op == Up) list.MoveElementUp();
    if (c.op == Down) list.MoveElementDown();
    if (c.op == Top) list.MoveElementToTop();
    if (c.op == Bottom) list.MoveElementToBottom();
    const std::string what = std::to_string(c.op) + " " + std::to_string(c.main) + "/" + std::to_string(c.next);
    EXPECT_EQ(Titles(list), c.rows) << what;
    EXPECT_EQ(list.GetMainCursor(), c.mainAfter) << what;
    EXPECT_EQ(list.GetNextCursor(), c.nextAfter) << what;
    // A real move breaks the sort order and must forget the sort column; a move without effect
    // must keep it.
    const bool moved = std::string(c.rows) != "r0 r1 r2 r3 r4";
    EXPECT_EQ(list.GetSortColumn(), moved ? -1 : kColumnTitle) << what;
  }
}

TEST(CQVAbstractList, SearchWordsAndMatching) {
  // Words are split at blanks and lowercased, including the umlaut, and empty ones are dropped.
  // Eight is the maximum: the ninth word "i" is lost.
  const struct {
    const char* text;
    std::vector<std::wstring> words;
  } splits[] = {
      {"  Foo    BAR ", {L"foo", L"bar"}},
      {"a b c d e f g h i", {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h"}},
      {"     ", {}},
      {"ÄRGER", {L"ärger"}},
  };
  for (const auto& c : splits) {
    CQVAbstractList list;
    Fill(list, {"one", "two"});
    // The arguments after the text keep the search within this list: no other lists, no slots,
    // none left out.
    list.SetSearchFilter(Wx(c.text), 0, nullptr, 0, -1);
    std::vector<std::wstring> words;
    for (int i = 0; i < list.GetSearchWordCount(); ++i) words.push_back(list.GetSearchWord(i));
    EXPECT_EQ(words, c.words) << c.text;
  }

  CQVAbstractList list;
  // Column -1 adds a row with nothing but its title and file name.
  auto add = [&](const char* title, int column, const char* text, int isNew = 0) {
    TQVListElement e = Row(title);
    if (column >= 0) e.SetText(column, Wx(text));
    e.FIsNew = isNew;
    list.InsertElement(e, -1, "");
  };
  add("CD", kColumnArtist, "AB");
  add("fresh", -1, "", 1);
  add("plain", kColumnComment, "brand new");
  add("tempo", kColumnBPM, "128.0");
  add("tonal", kColumnKey, "8A");
  add("dated", kColumnYear, "1999");
  add("Ärger", kColumnAlbum, "Ölfass");
  list.SetMainCursor(3);
  list.SetNextCursor(4);

  // All words of a search must match, though in different columns if need be: "ärger ölf" takes
  // one from the title and one from the album. BPM, key and year are also found with a letter in
  // front, as in b128. A blank text shows every row.
  const struct {
    const char* text;
    const char* rows;
  } searches[] = {
      {"bc", "CD"},  // texts are joined without a separator
      {"new", "fresh plain"},
      {"new brand", "plain"},  // two words: the new flag is not used
      {"b128", "tempo"},
      {"k8a", "tonal"},
      {"y1999", "dated"},
      {"ärger ölf", "Ärger"},
      {"   ", "CD fresh plain tempo tonal dated Ärger"},
      {"zzz", ""},
  };
  for (const auto& s : searches) {
    // Each search starts from the whole list, not from the rows the previous one left; otherwise
    // "new" after "bc" would find nothing.
    list.SetSearchFilter(Wx(s.text), 0, nullptr, 0, -1);
    EXPECT_EQ(Titles(list), s.rows) << s.text;
    // The main cursor is -1 during a search even when its old row is shown, as "tempo" is for
    // "b128".
    EXPECT_EQ(list.GetMainCursor(), -1);
    EXPECT_EQ(list.GetTotal(), 1000.0 * list.GetCount()) << s.text;
  }
  // Returns 1 only if a search was active. Clearing it brings back the cursor positions from
  // before the first search.
  EXPECT_EQ(list.ClearSearchFilter(), 1);
  EXPECT_EQ(list.ClearSearchFilter(), 0);
  EXPECT_EQ(list.GetCount(), 7);
  EXPECT_EQ(list.GetMainCursor(), 3);
  EXPECT_EQ(list.GetNextCursor(), 4);

  // A changed row is found under its new texts.
  TQVListElement changed;
  // Edits go through a copy, and SetElement is what makes the list take over the new texts for
  // searching.
  list.GetElementCopy(0, changed);
  changed.SetText(kColumnArtist, "Zed");
  list.SetElement(0, changed);
  list.SetSearchFilter("zed", 0, nullptr, 0, -1);
  EXPECT_EQ(Titles(list), "CD");
}

TEST(CQVAbstractList, CriteriaBounds) {
  // Row i takes entry i of both arrays. The values sit on and just beside the bounds used below,
  // with an empty and an unreadable year among them.
  const char* years[] = {"", "1989", "1990", "2005", "abc"};
  const char* bpms[] = {"", "095.0", "100.0", "100.1", "128.0"};
  CQVAbstractList list;
  for (int i = 0; i < 5; ++i) {
    TQVListElement e = Row(std::to_string(i));
    e.SetText(kColumnYear, years[i]);
    e.SetText(kColumnBPM, bpms[i]);
    e.FMediaType = i == 3 ? kMediaVideo : kMediaAudio;
    e.FIsNew = i == 4;
    e.SetText(kColumnArtist, i == 1 ? "Ann" : "Bob");
    // Genre 17 sits in the first slot of row 0 and the third slot of row 2, so the filter has to
    // look past the first slot.
    e.FGenreIds[0] = i == 0 ? 17 : -1;
    e.FGenreIds[2] = i == 2 ? 17 : 3;
    list.InsertElement(e, -1, "");
  }
  // Genre lists end with -1. A list holding only the end mark restricts nothing, just like a null
  // pointer.
  const int rock[] = {17, -1};
  const int any[] = {-1};
  // A bound of 0 is no bound, and both ends are inclusive: 1990 passes as lower and as upper
  // limit. BPM compares with its fraction, so 100.1 fails an upper limit of 100. Rows without a
  // year or BPM pass an upper limit but fail a lower one. The artist must match in case too.
  const struct {
    const int* genres;
    int media, yearFrom, yearTo, bpmFrom, bpmTo;
    const char* artist;
    int newOnly;
    const char* rows;
  } cases[] = {
      {nullptr, -1, 1990, 0, 0, 0, "", 0, "2 3"},
      {nullptr, -1, 0, 1990, 0, 0, "", 0, "0 1 2 4"},  // no year reads -1
      {nullptr, -1, 0, 0, 0, 100, "", 0, "0 1 2"},    // no BPM reads -1
      {nullptr, -1, 0, 0, 100, 0, "", 0, "2 3 4"},
      {nullptr, kMediaVideo, 0, 0, 0, 0, "", 0, "3"},
      {nullptr, -1, 0, 0, 0, 0, "", 1, "4"},
      {nullptr, -1, 0, 0, 0, 0, "Ann", 0, "1"},
      {nullptr, -1, 0, 0, 0, 0, "ann", 0, ""},
      {rock, -1, 0, 0, 0, 0, "", 0, "0 2"},
      {any, -1, 0, 0, 0, 0, "", 0, "0 1 2 3 4"},
      {rock, -1, 1990, 2010, 0, 0, "", 0, "2"},
  };
  for (const auto& c : cases) {
    list.SetCriteriaFilter(c.genres, c.media, c.yearFrom, c.yearTo, c.bpmFrom, c.bpmTo, Wx(c.artist), "",
                           c.newOnly);
    EXPECT_EQ(Titles(list), c.rows) << c.yearFrom << " " << c.yearTo << " " << c.bpmFrom << " " << c.bpmTo;
  }

  // A search works inside the criteria result and survives its changes.
  list.SetSearchFilter("bob", 0, nullptr, 0, -1);
  // Replaces the criteria under the running search: rows 2 to 4 have at least 100 BPM, and all
  // three are by Bob.
  list.SetCriteriaFilter(nullptr, -1, 0, 0, 100, 0, "", "", 0);
  EXPECT_EQ(Titles(list), "2 3 4");
  EXPECT_TRUE(list.IsSearchActive());
  // Inserted while both filters are active, the row goes to the end of the full list, which shows
  // only after the search is cleared as well.
  list.InsertElement(Row("late"), -1, "");
  list.ClearCriteriaFilter();
  EXPECT_EQ(Titles(list), "0 2 3 4");  // the inserted row matches no search word
  list.ClearSearchFilter();
  EXPECT_EQ(Titles(list), "0 1 2 3 4 late");
}

TEST(CQVAbstractList, StableSortBothWaysWithTheCursorsFollowing) {
  CQVAbstractList list;
  const char* titles[] = {"b", "A", "c", "a", "B"};
  for (int i = 0; i < 5; ++i) {
    TQVListElement e = Row(titles[i]);
    // The comment holds the row's original number, which identifies it after sorting, since titles
    // and years repeat.
    e.SetText(kColumnComment, Wx(std::to_string(i)));
    e.SetText(kColumnYear, i == 0 ? "999" : "2001");
    list.InsertElement(e, -1, "");
  }
  auto order = [&] {
    std::string out;
    for (int i = 0; i < list.GetCount(); ++i) out += Utf8(list.GetElement(i)->GetText(kColumnComment));
    return out;
  };
  // Each case sorts the order the previous one left, so the sequence of the table matters. Titles
  // compare without case. Ascending gives A a b B c, or 13042; descending from there gives 20413,
  // where the equal pairs 0,4 and 1,3 keep their order instead of being reversed.
  const struct {
    int column, ascending;
    const char* order;
    int main, next;  // where rows 2 and 4 went
  } cases[] = {
      {kColumnTitle, 1, "13042", 4, 3},
      {kColumnTitle, 0, "20413", 0, 2},
      {kColumnYear, 1, "24130", 0, 1},  // "2001" before "999"; equal years keep their order
      {kColumnYear, 0, "02413", 1, 2},
  };
  for (const auto& c : cases) {
    // Main cursor on row 2, next on row 4, wherever they are now.
    for (int i = 0; i < list.GetCount(); ++i) {
      const std::string tag = Utf8(list.GetElement(i)->GetText(kColumnComment));
      if (tag == "2") list.SetMainCursor(i);
      if (tag == "4") list.SetNextCursor(i);
    }
    list.SortByColumn(c.column, c.ascending);
    EXPECT_EQ(order(), c.order) << c.column << " " << c.ascending;
    EXPECT_EQ(list.GetMainCursor(), c.main);
    EXPECT_EQ(list.GetNextCursor(), c.next);
    // The indicator is 1 for ascending and 2 for descending, and the marks used on the rows must
    // be back at 0 after each sort.
    EXPECT_EQ(list.GetColumn(c.column).FSortIndicator, c.ascending ? 1 : 2);
    for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.GetElement(i)->FSortMarks, 0);
  }
  EXPECT_EQ(list.GetColumn(kColumnTitle).FSortIndicator, 0);

  // A row's changed text sorts under its new value.
  list.SortByColumn(kColumnTitle, 1);
  TQVListElement first;
  list.GetElementCopy(0, first);
  first.SetText(kColumnTitle, "zz");
  // The first row is "A" at this point; as "zz" it has to move to the end when the same column is
  // sorted again.
  list.SetElement(0, first);
  list.UpdateSongInfo("c.mp3", 128.0f, -1, -1, nullptr);  // BPM of row "c"
  list.SortByColumn(kColumnTitle, 1);
  EXPECT_EQ(TitleAt(list, 4), "zz");
  // Only "c" has a BPM, set through UpdateSongInfo, so a descending sort must bring it to the top.
  list.SortByColumn(kColumnBPM, 0);
  EXPECT_EQ(TitleAt(list, 0), "c");

  // Inserting at a fixed place can break the order, so the list no longer counts as sorted.
  list.InsertElement(Row("x"), 0, "");
  EXPECT_EQ(list.GetSortColumn(), -1);
  EXPECT_EQ(list.GetColumn(kColumnYear).FSortIndicator, 0);
}

TEST(CQVAbstractList, SortFollowsTheCollationOfTheLocale) {
  CQVAbstractList list;
  Fill(list, {"zebra", "Äpfel", "birne"});
  {
    // Under "C" the Ä comes after all ASCII letters; German collation files it with A, which moves
    // the row from last to first.
    hmtest::ScopedLocale plain("C");
    list.SortByColumn(kColumnTitle, 1);
    EXPECT_EQ(Titles(list), "birne zebra Äpfel");  // code points
  }
  HM_USE_LOCALE(locale, "de_DE.UTF-8");
  list.SortByColumn(kColumnTitle, 1);
  EXPECT_EQ(Titles(list), "Äpfel birne zebra");
}

TEST(CQVAbstractList, RemoveMissingFilesKeepsCdTracksAndDropsFolders) {
  hmtest::TempFolder folder;
  hmtest::TempFolder::WriteFile(folder / "here.mp3", "x");
  // Creates a folder whose name looks like a song. Its path exists, but it is no regular file and
  // must be dropped like a missing one.
  hmtest::TempFolder::WriteFile(folder / "dir.mp3/inside", "x");
  CQVAbstractList list;
  // The .cda$ path is never created on disk either, yet it has to stay.
  const std::string paths[] = {folder / "gone.mp3", folder / "here.mp3", folder / "dir.mp3",
                               folder / "cd/1234_Track01.cda$", folder / "gone2.mp3"};
  for (const std::string& p : paths) {
    TQVListElement e = Row(p.substr(p.rfind('/') + 1));
    e.SetText(kColumnFileName, Wx(p));
    list.InsertElement(e, -1, "");
  }
  list.SelectElement(4, 1);
  // Main starts on here.mp3, which moves from 1 to 0 as the row above goes. Next starts on the
  // folder's row and becomes -1, unlike in RemoveElement, where it passes to the following row.
  list.SetMainCursor(1);
  list.SetNextCursor(2);
  EXPECT_EQ(list.RemoveMissingFiles(), 3);
  EXPECT_EQ(Titles(list), "here.mp3 1234_Track01.cda$");
  EXPECT_EQ(list.GetMainCursor(), 0);   // stayed on its row
  EXPECT_EQ(list.GetNextCursor(), -1);  // its row went
  EXPECT_EQ(list.GetSelectedCount(), 0);
  EXPECT_EQ(list.GetTotal(), 2000.0);
  EXPECT_EQ(list.RemoveMissingFiles(), 0);
}

TEST(CQVAbstractList, UpdateSongInfoReachesEveryRowOfTheFile) {
  CQVAbstractList list;
  // Only the last part of the path is compared, as a whole and with case: the first two match,
  // while Song.mp3 and song.mp3.bak do not.
  const char* paths[] = {"/x/song.mp3", "/y/song.mp3", "/x/other.mp3", "/x/Song.mp3", "/x/song.mp3.bak"};
  for (const char* p : paths) {
    TQVListElement e = Row(p, 500);
    e.SetText(kColumnFileName, p);
    e.SetText(kColumnKey, "old");
    list.InsertElement(e, -1, "");
  }
  list.SetSearchFilter("/y/", 0, nullptr, 0, -1);  // hides all rows but one
  // Updates hidden rows as well. The total counts only visible rows, so it is 61000 here and 2 *
  // 61000 + 3 * 500 = 123500 once the search is cleared.
  list.UpdateSongInfo("song.mp3", 128.0f, 61000, 1, "8A");
  EXPECT_EQ(list.GetTotal(), 61000.0);
  list.ClearSearchFilter();
  EXPECT_EQ(list.GetTotal(), 2 * 61000.0 + 3 * 500.0);
  for (int i = 0; i < list.GetCount(); ++i) {
    const TQVListElement& e = *list.GetElement(i);
    const bool match = i < 2;
    EXPECT_EQ(Utf8(e.GetText(kColumnBPM)), match ? "128.0" : "") << i;
    EXPECT_EQ(Utf8(e.GetText(kColumnTime)), match ? "01:01" : "") << i;
    EXPECT_EQ(Utf8(e.GetText(kColumnKey)), match ? "8A" : "old") << i;
    EXPECT_EQ(e.FLengthMs, match ? 61000 : 500) << i;
    EXPECT_EQ(e.FLoaded, match ? 1 : 0) << i;
  }
  // Unknown BPM and duration: only the loaded flag; a "-" key leaves the key.
  list.UpdateSongInfo("song.mp3", -1.0f, -1, 0, "-");
  // A key that starts with "-" is ignored, and a BPM of 1 leaves the column empty, while the
  // length is still taken over.
  list.UpdateSongInfo("other.mp3", 1.0f, 2000, 1, "-x");
  EXPECT_EQ(list.GetElement(0)->FLoaded, 0);
  EXPECT_EQ(Utf8(list.GetElement(0)->GetText(kColumnBPM)), "128.0");
  EXPECT_EQ(Utf8(list.GetElement(2)->GetText(kColumnKey)), "old");
  EXPECT_EQ(Utf8(list.GetElement(2)->GetText(kColumnBPM)), "");
  EXPECT_EQ(list.GetElement(2)->FLengthMs, 2000);
  list.SetSearchFilter("b128", 0, nullptr, 0, -1);  // the search sees the new texts
  EXPECT_EQ(list.GetCount(), 2);
}

TEST(CQVAbstractList, SelectionHighlightAndSetElementKeepTheCountInStep) {
  CQVAbstractList list;
  Fill(list, {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"});
  list.SelectAll(0);
  EXPECT_EQ(list.GetSelectedCount(), 10);
  // With rows selected, the highlight goes to all of them and the index 2 is ignored.
  list.SetHighlight(4, 2);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(list.GetHighlight(i), 4);
  // SelectAll takes 0 to select and 1 to clear. The range then selects rows 2 to 4, and the toggle
  // takes row 3 out again.
  list.SelectAll(1);
  list.SelectRange(2, 4, 1);
  list.SelectElement(3, -1);
  EXPECT_EQ(list.GetSelectedCount(), 2);
  EXPECT_EQ(list.GetFirstSelected(), 2);
  EXPECT_EQ(list.GetLastSelected(), 4);
  // The argument 1 limits the iteration to selected rows; GetNextElement gives false at the end.
  list.ResetIterator(1);
  std::string seen;
  for (TQVListElement* e = nullptr; list.GetNextElement(e);) seen += Utf8(e->GetText(kColumnTitle));
  EXPECT_EQ(seen, "r2r4");

  TQVListElement row;
  list.GetElementCopy(7, row);
  // SetElement has to adjust the count and the total by the difference to the old row: one more
  // selected, and 10000 - 1000 + 3000 = 12000.
  row.FSelected = 1;
  row.FLengthMs = 3000;
  list.SetElement(7, row);
  EXPECT_EQ(list.GetSelectedCount(), 3);
  EXPECT_EQ(list.GetTotal(), 12000.0);
  row.FSelected = 0;
  list.SetElement(7, row);
  // Setting the same unselected row again must not lower the count a second time.
  list.SetElement(7, row);
  EXPECT_EQ(list.GetSelectedCount(), 2);
  list.SelectAll(1);
  list.SetHighlight(9, -1);  // no selection, no main cursor: nothing
  list.SetMainCursor(1);
  list.SetHighlight(9, -1);
  // Index -1 stands for the main cursor's row, and an index out of range reads as -1.
  EXPECT_EQ(list.GetHighlight(-1), 9);
  EXPECT_EQ(list.GetHighlight(42), -1);
}

TEST(CQVAbstractList, SongDatabaseFillsRowsAndTotals) {
  hmtest::TempFolder folder;
  ASSERT_EQ(LoadSongDatabase(Wx(folder / "db.zrx")), 0);  // an empty database
  TQVSongRecord record;
  InitSongRecord(record);
  record.FName = "known.mp3";
  // With the BPM known as 0, the row still shows "00.0"; the length of 125000 ms becomes 02:05.
  record.FBpm = 0.0f;
  record.FDurationMs = 125000;
  ASSERT_EQ(StoreSongRecord(record), 1);

  CQVAbstractList list;
  wxString columns[kListColumnCount];
  columns[kColumnTitle] = "Known";
  columns[kColumnFileName] = "/music/known.mp3";
  TQVClipDisplay clip;
  clip.FValues.FGain = 2.0f;
  clip.FColour = wxColour(1, 2, 3);
  list.InsertElementFromFields(columns, 17, -1, -1, -1, 1, 1, "edition", 5, &clip, "singer");
  columns[kColumnFileName] = "/music/clip.mkv";
  // This row goes in at index 0, so the known song becomes element 1. Its type follows from the
  // .mkv ending, and without clip data it gets no row colour.
  list.InsertElementFromFields(columns, -1, -1, -1, 0, 0, 0, "", -1, nullptr, "");
  const TQVListElement& known = *list.GetElement(1);
  EXPECT_EQ(Utf8(known.GetText(kColumnBPM)), "00.0");
  EXPECT_EQ(Utf8(known.GetText(kColumnTime)), "02:05");
  EXPECT_EQ(known.FLengthMs, 125000);
  EXPECT_EQ(known.FGenreIds[0], 17);
  EXPECT_EQ(known.GetSinger(), "singer");
  EXPECT_EQ(known.FClipValues.FGain, 2.0f);
  EXPECT_TRUE(known.FRowColour.IsOk());
  EXPECT_EQ(list.GetElement(0)->FMediaType, kMediaVideo);
  EXPECT_FALSE(list.GetElement(0)->FRowColour.IsOk());

  // A row without its own length counts with the database's.
  TQVListElement bare = Row("known", 0);
  list.InsertElement(bare, -1, "");
  list.RecomputeTotal();
  // Both rows of known.mp3 count 125 seconds, the second through the database; the video has no
  // length and adds nothing.
  EXPECT_EQ(list.GetTotal(), 2 * 125000.0);
  list.SetScheduleTexts(0, 0);
  EXPECT_TRUE(list.GetElement(2)->GetAuxText().StartsWith(" [sched. "));
  SaveSongDatabase(Wx(folder / "db.zrx"));  // frees it
}

TEST(CQVAbstractList, ShuffleAndCopyFromKeepEveryRow) {
  CQVAbstractList list;
  Fill(list, {"r0", "r1", "r2", "r3", "r4", "r5"});
  list.SetMainCursor(2);
  list.Shuffle();
  std::vector<std::string> titles;
  for (int i = 0; i < list.GetCount(); ++i) titles.push_back(TitleAt(list, i));
  // The order after a shuffle is random, so only the set of titles can be compared.
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"r0", "r1", "r2", "r3", "r4", "r5"}));
  // The cursor keeps its number through a shuffle rather than following its row.
  EXPECT_EQ(list.GetMainCursor(), 2);

  CQVAbstractList copy;
  Fill(copy, {"mine"});
  list.FOverrideDuration = 77;
  list.SetSearchFilter("r1", 0, nullptr, 0, -1);  // the copy takes the whole content
  // The 1 replaces the target's content, so "mine" goes; with 0, as below, the rows are appended
  // and 6 become 12.
  copy.CopyFrom(&list, 1);
  EXPECT_EQ(copy.GetCount(), 6);
  EXPECT_EQ(copy.FOverrideDuration, 77);
  EXPECT_EQ(copy.GetTotal(), 6000.0);
  // Source and target are the same list, so the rows must not be cleared before they are copied.
  copy.CopyFrom(&copy, 1);  // onto itself: nothing lost
  EXPECT_EQ(copy.GetCount(), 6);
  copy.CopyFrom(&copy, 0);
  EXPECT_EQ(copy.GetCount(), 12);
  // The rows are copies owned by the target, not pointers shared with the source.
  EXPECT_NE(copy.GetElement(0), list.GetElement(0));
}

TEST(CQVAbstractList, SearchAcrossListsNeverShowsDeletedRows) {
  // The lists live on the heap so that the test can delete them while another list's search still
  // shows their rows.
  auto* a = new CQVAbstractList;
  auto* b = new CQVAbstractList;
  auto* c = new CQVAbstractList;
  Fill(*a, {"a-hit", "a-miss"});
  Fill(*b, {"b-hit1", "b-hit2", "b-miss"});
  Fill(*c, {"c-hit", "c-other"});
  // Slot 1 is left without a list and must be skipped. The searching list also sits in slot 0, yet
  // its own rows appear only once.
  TQVListSlot slots[4];
  slots[0].FList = a;
  slots[2].FList = b;
  slots[3].FList = c;

  a->SetSearchFilter("hit", 1, slots, 4, -1);
  EXPECT_EQ(Titles(*a), "a-hit b-hit1 b-hit2 c-hit");
  a->SetSearchFilter("hit", 1, slots, 4, 3);  // the left-out slot
  EXPECT_EQ(Titles(*a), "a-hit b-hit1 b-hit2");
  a->SetSearchFilter("hit", 1, slots, 4, -1);

  // Another list deletes rows the search shows.
  a->SetMainCursor(3);
  // Removing b-hit1 takes a row above the cursor out of a's view, so the cursor drops from 3 to 2.
  b->RemoveElement(0, 0);
  EXPECT_EQ(Titles(*a), "a-hit b-hit2 c-hit");
  EXPECT_EQ(a->GetMainCursor(), 2);  // still on c-hit
  EXPECT_EQ(a->GetTotal(), 3000.0);
  delete c;
  // The search below walks the slots again, so the pointer to the deleted list has to go first.
  slots[3].FList = nullptr;
  EXPECT_EQ(Titles(*a), "a-hit b-hit2");

  // Removing a foreign row in the searching list only takes it out of view.
  a->RemoveElement(1, 1);
  EXPECT_EQ(Titles(*a), "a-hit");
  EXPECT_EQ(Titles(*b), "b-hit2 b-miss");
  // A repeated search brings b-hit2 back, because it was only hidden from the view and still
  // belongs to b.
  a->SetSearchFilter("hit", 1, slots, 4, -1);
  a->SortByColumn(kColumnTitle, 0);
  EXPECT_EQ(Titles(*a), "b-hit2 a-hit");
  b->Clear();
  EXPECT_EQ(Titles(*a), "a-hit");
  // Works on the visible rows: a-miss has no file either but is hidden by the search, so it
  // survives.
  EXPECT_EQ(a->RemoveMissingFiles(), 1);  // its own row: the file is missing
  EXPECT_EQ(a->ClearSearchFilter(), 1);
  EXPECT_EQ(Titles(*a), "a-miss");
  delete b;
  delete a;
}

// Trailing blanks are cut before comparing, so the second "Rock" is a duplicate and the first
// number stays. Case makes a name different, while a single character or nothing but blanks is not
// added.
TEST(CQVAbstractList, AddUniqueName) {
  QVNameList names;
  AddUniqueName(names, "Rock  ", 1);
  AddUniqueName(names, "Rock", 2);
  AddUniqueName(names, "rock", 3);
  AddUniqueName(names, "X", 4);
  AddUniqueName(names, "  ", 5);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].FName, "Rock");
  EXPECT_EQ(names[0].FNumber, 1);
  EXPECT_EQ(names[1].FName, "rock");
}
