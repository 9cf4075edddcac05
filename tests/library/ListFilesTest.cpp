/*
 * Saves and loads playlist files and checks the exact bytes written, the rows read back and what
 * happens to files that cannot be read. Most tests build a list in memory or write a file by hand,
 * pass it through SaveListContents or LoadListContents and compare the outcome with a fixed text
 * or with a second way of reading it. M3U entries take another path: the load only queues them,
 * and rows appear once the loader's results are collected. Later tests check that an unchanged
 * list leaves its file alone, using a mark planted in the file that a rewrite would wipe out. The
 * own data folder and the noted file problems are shared by the whole process, so the test that
 * uses them resets them.
 */
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/XmlAttributes.h"
#include "common/XmlFile.h"
#include "common/QVFileNotices.h"
#include "common/QVFileSystem.h"
#include "library/CQVAbstractList.h"
#include "library/SongTagInfo.h"
#include "library/MediaFixtures.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

using hmtest::Utf8;
using hmtest::Wx;
using hmtest::TempFolder;

namespace {

// The exact bytes a save has to give for FillThreeRows, starting with a byte order mark. Tab, line
// feed and carriage return are written as references, since an XML reader turns the plain
// characters in an attribute into blanks. Other control characters become a blank each, so
// \x01\x1f leaves two. A highlight or media type of -1 is left out, but a length of -1 is written.
const char kGolden[] =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
    "<!-- Halvorsmere data file -->\n"
    "<list version=\"100\" name=\"Mine &amp; yours\" imgfile=\"pic.png\" overrideduration=\"1800\" "
    "shuffleonload=\"1\" count=\"3\">\n"
    "<song numb=\"1\" titl=\"Say &quot;Hi&quot; &amp; Bye\" arti=\"Rock&#39;n&#39;Roll &lt;Band&gt;\" "
    "bpmt=\"128.0\" time=\"03:35\" genr=\"Rock\" pkey=\"\" comm=\"\" albm=\"\" trck=\"\" year=\"\" "
    "fnam=\"/m/a.mp3\" gnr1=\"17\" gnr2=\"-1\" gnr3=\"-1\" duration_ms=\"215000\" mediatype=\"0\" auxstr=\"aux\" "
    "isnew=\"true\" explicit=\"false\" />\n"
    "<song numb=\"2\" titl=\"Tab&#x09;here\" arti=\"\" bpmt=\"\" time=\"\" genr=\"\" pkey=\"\" "
    "comm=\"line1&#x0A;line2&#x0D;\" albm=\"ctl  end\" trck=\"\" year=\"1999\" fnam=\"/m/b.mp3\" gnr1=\"5\" "
    "gnr2=\"-1\" gnr3=\"7\" duration_ms=\"0\" highlight=\"3\" auxstr=\"\" isnew=\"false\" explicit=\"true\" />\n"
    "<song numb=\"3\" titl=\"\xC3\x9Cn\xC3\xAF \xE2\x82\xAC\" arti=\"\" bpmt=\"\" time=\"\" genr=\"\" pkey=\"\" "
    "comm=\"\" albm=\"\" trck=\"\" year=\"\" fnam=\"/m/c.zip\" gnr1=\"-1\" gnr2=\"-1\" gnr3=\"-1\" "
    "duration_ms=\"-1\" mediatype=\"2\" auxstr=\"\" isnew=\"false\" explicit=\"false\" />\n"
    "</list>\n";

// Builds the list behind kGolden, so a change to either has to be made in both. Each row holds
// values that the file alters or leaves out.
void FillThreeRows(CQVAbstractList& list) {
  list.SetName("Mine & yours");
  list.SetImageFile("pic.png");
  list.FOverrideDuration = 1800;
  list.FShuffleOnLoad = 1;
  TQVListElement a;
  a.SetText(kColumnNumber, "99");  // the position is written, not this
  a.SetText(kColumnTitle, "Say \"Hi\" & Bye");
  a.SetText(kColumnArtist, "Rock'n'Roll <Band>");
  // No genre number is set here; the file still gets gnr1 17, found from the text.
  a.SetText(kColumnGenre, "Rock");
  a.SetText(kColumnFileName, "/m/a.mp3");
  a.SetBPMText(128.0f);
  // 215000 ms are 215 seconds, which gives "03:35" in the file.
  a.SetTimeText(215000);
  a.FLengthMs = 215000;
  a.SetAuxText("aux");
  a.FIsNew = 1;
  // The singer and the loaded flag must not reach the file; the round trip test reads them back as
  // empty and 0.
  a.SetSinger("not stored");
  a.FLoaded = 1;
  list.InsertElement(a, -1, "");
  TQVListElement b;
  b.SetText(kColumnTitle, "Tab\there");
  b.SetText(kColumnComment, "line1\nline2\r");
  // The literal is split because a hex escape takes in all hex digits that follow, so the "e" of
  // "end" would otherwise become part of \x1f.
  b.SetText(kColumnAlbum, wxString::FromUTF8("ctl\x01\x1f" "end"));
  b.SetText(kColumnYear, "1999");
  b.SetText(kColumnFileName, "/m/b.mp3");
  b.FGenreIds[0] = 5;
  b.FGenreIds[2] = 7;
  b.FExplicit = 1;
  b.FHighlight = 3;
  // A media type of -1 is not written and so comes back as 0.
  b.FMediaType = -1;
  list.InsertElement(b, -1, "");
  TQVListElement c;
  c.SetText(kColumnTitle, wxString::FromUTF8("\xC3\x9Cn\xC3\xAF \xE2\x82\xAC\xEF\xBF\xBF"));  // U+FFFF left out
  c.SetText(kColumnFileName, "/m/c.zip");
  c.FMediaType = kMediaKaraoke;
  c.FLengthMs = -1;
  list.InsertElement(c, -1, "");
}

std::string Column(const CQVAbstractList& list, int row, int column) {
  return Utf8(list.GetElement(row)->GetText(column));
}

// Loader results enter the list only when they are collected, so this collects every 10 ms until
// count rows are there or 5 seconds have passed. It reports no timeout; the caller has to check
// the count.
void CollectUntil(CQVAbstractList& list, int count) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (list.GetCount() < count && std::chrono::steady_clock::now() < end) {
    list.CollectLoaderResults();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Collects once more after the count is reached, so that a surplus row that has arrived by then
  // shows up in the caller's comparison.
  list.CollectLoaderResults();
}

// A list file around the given song lines.
std::string ListFile(const std::string& rootAttributes, const std::string& songs) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list version=\"100\" " + rootAttributes + ">\n" + songs +
         "</list>\n";
}

// Everything a read fills in about a list and its rows, one line each.
std::string Describe(const wxString& imageFile, int overrideDuration, int shuffleOnLoad) {
  return Utf8(imageFile) + "|" + std::to_string(overrideDuration) + "|" + std::to_string(shuffleOnLoad);
}
std::string Describe(const TQVListElement& e) {
  std::string line;
  // Each field ends in a bar even when it is empty, so a value that slips into the next column
  // changes the line.
  for (int column = 0; column < kListColumnCount; ++column) line += Utf8(e.GetText(column)) + "|";
  for (int id : e.FGenreIds) line += std::to_string(id) + "|";
  for (int n : {e.FLengthMs, e.FHighlight, e.FMediaType, e.FExplicit, e.FIsNew, e.FSortMarks, e.FLoaded,
                e.FSelected, e.FFade})
    line += std::to_string(n) + "|";
  return line + Utf8(e.GetAuxText()) + "|" + Utf8(e.GetSinger());
}

// The list file read the way it was read before streaming: the whole document
// parsed into a tree, then walked. Empty for a file that does not read.
std::vector<std::string> ReadAsTree(const std::string& path) {
  // Serves as the reference for the streaming reader, so its defaults have to follow the same
  // rules as LoadListContents. The first line describes the list and each later line one song.
  std::vector<std::string> lines;
  xmlDoc* document = ReadXmlDocument(path.c_str());
  const xmlNode* root = document ? xmlDocGetRootElement(document) : nullptr;
  if (root && IsXmlElement(root, "list")) {
    wxString imageFile;
    GetXmlAttrString(imageFile, root, "imgfile", nullptr);
    int found = 0;
    const int overrideDuration = GetXmlAttrInt(root, "overrideduration", &found);
    // A duration limit that is absent or negative becomes 3600, while 0 is kept.
    lines.push_back(Describe(imageFile, !found || overrideDuration < 0 ? 3600 : overrideDuration,
                             GetXmlAttrInt(root, "shuffleonload", nullptr)));
    // Only direct children of the root count, so a song inside another element is skipped.
    for (const xmlNode* node = root->children; node; node = node->next) {
      if (!IsXmlElement(node, "song")) continue;
      TQVListElement e;
      e.FGenreIds[0] = GetXmlAttrInt(node, "gnr1", nullptr);
      e.FGenreIds[1] = GetXmlAttrInt(node, "gnr2", nullptr);
      e.FGenreIds[2] = GetXmlAttrInt(node, "gnr3", nullptr);
      e.FLengthMs = GetXmlAttrInt(node, "duration_ms", nullptr);
      e.FHighlight = GetXmlAttrInt(node, "highlight", nullptr);
      e.FMediaType = std::max(0, GetXmlAttrInt(node, "mediatype", nullptr));
      e.FExplicit = GetXmlAttrBool(node, "explicit", nullptr);
      e.FIsNew = GetXmlAttrBool(node, "isnew", nullptr);
      wxString aux, singer;
      GetXmlAttrString(aux, node, "auxstr", nullptr);
      GetXmlAttrString(singer, node, "singer", nullptr);
      e.SetAuxText(aux);
      e.SetSinger(singer);
      for (int column = 0; column < kListColumnCount; ++column) {
        // An absent attribute leaves the column as a new row has it.
        const XmlText value(GetXmlAttr(node, ListColumnKeys[column]));
        if (value) e.SetText(column, wxString::FromUTF8(XmlChars(value)));
      }
      // Comes after the columns because it needs the genre text. A gnr1 of 0 or more wins over the
      // text: "Rock" alone gives 17, "Rock" with gnr1 9 stays 9.
      if (e.FGenreIds[0] < 0) e.FGenreIds[0] = GetGenreIndex(e.GetText(kColumnGenre));
      lines.push_back(Describe(e));
    }
  }
  // Also reached with a null document when the file did not parse.
  CloseXmlFile(document);
  return lines;
}

}  // namespace

// Each fixture is read twice, once as a tree and once by LoadListContents, and both must give the
// same lines. A file that one way refuses has to be refused by the other.
TEST(ListFiles, StreamingReaderGivesWhatTheTreeGave) {
  using namespace std::string_literals;
  TempFolder folder;
  CQVAbstractList three;
  FillThreeRows(three);
  const std::string golden = three.SaveListContentsToMemory();
  const std::string song = "<song numb=\"1\" titl=\"T\" fnam=\"/m/a.mp3\" />\n";
  // The s suffix makes a std::string with its full length. As a plain literal the text would end
  // at its first zero byte, and UTF-16 has one after nearly every character here.
  const std::string utf16 = "\xFF\xFE<\0l\0i\0s\0t\0>\0<\0s\0o\0n\0g\0 \0t\0i\0t\0l\0=\0'\0\xE9\0'\0/\0>\0<\0/"
                            "\0l\0i\0s\0t\0>\0"s;
  const std::string fixtures[] = {
      golden,
      ListFile("overrideduration=\"-5\" imgfile=\"i&amp;j.png\"", song + "<other titl=\"skip\"/>\n" + song),
      ListFile("", "<song explicit=\"Y\" isnew=\"TRUE\" highlight=\"4\" mediatype=\"-3\" genr=\"Rock\" "
                   "singer=\"" + std::string(9000, 's') + "\" duration_ms=\"12x\"/>\n"),
      // References, a DTD of its own, namespaced names, nested songs and text.
      "<!DOCTYPE list [ <!ENTITY band 'Rock &#38;#38; Roll'> ]>\n"
      "<list xmlns:x=\"urn:x\"><song titl=\"&band; &#x41;&lt;\" x:arti=\"ns\"/>text<x:song titl=\"pre\"/>"
      "<dir><song titl=\"deep\"/></dir><!-- c --><?pi x?><![CDATA[<song/>]]></list>",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<list><song titl=\"caf\xE9\"/></list>",
      utf16,
      // Larger than one piece the reader is fed.
      [&] {
        std::string songs;
        for (int i = 0; i < 3000; ++i) songs += "<song titl=\"" + std::to_string(i) + " &amp; &#xE9;\"/>\n";
        return ListFile("", songs);
      }(),
      // Damaged: nothing may be kept from them.
      "this is not XML",
      "",
      "<?xml version=\"1.0\"?><lists><song titl=\"x\"/></lists>",
      golden.substr(0, golden.size() / 2),
      golden.substr(0, golden.size() - 3),
      ListFile("", song + "<song titl=\"a\" titl=\"b\"/>"),
      ListFile("", song + "<song titl=\"&undeclared;\"/>"),
      ListFile("", song) + "<list/>",
      "<list><song titl=\"\xC3\x28\"/></list>",
      "<!-- only a comment -->",
  };
  for (const std::string& content : fixtures) {
    const std::string path = folder / "f.zrl";
    TempFolder::WriteFile(path, content);
    // The tree has to be read first, because a load that fails moves the file away and the tree
    // reader would then find nothing.
    const std::vector<std::string> expected = ReadAsTree(path);
    CQVAbstractList list;
    hmtest::LogCapture quiet;
    const int loaded = list.LoadListContents(Wx(path), 1);
    std::vector<std::string> got;
    // A failed load leaves got empty, which matches the empty result of the tree reader.
    if (loaded) {
      got.push_back(Describe(list.GetImageFile(), list.FOverrideDuration, list.FShuffleOnLoad));
      for (int row = 0; row < list.GetCount(); ++row) got.push_back(Describe(*list.GetElement(row)));
    } else {
      EXPECT_EQ(list.GetCount(), 0);
    }
    EXPECT_EQ(got, expected) << content.substr(0, 300);
  }
}

TEST(ListFiles, GoldenDocumentInMemoryAndOnDisk) {
  TempFolder folder;
  CQVAbstractList list;
  FillThreeRows(list);
  EXPECT_EQ(list.SaveListContentsToMemory(), kGolden);

  ASSERT_EQ(list.SaveListContents(Wx(folder / "l.zrl"), 1), 1);
  EXPECT_EQ(TempFolder::ReadFile(folder / "l.zrl"), kGolden);

  // Without the auxiliary texts, and with a search filter hiding rows: every
  // row is still written.
  list.SetSearchFilter("bye", 0, nullptr, 0, -1);
  ASSERT_EQ(list.GetCount(), 1);
  ASSERT_EQ(list.SaveListContents(Wx(folder / "l.zrl"), 0), 1);
  std::string expected = kGolden;
  // Each pass erases the first match only, so the empty auxstr is listed twice, once for each of
  // rows two and three.
  for (const char* aux : {"auxstr=\"aux\" ", "auxstr=\"\" ", "auxstr=\"\" "})
    expected.erase(expected.find(aux), std::string(aux).size());
  EXPECT_EQ(TempFolder::ReadFile(folder / "l.zrl"), expected);
}

TEST(ListFiles, RoundTripKeepsRowsAndCutsOnlyTheWrittenCopy) {
  TempFolder folder;
  CQVAbstractList list;
  FillThreeRows(list);
  const std::string longTitle(5000, 'x');
  // The title is longer than the file allows. The cut at kListFileTextLimit applies to the text
  // being written, and the row in memory keeps all 5000 characters.
  list.GetElement(1)->SetText(kColumnTitle, Wx(longTitle));
  ASSERT_EQ(list.SaveListContents(Wx(folder / "l.zrl"), 1), 1);
  EXPECT_EQ(Column(list, 1, kColumnTitle), longTitle);  // the live row is whole

  CQVAbstractList back;
  // This row has to be gone after the load, because the second argument 1 clears the list first.
  back.InsertElement(TQVListElement(), -1, "");
  ASSERT_EQ(back.LoadListContents(Wx(folder / "l.zrl"), 1), 1);
  ASSERT_EQ(back.GetCount(), 3);
  EXPECT_EQ(back.GetImageFile(), "pic.png");
  EXPECT_EQ(back.FOverrideDuration, 1800);
  EXPECT_EQ(back.FShuffleOnLoad, 1);
  EXPECT_EQ(back.GetName(), "list");  // the browser names its lists
  for (int row = 0; row < 3; ++row) {
    const TQVListElement& saved = *list.GetElement(row);
    const TQVListElement& read = *back.GetElement(row);
    EXPECT_EQ(Column(back, row, kColumnNumber), std::to_string(row + 1));
    // Starts at 1 because the number column is rewritten on saving: the first row held "99" and
    // comes back as "1".
    for (int column = 1; column < kListColumnCount; ++column) {
      // The saved text shortened to the file's limit is what should come back, apart from the two
      // rows with characters the file cannot hold.
      std::string want = Column(list, row, column).substr(0, kListFileTextLimit);
      if (row == 1 && column == kColumnAlbum) want = "ctl  end";
      if (row == 2 && column == kColumnTitle) want = "\xC3\x9Cn\xC3\xAF \xE2\x82\xAC";
      EXPECT_EQ(Column(back, row, column), want) << row << "/" << column;
    }
    EXPECT_EQ(read.FLengthMs, saved.FLengthMs);
    EXPECT_EQ(read.FHighlight, saved.FHighlight);
    EXPECT_EQ(read.FIsNew, saved.FIsNew);
    EXPECT_EQ(read.FExplicit, saved.FExplicit);
    EXPECT_EQ(read.GetAuxText(), saved.GetAuxText());
    EXPECT_EQ(read.GetSinger(), "");
    EXPECT_EQ(read.FLoaded, 0);
  }
  EXPECT_EQ(back.GetElement(0)->FGenreIds[0], 17);
  EXPECT_EQ(back.GetElement(1)->FGenreIds[2], 7);
  EXPECT_EQ(back.GetElement(1)->FMediaType, 0);  // -1 was not written
  EXPECT_EQ(back.GetElement(2)->FMediaType, kMediaKaraoke);
  // The lengths read are 215000, 0 and -1; the unknown length of -1 is not taken off the total.
  EXPECT_EQ(back.GetTotal(), 215000.0);

  // Without clearing, rows are added to what the list holds.
  ASSERT_EQ(back.LoadListContents(Wx(folder / "l.zrl"), 0), 1);
  EXPECT_EQ(back.GetCount(), 6);
}

TEST(ListFiles, OddAttributesReadAsTheirDefaults) {
  TempFolder folder;
  // An absent number reads as -1, text without leading digits as 0, and "45abc" as 45. The
  // duration limit is special: absent or negative gives 3600.
  const struct {
    const char* root;
    int overrideDuration, shuffleOnLoad;
  } roots[] = {
      {"", 3600, -1},
      {"overrideduration=\"-5\" shuffleonload=\"2\"", 3600, 2},
      {"overrideduration=\"0\" shuffleonload=\"x\"", 0, 0},
      {"overrideduration=\"45abc\" imgfile=\"i.png\"", 45, -1},
  };
  for (const auto& r : roots) {
    TempFolder::WriteFile(folder / "r.zrl", ListFile(r.root, ""));
    CQVAbstractList list;
    ASSERT_EQ(list.LoadListContents(Wx(folder / "r.zrl"), 1), 1) << r.root;
    EXPECT_EQ(list.FOverrideDuration, r.overrideDuration) << r.root;
    EXPECT_EQ(list.FShuffleOnLoad, r.shuffleOnLoad) << r.root;
    EXPECT_EQ(list.GetImageFile(), std::string(r.root).find("i.png") != std::string::npos ? "i.png" : "") << r.root;
  }

  // The flags are true for "yes", "Y", "TRUE" and "ok" but not for "1". A negative media type is
  // raised to 0, and the genre number comes from the text only when gnr1 is absent.
  const struct {
    const char* song;
    int highlight, mediaType, isExplicit, isNew, genre1, lengthMs;
    const char* singer;
  } songs[] = {
      {"<song />", -1, 0, 0, 0, -1, -1, ""},
      {"<song explicit=\"yes\" isnew=\"1\" />", -1, 0, 1, 0, -1, -1, ""},
      {"<song explicit=\"Y\" isnew=\"TRUE\" highlight=\"4\" mediatype=\"-3\" />", 4, 0, 1, 1, -1, -1, ""},
      {"<song isnew=\"ok\" mediatype=\"1\" duration_ms=\"12x\" />", -1, 1, 0, 1, -1, 12, ""},
      {"<song genr=\"Rock\" gnr2=\"3\" singer=\"Ann\" />", -1, 0, 0, 0, 17, -1, "Ann"},
      {"<song genr=\"Rock\" gnr1=\"9\" />", -1, 0, 0, 0, 9, -1, ""},
  };
  for (const auto& s : songs) {
    // The element after the song has another name and must not add a row.
    TempFolder::WriteFile(folder / "s.zrl", ListFile("", std::string(s.song) + "\n<other titl=\"skip\"/>\n"));
    CQVAbstractList list;
    ASSERT_EQ(list.LoadListContents(Wx(folder / "s.zrl"), 1), 1) << s.song;
    ASSERT_EQ(list.GetCount(), 1) << s.song;
    const TQVListElement& e = *list.GetElement(0);
    EXPECT_EQ(e.FHighlight, s.highlight) << s.song;
    EXPECT_EQ(e.FMediaType, s.mediaType) << s.song;
    EXPECT_EQ(e.FExplicit, s.isExplicit) << s.song;
    EXPECT_EQ(e.FIsNew, s.isNew) << s.song;
    EXPECT_EQ(e.FGenreIds[0], s.genre1) << s.song;
    EXPECT_EQ(e.FLengthMs, s.lengthMs) << s.song;
    EXPECT_EQ(Utf8(e.GetSinger()), s.singer) << s.song;
    EXPECT_EQ(e.FFade, -1);
  }
}

TEST(ListFiles, BadFilesAreLoggedAndSetAside) {
  TempFolder folder;
  const struct {
    const char* content;  // null: no file
    const char* message;
  } cases[] = {
      {nullptr, "CQVAbstractList::LoadListContents -- file not found"},
      {"this is not XML", "CQVAbstractList::LoadListContents -- XML not parsed successfully"},
      {"<?xml version=\"1.0\"?><lists><song titl=\"x\"/></lists>",
       "CQVAbstractList::LoadListContents -- XML root node is NOT 'list'"},
  };
  for (const auto& c : cases) {
    const std::string path = folder / "bad.zrl";
    ::unlink(path.c_str());
    if (c.content) TempFolder::WriteFile(path, c.content);
    CQVAbstractList list;
    // The load below is told to add, so after a failure this row must still be the only one.
    list.InsertElement(TQVListElement(), -1, "");
    hmtest::LogCapture log;
    EXPECT_EQ(list.LoadListContents(Wx(path), 0), 0);
    EXPECT_TRUE(log.Contains(c.message)) << c.message;
    EXPECT_EQ(list.GetCount(), 1);
    // An unreadable file is moved aside, so no later save replaces it.
    EXPECT_EQ(TempFolder::ReadFile(path), "");
  }

  // A save that cannot be written says so and leaves the old file alone.
  CQVAbstractList list;
  FillThreeRows(list);
  hmtest::LogCapture log;
  EXPECT_EQ(list.SaveListContents(Wx(folder / "missing/l.zrl"), 1), 0);
  EXPECT_TRUE(log.Contains("SaveListContents"));
}

// Thirteen lines give six rows. The two comment lines, the "x", the empty line, the file that does
// not exist, the device and the overlong name are all dropped, and the rest keep their order.
TEST(ListFiles, M3uEntriesGoThroughTheLoader) {
  TempFolder folder;
  const std::string lists = folder / "Lists";
  for (const std::string& file : {folder / "abs.wav", lists + "/rel.wav", lists + "/sub/win.wav",
                                  folder / "drive.wav", lists + "/last.wav", lists + "/crlf.wav"})
    TempFolder::WriteFile(file, "");
  // The name looks like a song, but it leads to a device that never ends; such an entry must not
  // become a row.
  ASSERT_EQ(::symlink("/dev/zero", (lists + "/device.wav").c_str()), 0);
  std::string windowsFolder = folder.Path();
  // Together with the "C:" in front this gives a Windows path to a file that exists here, so it is
  // found only if the drive is dropped and the backslashes are turned.
  std::replace(windowsFolder.begin(), windowsFolder.end(), '/', '\\');

  const std::string m3u = "#EXTM3U\n"
                          "#EXTINF:123,Comment line\n" +
                          folder / "abs.wav" + "\n"
                          "x\n"
                          "\n"
                          "missing.wav\n"
                          "device.wav\n"
                          "rel.wav\n" +
                          std::string(2000, 'a') + ".wav\n"
                          "sub\\win.wav\n"
                          "C:" + windowsFolder + "\\drive.wav\n"
                          "crlf.wav\r\n"
                          "last.wav";
  TempFolder::WriteFile(lists + "/LIST.M3U", m3u);

  CQVAbstractList list;
  list.InsertElement(TQVListElement(), -1, "");  // kept: M3U entries are added
  // The M3U load has to switch this sorting off, or the entries would not stay in file order.
  list.SortByColumn(kColumnTitle, 1);
  ASSERT_EQ(list.LoadListContents(Wx(lists + "/LIST.M3U"), 1), 1);
  EXPECT_EQ(list.GetSortColumn(), -1);
  EXPECT_EQ(list.GetCount(), 1);  // entries arrive with a collection
  // Seven is the row kept from before plus the six entries that lead to a file.
  CollectUntil(list, 7);
  std::vector<std::string> paths;
  for (int i = 1; i < list.GetCount(); ++i) paths.push_back(Utf8(list.GetElement(i)->GetPath()));
  EXPECT_EQ(paths, (std::vector<std::string>{folder / "abs.wav", lists + "/rel.wav", lists + "/sub/win.wav",
                                             folder / "drive.wav", lists + "/crlf.wav", lists + "/last.wav"}));
}

namespace {

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); -1 when absent.
long StatusKb(const std::string& field) {
  // A line looks like "VmRSS:   1234 kB". The colon is part of the match, so a longer field name
  // with the same start is not taken, and atol skips the blanks and stops at the unit.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}

}  // namespace

// The largest list a user has, loaded: what it holds once read and the most it
// took on the way. About 300 bytes of file a row, as a real library's rows.
TEST(ListFiles, LargeListLoadsInLittleMemory) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer's shadow memory makes the resident size meaningless";
#endif
  constexpr int kRows = 100000;
  TempFolder folder;
  const std::string path = folder / "big.zrl";
  {
    // The text lives in its own block so that its many megabytes are freed before the memory is
    // measured.
    std::string text = std::string(GetXmlFileStart()) + "<list version=\"100\" name=\"Database\" count=\"100000\">\n";
    char row[600];
    for (int i = 0; i < kRows; ++i) {
      std::snprintf(row, sizeof row,
                    "<song numb=\"%d\" titl=\"A Title Of Some Length %d\" arti=\"The Artist %d\" bpmt=\"12%d.0\" "
                    "time=\"03:%02d\" genr=\"Dance\" pkey=\"8A\" comm=\"\" albm=\"Album %d\" trck=\"%d\" year=\"1999\" "
                    "fnam=\"/home/user/Music/The Artist %d/Album %d/%02d The Title Of Some Length %d.mp3\" gnr1=\"17\" "
                    "gnr2=\"-1\" gnr3=\"-1\" duration_ms=\"%d\" mediatype=\"0\" isnew=\"false\" explicit=\"false\" />\n",
                    i + 1, i, i % 5000, i % 10, i % 60, i % 9000, i % 20, i % 5000, i % 9000, i % 20, i,
                    180000 + i % 60000);
      text += row;
    }
    text += "</list>\n";
    TempFolder::WriteFile(path, text);
  }
  // Hands freed memory back to the system. Left resident, it would raise the starting value, and
  // the load could reuse it without any growth showing.
  malloc_trim(0);
  const long before = StatusKb("VmRSS");
  // Resets the peak resident size, so VmHWM below is this load's peak.
  std::ofstream("/proc/self/clear_refs") << "5";
  CQVAbstractList list;
  ASSERT_EQ(list.LoadListContents(Wx(path), 1), 1);
  ASSERT_EQ(list.GetCount(), kRows);
  const long held = StatusKb("VmRSS") - before;
  const long peak = StatusKb("VmHWM") - before;
  // StatusKb gives -1 when a field is absent. All three values would then be -1, both differences
  // 0, and the limits below would pass without measuring anything.
  ASSERT_GT(before, 0);
  // The aim is 350 bytes a row (its texts in one compact block and its
  // fields), held and at the peak alike: reading must not cost more than the
  // rows. The ceilings are twice that, so only a real regression trips them
  // (texts as toolkit strings took 1.75 KB a row, a whole parsed document
  // left about 7 KB a row resident).
  constexpr long kAimKb = 35 * 1000;
  // 350 bytes for each of 100,000 rows are 35,000 KB, so both limits lie at 70,000 KB.
  EXPECT_LT(held, 2 * kAimKb) << "KB held by " << kRows << " rows";
  EXPECT_LT(peak, 2 * kAimKb) << "KB at the peak of reading " << kRows << " rows";
  std::printf("list of %d rows: %ld KB held, %ld KB at the peak\n", kRows, held, peak);
}

TEST(ListFiles, M3u8IsReadAsM3uAndAFileOutsideTheDataFolderIsNeverRenamed) {
  TempFolder data;
  TempFolder music;
  const std::string song = music / "Caf\xC3\xA9 \xE2\x82\xAC.wav";
  TempFolder::WriteFile(song, "");
  const std::string m3u8 = music / "playlist.m3u8";
  const std::string m3u8Text = "\xEF\xBB\xBF#EXTM3U\n#EXTINF:1,x\nCaf\xC3\xA9 \xE2\x82\xAC.wav\n";
  TempFolder::WriteFile(m3u8, m3u8Text);
  // From here on only a file below this folder may be renamed when it cannot be read; the music
  // folder lies outside it.
  QVFileSystem::SetOwnDataFolder(data.Path().c_str());
  // Empties the problems noted so far, so that the two counted at the end come from this test.
  TakeFileProblems();
  CQVAbstractList list;
  ASSERT_EQ(list.LoadListContents(Wx(m3u8), 1), 1);
  CollectUntil(list, 1);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(Utf8(list.GetElement(0)->GetPath()), song);

  // Not a list this reader knows: refused and told, the file stays put. Inside
  // the data folder a damaged list is still set aside.
  const std::string other = music / "notes.xspf";
  const std::string ours = data / "Playlists/broken.zrl";
  TempFolder::WriteFile(other, "<playlist/>");
  TempFolder::WriteFile(ours, "<list><song");
  EXPECT_EQ(list.LoadListContents(Wx(other), 0), 0);
  EXPECT_EQ(list.LoadListContents(Wx(ours), 0), 0);
  // Set back before the checks that follow, because a failing ASSERT leaves the test at once and
  // later tests would keep this folder.
  QVFileSystem::SetOwnDataFolder(nullptr);
  EXPECT_EQ(TempFolder::ReadFile(other), "<playlist/>");
  EXPECT_EQ(TempFolder::ReadFile(m3u8), m3u8Text);
  EXPECT_FALSE(std::filesystem::exists(ours));
  const std::vector<wxString> told = TakeFileProblems();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0], "'" + Wx(other) + "' could not be read. It was left as it is.");
  EXPECT_TRUE(told[1].StartsWith("'" + Wx(ours) + "' could not be read. It was set aside as '"));
}

// Changes the file's comment line to "Halvorsmerx data file" and gives the
// file its old time of change back: a save that leaves the file alone keeps
// that line.
void PlantUnseenEdit(const std::string& path) {
  // Taken before the write, which would change it. Position 10 is the last letter of the first
  // word, so the text keeps its length, and neither size nor time gives the edit away.
  const auto changed = std::filesystem::last_write_time(path);
  std::string text = TempFolder::ReadFile(path);
  const std::size_t at = text.find("Halvorsmere data file");
  ASSERT_NE(at, std::string::npos);
  text[at + 10] = 'x';
  TempFolder::WriteFile(path, text);
  std::filesystem::last_write_time(path, changed);
}

// Describes the rows by what a save without auxiliary texts keeps. The number, auxiliary text,
// singer and the state flags are blanked on a copy, so the list itself is not touched.
std::vector<std::string> DescribeRows(const CQVAbstractList& list) {
  std::vector<std::string> rows;
  for (int row = 0; row < list.GetCount(); ++row) {
    TQVListElement e = *list.GetElement(row);
    e.SetText(kColumnNumber, "");
    e.SetAuxText("");
    e.SetSinger("");
    e.FLoaded = e.FSelected = e.FSortMarks = 0;
    if (e.FMediaType < 0) e.FMediaType = 0;  // not written, read as 0
    rows.push_back(Describe(e));
  }
  return rows;
}

// The mark planted after the load tells whether a save wrote the file: if it is still there the
// file was left alone, if it is gone the file was written. SaveListContents returns 1 in both
// cases, so its result cannot tell.
TEST(ListFiles, OnlyAChangedListIsWrittenAgain) {
  const struct {
    const char* change;
    void (*apply)(CQVAbstractList&, const std::string& path);
    bool written;
  } cases[] = {
      {"nothing", [](CQVAbstractList&, const std::string&) {}, false},
      {"a row's text through its pointer",
       [](CQVAbstractList& l, const std::string&) { l.GetElement(1)->SetText(kColumnArtist, "Someone"); }, true},
      {"a row's flag through its pointer",
       [](CQVAbstractList& l, const std::string&) { l.GetElement(2)->FExplicit = 1; }, true},
      {"a row added", [](CQVAbstractList& l, const std::string&) { l.InsertElement(TQVListElement(), 1, ""); },
       true},
      {"a row removed", [](CQVAbstractList& l, const std::string&) { l.RemoveElement(2, 0); }, true},
      {"rows swapped", [](CQVAbstractList& l, const std::string&) { l.SwapElements(1, 2); }, true},
      {"a highlight", [](CQVAbstractList& l, const std::string&) { l.SetHighlight(4, 0); }, true},
      {"the name", [](CQVAbstractList& l, const std::string&) { l.SetName("Renamed"); }, true},
      {"the image", [](CQVAbstractList& l, const std::string&) { l.SetImageFile("other.png"); }, true},
      {"the duration limit", [](CQVAbstractList& l, const std::string&) { l.FOverrideDuration = 60; }, true},
      {"cleared", [](CQVAbstractList& l, const std::string&) { l.Clear(); }, true},
      // Another program's copy is replaced by the list, as it always was.
      {"the file, by another program",
       [](CQVAbstractList&, const std::string& path) { TempFolder::WriteFile(path, "changed"); }, true},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const std::string path = folder / "l.zrl";
    {
      CQVAbstractList written;
      FillThreeRows(written);
      ASSERT_EQ(written.SaveListContents(Wx(path), 0), 1);
    }
    CQVAbstractList list;
    ASSERT_EQ(list.LoadListContents(Wx(path), 1), 1);
    // The load names the list "list", while the file says "Mine & yours". Without this line the
    // name alone would count as a change and even the "nothing" case would be written.
    list.SetName("Mine & yours");  // the browser names its lists after reading them
    // Comes after the load, so the time given back to the file is the one the list saw when
    // reading it.
    PlantUnseenEdit(path);
    c.apply(list, path);
    ASSERT_EQ(list.SaveListContents(Wx(path), 0), 1) << c.change;
    // In the case of another program's copy the mark is already gone before the save. There the
    // proof is the load below, which would fail on the text "changed".
    const bool planted = TempFolder::ReadFile(path).find("Halvorsmerx") != std::string::npos;
    EXPECT_EQ(!planted, c.written) << c.change;
    if (!c.written) continue;
    CQVAbstractList back;
    ASSERT_EQ(back.LoadListContents(Wx(path), 1), 1) << c.change;
    EXPECT_EQ(DescribeRows(back), DescribeRows(list)) << c.change;
    EXPECT_EQ(Describe(back.GetImageFile(), back.FOverrideDuration, back.FShuffleOnLoad),
              Describe(list.GetImageFile(), list.FOverrideDuration, list.FShuffleOnLoad))
        << c.change;
    // Once saved, the list is unchanged again; saved to another file, it is
    // written there.
    PlantUnseenEdit(path);
    ASSERT_EQ(list.SaveListContents(Wx(path), 0), 1);
    // The mark is still there, so the second save found nothing to write and left the file alone.
    EXPECT_NE(TempFolder::ReadFile(path).find("Halvorsmerx"), std::string::npos) << c.change;
    // An unchanged list is skipped only for the file it matches; another path still gets a full
    // file.
    ASSERT_EQ(list.SaveListContents(Wx(folder / "other.zrl"), 0), 1);
    EXPECT_EQ(TempFolder::ReadFile(folder / "other.zrl").find("Halvorsmerx"), std::string::npos) << c.change;
  }
}

// Removes the first occurrence of part, which has to be in the text: erase throws when find comes
// back without a position.
std::string Without(std::string text, const std::string& part) {
  return text.erase(text.find(part), part.size());
}

// A file laid out otherwise than the writer lays it out (an older or other
// program's, or one with what the list saves leave out) is written in the
// writer's form by the first save, changed or not.
TEST(ListFiles, AFileNotLaidOutAsWrittenIsWrittenAgain) {
  // A format text with two places to fill, one before isnew and one at the end of the tag, so a
  // case can add an attribute at either.
  const std::string song =
      "<song numb=\"1\" titl=\"Say\" arti=\"\" bpmt=\"\" time=\"\" genr=\"\" pkey=\"\" comm=\"\" albm=\"\" trck=\"\" "
      "year=\"\" fnam=\"/m/a.mp3\" gnr1=\"-1\" gnr2=\"-1\" gnr3=\"-1\" duration_ms=\"1000\" %s"
      "isnew=\"false\" explicit=\"false\" %s/>\n";
  // The name is the one a list has after loading, so no case differs from the file by its name,
  // only by the layout it describes.
  const std::string root = "name=\"list\" imgfile=\"img\" overrideduration=\"3600\" shuffleonload=\"0\" count=\"1\"";
  auto file = [&](const std::string& rootAttributes, const char* middle, const char* end) {
    char line[1024];
    std::snprintf(line, sizeof line, song.c_str(), middle, end);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list " + rootAttributes + ">\n" + line + "</list>\n";
  };
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"another version", file("version=\"99\" " + root, "", "")},
      {"no row count", file("version=\"100\" name=\"list\" imgfile=\"img\" overrideduration=\"3600\" shuffleonload=\"0\"", "", "")},
      {"a wrong row count", file("version=\"100\" name=\"list\" imgfile=\"img\" overrideduration=\"3600\" shuffleonload=\"0\" count=\"2\"", "", "")},
      {"an auxiliary text", file("version=\"100\" " + root, "auxstr=\"aux\" ", "")},
      {"a singer", file("version=\"100\" " + root, "", "singer=\"x\" ")},
      {"an unknown attribute", file("version=\"100\" " + root, "rating=\"5\" ", "")},
      {"a key missing", Without(file("version=\"100\" " + root, "", ""), "gnr2=\"-1\" ")},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const std::string path = folder / "l.zrl";
    TempFolder::WriteFile(path, c.content);
    CQVAbstractList list;
    ASSERT_EQ(list.LoadListContents(Wx(path), 1), 1) << c.what;
    ASSERT_EQ(list.GetCount(), 1) << c.what;
    // This path has no file yet, so the list is written in full and gives the form to compare
    // with. The second save goes to the file the unchanged list came from and must give the same
    // bytes.
    ASSERT_EQ(list.SaveListContents(Wx(folder / "fresh.zrl"), 0), 1);
    ASSERT_EQ(list.SaveListContents(Wx(path), 0), 1);
    EXPECT_EQ(TempFolder::ReadFile(path), TempFolder::ReadFile(folder / "fresh.zrl")) << c.what;
  }
}
