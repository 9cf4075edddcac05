/*
 * Writes small iTunes library files into a temporary folder, makes each the library path and
 * checks what scanning, importing and direct parsing make of it. The library path and the playlist
 * records are shared by the whole process, so the fixture resets both around each test. A usual
 * test adds tracks and playlists to the writer, writes the file, scans the playlists and then
 * loads by position in the scanned records. The order matters: a scan keeps the records it already
 * has, so a new file is only seen after they are cleared. The other tests cover locations, the
 * pick dialog, damaged files, entities and the search for the library under a home folder.
 */
#include "library/ITunesLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/LanguageTexts.h"
#include "library/CQVAbstractList.h"
#include "library/MediaFixtures.h"
#include "support/AnsweringDialogGateway.h"
#include "support/LogCapture.h"
#include "support/PlistLibraryWriter.h"
#include "support/TempFolder.h"

using hmtest::AnsweringDialogGateway;
using hmtest::PlistLibraryWriter;
using hmtest::TempFolder;
using hmtest::Utf8;
using hmtest::Wx;

namespace {

// A library file in a temporary folder, remembered as the library path; the
// playlist records are forgotten before and after.
class ITunesLibraryTest : public ::testing::Test {
 protected:
  ITunesLibraryTest() { ClearITunesPlaylists(); }
  ~ITunesLibraryTest() override {
    ClearITunesPlaylists();
    SetITunesLibraryPath(wxString());
  }

  // A media file in the folder (empty: only its name matters) and its URL.
  std::string Media(const std::string& name) {
    // The file has to exist on disk, since the import drops a track whose file is not there, as
    // the "Gone" track below shows.
    TempFolder::WriteFile(FFolder / name, "");
    return "file://localhost" + (FFolder / name);
  }
  // Tracks "t<id>" for each id, each with an existing file.
  void Tracks(const std::vector<int>& ids) {
    // The order of ids is the order of the Tracks dictionary, which need not be ascending.
    for (const int id : ids) FWriter.Track(id, "t" + std::to_string(id), Media("t" + std::to_string(id) + ".mp3"));
  }
  void Write(const std::string& text) {
    TempFolder::WriteFile(FFolder / "library.xml", text);
    SetITunesLibraryPath(Wx(FFolder / "library.xml"));
  }
  void Write() { Write(FWriter.Text()); }

  static std::string Titles(const CQVAbstractList& list) {
    std::string out;
    for (int i = 0; i < list.GetCount(); ++i)
      out += (i ? " " : "") + Utf8(list.GetElement(i)->GetText(kColumnTitle));
    return out;
  }
  static std::string Names(const std::vector<TITunesPlaylist>& records) {
    std::string out;
    for (const TITunesPlaylist& r : records) out += (out.empty() ? "" : "|") + Utf8(r.FName);
    return out;
  }

  TempFolder FFolder;
  // Collects tracks and playlists until it is replaced, so a test that writes several libraries
  // assigns a new writer before each one.
  PlistLibraryWriter FWriter;
};

// Loading walks the Tracks dictionary and keeps the tracks the playlist names, so the playlist's
// own order and its repeats are lost. Items 12, 5 over tracks 5, 9, 12 give "t5 t12", and items 5,
// 5, 9 give "t5 t9".
TEST_F(ITunesLibraryTest, PlaylistTracksComeInLibraryOrderEachOnce) {
  const struct {
    std::vector<int> tracks;  // the Tracks dictionary's order
    std::vector<int> items;   // the playlist's items
    const char* expected;
  } cases[] = {
      {{5, 9, 12}, {12, 5}, "t5 t12"},
      {{5, 9, 12}, {5, 5, 9}, "t5 t9"},       // a track listed twice
      {{12, 5, 9}, {5, 12}, "t12 t5"},        // a dictionary out of id order
      {{5, 9, 12}, {}, ""},                   // an empty playlist
      {{5, 9, 12}, {7, 9}, "t9"},             // an id without a track
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    FWriter = PlistLibraryWriter();
    Tracks(c.tracks);
    FWriter.Playlist("Mine", 77, c.items);
    // A second playlist shows that loading index 0 takes no tracks from its neighbour, and it
    // makes 2 the first index past the end.
    FWriter.Playlist("Other", 78, {9});
    Write();
    iTunesScanLists();
    ASSERT_EQ(GetITunesPlaylists().size(), 2u);
    CQVAbstractList list;
    LoadITunesPlaylist(0, &list);
    EXPECT_EQ(Titles(list), c.expected);
    // Past the end: the whole library.
    CQVAbstractList all;
    LoadITunesPlaylist(2, &all);
    EXPECT_EQ(all.GetCount(), static_cast<int>(c.tracks.size()));
    // Without this the next pass would scan nothing and load with the playlist ids of this one.
    ClearITunesPlaylists();
  }
}

TEST_F(ITunesLibraryTest, OnlyVisibleNamedPlaylistsAreOffered) {
  Tracks({1});
  // The first four playlists are each left out for a reason of their own: the master list, one
  // marked not visible, a folder, and one without a name. The three after them are offered.
  FWriter.Playlist("\t\t\t<key>Name</key><string>Library</string><key>Master</key><true/>\n");
  FWriter.Playlist("\t\t\t<key>Name</key><string>Hidden</string><key>Visible</key><false/>\n");
  FWriter.Playlist("\t\t\t<key>Name</key><string>Crate</string><key>Folder</key><true/>\n");
  FWriter.Playlist("\t\t\t<key>Playlist ID</key><integer>3</integer>\n");
  FWriter.Playlist("\t\t\t<key>Name</key><string>Top 25</string><key>Playlist ID</key><integer>4</integer>"
                   "<key>Smart Info</key><data>AQ==</data>\n");
  FWriter.Playlist("\t\t\t<key>Name</key><string>Music</string><key>Playlist ID</key><integer>5</integer>"
                   "<key>Distinguished Kind</key><integer>4</integer><key>Music</key><true/>\n");
  // Keys match in any case, so NAME counts as the name, and Visible given as an integer does not
  // hide the list.
  FWriter.Playlist("\t\t\t<key>NAME</key><string>Gig</string><key>Playlist ID</key><date>2020-01-01T00:00:00Z</date>"
                   "<key>Playlist Persistent ID</key><string>ABC</string><key>Visible</key><integer>1</integer>\n");
  Write();
  iTunesScanLists();
  const std::vector<TITunesPlaylist>& records = GetITunesPlaylists();
  ASSERT_EQ(Names(records), "Top 25 (smart list)|Music|Gig");
  EXPECT_EQ(records[0].FId, 4);
  EXPECT_EQ(records[0].FSmart, 1);
  EXPECT_EQ(records[1].FIsDistinguished, 1);
  EXPECT_EQ(records[2].FId, -1);  // a date is no id
  EXPECT_EQ(Utf8(records[2].FPersistentId), "ABC");

  wxString name;
  // Starts at 0, a value neither call below gives, so both the 5 and the -1 are seen to be
  // written.
  int id = 0;
  EXPECT_EQ(GetITunesPlaylistName(1, &name, &id), 1);
  EXPECT_EQ(Utf8(name), "Music");
  EXPECT_EQ(id, 5);
  // With three records index 3 is past the end: the name becomes "-" and the id -1, while the
  // return value is still the index passed in.
  EXPECT_EQ(GetITunesPlaylistName(3, &name, &id), 3);
  EXPECT_EQ(Utf8(name), "-");
  EXPECT_EQ(id, -1);

  // Scanned once per run: a changed file is not read again.
  FWriter = PlistLibraryWriter();
  Write();
  iTunesScanLists();
  EXPECT_EQ(GetITunesPlaylists().size(), 3u);
}

// Only the first of four tracks may become a row. The others are a text file, a file that does not
// exist and a web address.
TEST_F(ITunesLibraryTest, TrackKeysFillTheColumnsAndUnplayableTracksAreDropped) {
  FWriter.Track(1, "Song", Media("Song.mp3"),
                "\t\t\t<key>Artist</key><string>Band</string><key>Album</key><string>Disc</string>"
                "<key>Genre</key><string>Rock</string><key>Comments</key><string>nice 0A1B2C3D</string>"
                "<key>Track Number</key><integer>3</integer><key>Year</key><integer>1999</integer>"
                "<key>BPM</key><integer>128</integer><key>Total Time</key><integer>1000</integer>"
                "<key>Album Artist</key><true/>\n");
  FWriter.Track(2, "Notes", Media("notes.txt"));
  FWriter.Track(3, "Gone", "file://localhost" + (FFolder / "gone.mp3"));
  FWriter.Track(4, "Stream", "http://127.0.0.1:9/x.mp3");
  Write();
  CQVAbstractList list;
  EXPECT_EQ(parseITunesXML(&list, nullptr, 0), 1);
  ASSERT_EQ(list.GetCount(), 1);
  const TQVListElement& row = *list.GetElement(0);
  // Expected texts by column number. Column 4, the time, stays empty although Total Time is given,
  // the eight hex digits at the end of the comment are cut off while the blank before them stays,
  // and an Album Artist that is no string leaves "Band" as the artist.
  const char* expected[kListColumnCount] = {"", "Song", "Band", "128", "", "Rock", "", "nice ", "Disc", "3", "1999",
                                            nullptr};
  // Stops before the file name column, so the null entry is never compared; the path is checked on
  // its own below.
  for (int c = 0; c < kColumnFileName; ++c) EXPECT_EQ(Utf8(row.GetText(c)), expected[c]) << "column " << c;
  EXPECT_EQ(Utf8(row.GetPath()), FFolder / "Song.mp3");
  // The genre text is filled in, but the import does not look up its number.
  EXPECT_EQ(row.FGenreIds[0], -1);
}

TEST_F(ITunesLibraryTest, LocationsBecomePathsOrAreRefused) {
  const std::string folder = FFolder.Path();
  // Escapes are decoded to bytes, so %C3%BC becomes the two UTF-8 bytes of one letter. An escape
  // that gives a control character (00, 0A, 1F or 7F here) refuses the whole location with an
  // empty path instead of cutting it there. A host other than localhost or none is refused too.
  const struct {
    std::string location;
    std::string path;
  } cases[] = {
      {"file://localhost" + folder + "/M%C3%BCsik/x%20y.mp3", folder + "/M\xC3\xBCsik/x y.mp3"},
      {"file://" + folder + "/a.mp3", folder + "/a.mp3"},
      {"file://localhost" + folder + "/a.mp3%00.txt", ""},
      {"file://localhost" + folder + "/a%0A.mp3", ""},
      {"file://localhost" + folder + "/a%1F.mp3", ""},
      {"file://localhost" + folder + "/a%7F.mp3", ""},
      {"file://localhost/", "/"},
      {"file://host/share/a.mp3", ""},
      {"http://127.0.0.1:9/a.mp3", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(ITunesLocationToPath(Wx(c.location))), c.path) << c.location;

  // The escaped name reaches the list as the file's real path.
  TempFolder::WriteFile(folder + "/M\xC3\xBCsik/x y.mp3", "");
  FWriter.Track(1, "Umlaut", cases[0].location);
  FWriter.Track(2, "Cut", cases[2].location);
  // With a.mp3 on disk, a location cut at its %00 would load as a second row; the count of 1 shows
  // that it was refused.
  TempFolder::WriteFile(folder + "/a.mp3", "");
  Write();
  CQVAbstractList list;
  parseITunesXML(&list, nullptr, 0);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(Utf8(list.GetElement(0)->GetPath()), cases[0].path);
}

TEST_F(ITunesLibraryTest, ThePickDialogChoosesTheLibraryOrOnePlaylist) {
  Tracks({5, 9, 12});
  // A text file is no song, so it must not show up when the whole library is taken.
  FWriter.Track(13, "text", Media("t13.txt"));
  FWriter.Playlist("Mine", 77, {12, 5});
  FWriter.Playlist("Smart", 78, {9});
  Write();
  // Answer 0 takes the whole library and answer n the playlist at n - 1, so 2 loads "Smart" with
  // t9. Answer -1 loads nothing.
  const struct {
    int answer;
    const char* expected;
  } cases[] = {{1, "t5 t12"}, {2, "t9"}, {0, "t5 t9 t12"}, {-1, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    AnsweringDialogGateway gateway;
    gateway.FChoiceAnswer = c.answer;
    CQVAbstractList list;
    ImportITunesPlaylist(&list, 1);
    ASSERT_EQ(gateway.FCalls.size(), 1u);
    const auto& call = gateway.FCalls[0];
    EXPECT_EQ(call.kind, AnsweringDialogGateway::Kind::Choice);
    EXPECT_EQ(call.caption, GetLanguageText(kTextAddSongsTitle));
    ASSERT_EQ(call.entries.size(), 3u);
    EXPECT_EQ(Utf8(call.entries[0]), "iTunes Library");
    EXPECT_EQ(Utf8(call.entries[1]), "Mine");
    EXPECT_EQ(call.selected, 0);
    EXPECT_EQ(Titles(list), c.expected);
  }
  // Without asking: the whole library, no dialog.
  AnsweringDialogGateway gateway;
  CQVAbstractList list;
  ImportITunesPlaylist(&list, 0);
  EXPECT_TRUE(gateway.FCalls.empty());
  EXPECT_EQ(Titles(list), "t5 t9 t12");
}

// The scan stays silent about the file that is not there. The import shows one message and no
// choice, even though it was told to ask.
TEST_F(ITunesLibraryTest, AMissingLibraryIsReportedOnlyByTheImport) {
  SetITunesLibraryPath(Wx(FFolder / "none.xml"));
  AnsweringDialogGateway gateway;
  EXPECT_FALSE(ITunesLibraryExists());
  iTunesScanLists();
  EXPECT_TRUE(GetITunesPlaylists().empty());
  EXPECT_TRUE(gateway.FCalls.empty());
  CQVAbstractList list;
  ImportITunesPlaylist(&list, 1);
  ASSERT_EQ(gateway.FCalls.size(), 1u);
  EXPECT_EQ(gateway.FCalls[0].kind, AnsweringDialogGateway::Kind::Message);
  EXPECT_EQ(gateway.FCalls[0].message, GetLanguageText(kTextITunesNotInstalled));
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ITunesLibraryTest, BrokenFilesChangeNothingAndAreLogged) {
  Tracks({1, 2});
  FWriter.Playlist("Mine", 7, {1});
  const std::string good = FWriter.Text();
  // The first text breaks off after complete tracks, so rows could already have been read when the
  // fault appears; none may reach the list. An empty dict under plist is reported like one that is
  // absent.
  const struct {
    std::string text;
    const char* fault;
  } cases[] = {
      {good.substr(0, good.find("<key>Playlists")), "XML not parsed successfully"},  // cut after the tracks
      {"", "XML not parsed successfully"},
      {"<?xml version=\"1.0\"?><dict><key>Tracks</key><dict/></dict>", "XML root node not OK"},
      {"<?xml version=\"1.0\"?><plist><array/></plist>", "XML root dict not found"},
      {"<?xml version=\"1.0\"?><plist><dict/></plist>", "XML root dict not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    Write(c.text);
    hmtest::LogCapture log;
    CQVAbstractList list;
    EXPECT_EQ(parseITunesXML(&list, nullptr, 0), 0);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(log.Contains(std::string("parseITunesXML - ") + c.fault));
    // Both outputs start with content, so a failed scan that cleared or extended them would be
    // noticed.
    std::vector<TITunesPlaylist> records(1);
    std::vector<int> ids{42};
    EXPECT_EQ(ScanForPlaylists(nullptr, GetITunesLibraryPath(), 7, &ids, &records), 0);
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(ids, std::vector<int>{42});
    EXPECT_TRUE(log.Contains(std::string("ScanForPlaylists - ") + c.fault));
  }
}

TEST_F(ITunesLibraryTest, EntitiesAreNeitherLoadedNorExpanded) {
  TempFolder::WriteFile(FFolder / "secret.txt", "SECRET");
  FWriter.Track(1, "&ext;&int;", Media("a.mp3"));
  // The argument lands in the document type declaration, which declares one entity read from a
  // file and one with its text inline.
  std::string text = FWriter.Text(" [\n<!ENTITY ext SYSTEM \"file://" + (FFolder / "secret.txt") +
                                  "\">\n<!ENTITY int \"INNER\">\n]");
  // The writer escaped the references; put them back as written by an attacker.
  const std::string escaped = "&amp;ext;&amp;int;";
  text.replace(text.find(escaped), escaped.size(), "&ext;&int;");
  Write(text);
  CQVAbstractList list;
  parseITunesXML(&list, nullptr, 0);
  // The track still loads; only the entity texts must stay out of its title.
  ASSERT_EQ(list.GetCount(), 1);
  const std::string title = Utf8(list.GetElement(0)->GetText(kColumnTitle));
  EXPECT_EQ(title.find("SECRET"), std::string::npos);
  EXPECT_EQ(title.find("INNER"), std::string::npos);
}

TEST(ITunesLibraryPath, FirstExistingCandidateUnderHomeElseTheFirst) {
  const char* const kCandidates[] = {"Music/iTunes/iTunes Music Library.xml", "Music/iTunes Music Library.xml",
                                     "My Documents/My Music/iTunes/iTunes Music Library.xml"};
  // The candidates are tried in order and the first that exists wins, so with 1 and 2 present the
  // answer is 1. With none present the first path is returned although no file is there.
  const struct {
    std::vector<int> existing;
    int expected;
  } cases[] = {{{}, 0}, {{2}, 2}, {{1, 2}, 1}, {{0, 1, 2}, 0}};
  for (const auto& c : cases) {
    TempFolder home;
    for (const int i : c.existing) TempFolder::WriteFile(home / kCandidates[i], "");
    EXPECT_EQ(Utf8(FindITunesLibraryPathIn(Wx(home.Path()))), home / kCandidates[c.expected]);
  }
}

}  // namespace
