/*
 * Makes small media files in a temporary folder and checks which texts SongTagInfo gives for them,
 * what it writes back, and how the helpers for comments, genres and joined names treat their
 * input. Open takes the path, then a switch for reading tags and one for writing; fields are then
 * read or set by column number, and changes reach the file with Save. Written texts are checked
 * after a fresh Open, so they come from the file and not from memory.
 */
#include "library/SongTagInfo.h"

#include <gtest/gtest.h>

#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <string>
#include <vector>

#include "library/MediaFixtures.h"
#include "support/FfmpegTool.h"
#include "support/TempFolder.h"

using hmtest::Utf8;
using hmtest::Wx;

namespace {

// The preset text exposes a GetField that returns 1 without touching its output; a field with
// nothing to show must come back empty, not stale.
std::string Field(SongTagInfo& info, int field) {
  wxString out = "stale";
  EXPECT_EQ(info.GetField(field, out), 1);
  return Utf8(out);
}

// Sets the tag's plain texts and numbers through TagLib.
void SetBasicTags(const std::string& path, const char* title, const char* artist, unsigned track = 0,
                  unsigned year = 0) {
  // Only ID3v2 is written, and a track or year of 0 leaves that number out of the tag.
  TagLib::MPEG::File file(path.c_str());
  ASSERT_TRUE(file.isValid());
  file.tag()->setTitle(TagLib::String(title, TagLib::String::UTF8));
  file.tag()->setArtist(TagLib::String(artist, TagLib::String::UTF8));
  file.tag()->setAlbum("Album");
  file.tag()->setGenre("Rock");
  file.tag()->setTrack(track);
  file.tag()->setYear(year);
  ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2));
}

}  // namespace

// Comment frames described as iTunNORM, iTunes_CDDB_1, ITUNPGAP or MyCDDB are passed over, while
// an empty description or Notes counts. The chosen text is also cleaned: in "Nice, AG# 1234ABCD
// end" the marker and its eight digits go, fourteen characters, leaving "Nice end".
TEST(SongTagInfo, ReadsId3v2FieldsAndChoosesTheCommentFrame) {
  hmtest::TempFolder folder;
  const struct {
    std::vector<hmtest::CommentFrame> frames;
    const char* comment;
  } cases[] = {
      {{{"iTunNORM", "normalisation"}, {"", "mine"}}, "mine"},
      {{{"", "first"}, {"iTunes_CDDB_1", "cddb data"}}, "first"},
      {{{"", "a"}, {"Notes", "b"}}, "b"},  // the last accepted frame wins
      {{{"ITUNPGAP", "x"}, {"MyCDDB", "y"}}, ""},
      {{{"", "Nice, AG# 1234ABCD end"}}, "Nice end"},
      {{}, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = hmtest::WriteSilentMp3(folder / ("t" + std::to_string(n++) + ".mp3"));
    SetBasicTags(path, "Title é", "Artist", 5, 1999);
    hmtest::AddId3v2Frames(path, c.frames, "8A");

    SongTagInfo info;
    ASSERT_EQ(info.Open(Wx(path), 1, 0), 1);
    EXPECT_EQ(info.GetKind(), kTagKindMpeg);
    EXPECT_EQ(Field(info, 7), c.comment) << path;
    EXPECT_EQ(Field(info, 0), "");
    EXPECT_EQ(Field(info, 1), "Title é");
    EXPECT_EQ(Field(info, 2), "Artist");
    EXPECT_EQ(Field(info, 3), "");
    EXPECT_EQ(Field(info, 4), "");
    EXPECT_EQ(Field(info, 5), "Rock");
    EXPECT_EQ(Field(info, 6), "8A");
    EXPECT_EQ(Field(info, 8), "Album");
    EXPECT_EQ(Field(info, 9), "5");
    EXPECT_EQ(Field(info, 10), "1999");
    EXPECT_EQ(Field(info, 11), path);
    EXPECT_EQ(Field(info, 12), "");
    info.Close();
    // After Close the title is empty, with no fallback on the file name, while the path is kept.
    EXPECT_EQ(Field(info, 1), "");  // closed: read through the (released) tag
    EXPECT_EQ(Field(info, 11), path);
  }
}

TEST(SongTagInfo, CommentWithoutId3v2ComesFromId3v1) {
  hmtest::TempFolder folder;
  const std::string path = hmtest::WriteSilentMp3(folder / "v1.mp3");
  {
    // The block closes TagLib's file before SongTagInfo opens it. The comment is 23 characters
    // long, within the 30 bytes ID3v1 allows, and loses its last 14 in cleaning just as an ID3v2
    // comment does.
    TagLib::MPEG::File file(path.c_str());
    file.ID3v1Tag(true)->setComment("old style, AG# 0000FFFF");
    file.ID3v1Tag(true)->setTrack(0);
    ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v1));
  }
  SongTagInfo info;
  ASSERT_EQ(info.Open(Wx(path), 1, 0), 1);
  EXPECT_EQ(Field(info, 7), "old style");
  EXPECT_EQ(Field(info, 9), "");  // a track of 0 reads empty
  EXPECT_EQ(Field(info, 6), "");
}

// The name is split at its first separator, so "A - B - C" gives the artist A and the title "B -
// C"; without a separator the whole name is the title.
TEST(SongTagInfo, ArtistAndTitleFallBackOnTheFileName) {
  hmtest::TempFolder folder;
  const struct {
    const char* name;
    const char* tagArtist;  // null: no tag at all
    const char* artist;
    const char* title;
    const char* display;
  } cases[] = {
      {"Artist Name - Song Title.mp3", nullptr, "Artist Name", "Song Title", "Artist Name - Song Title"},
      {"A - B - C.mp3", nullptr, "A", "B - C", "A - B - C"},
      {"Song.mp3", nullptr, "", "Song", "Song"},
      {"X - Y.mp3", "Tagged", "Tagged", "", "Tagged"},  // only both empty fall back
      {"Not - Audio.mp3", "", "Not", "Audio", "Not - Audio"},  // unreadable file
      {"Other - Kind.flac", "", "Other", "Kind", "Other - Kind"},
  };
  for (const auto& c : cases) {
    const std::string path = folder / c.name;
    // An empty tagArtist stands for a file that is not audio, null for an MP3 without tags, and a
    // text for an MP3 tagged with that artist and an empty title.
    if (c.tagArtist && *c.tagArtist == '\0')
      hmtest::TempFolder::WriteFile(path, "no media here");
    else
      hmtest::WriteSilentMp3(path);
    if (c.tagArtist && *c.tagArtist) SetBasicTags(path, "", c.tagArtist);

    SongTagInfo info;
    ASSERT_EQ(info.Open(Wx(path), 1, 0), 1) << c.name;
    EXPECT_EQ(Field(info, 2), c.artist) << c.name;
    EXPECT_EQ(Field(info, 1), c.title) << c.name;
    wxString display, artist, title;
    info.GetArtistTitle(Wx(path), display, artist, title);
    EXPECT_EQ(Utf8(display), c.display) << c.name;
    // Without tag reading only the file name speaks.
    ASSERT_EQ(info.Open(Wx(path), 0, 0), 1);
    // The "X - Y" song does hold the genre Rock, so its empty genre here shows that the tag was
    // not read.
    EXPECT_EQ(info.GetKind(), kTagKindNone);
    EXPECT_EQ(Field(info, 5), "");
  }
}

// A .cdg path borrows the tags of the MP3 with the same base name, and the two extensions may
// differ in case: Mixed.CDG finds Mixed.mp3. The path field still names the .cdg.
TEST(SongTagInfo, CdgReadsTheTagsOfItsMp3) {
  hmtest::TempFolder folder;
  const struct {
    const char* mp3;  // null: no MP3 beside the graphics
    const char* cdg;
    const char* title;
  } cases[] = {
      {"track.mp3", "track.cdg", "Lower"},
      {"LOUD.MP3", "LOUD.CDG", "Upper"},
      {"Mixed.mp3", "Mixed.CDG", "Mixed"},
      {nullptr, "lonely.cdg", "lonely"},
  };
  for (const auto& c : cases) {
    if (c.mp3) {
      hmtest::WriteSilentMp3(folder / c.mp3);
      SetBasicTags(folder / c.mp3, c.title, "Singer");
    }
    hmtest::TempFolder::WriteFile(folder / c.cdg, "graphics");
    SongTagInfo info;
    ASSERT_EQ(info.Open(Wx(folder / c.cdg), 1, 0), 1);
    // The kind is MPEG even for lonely.cdg, which has no MP3 and takes its title from its own
    // name.
    EXPECT_EQ(info.GetKind(), kTagKindMpeg);
    EXPECT_EQ(Field(info, 1), c.title) << c.cdg;
    EXPECT_EQ(Field(info, 11), folder / c.cdg);
  }
}

TEST(SongTagInfo, OpenRefusesPathsWithoutExtensionButTakesCdTracks) {
  hmtest::TempFolder folder;
  hmtest::WriteSilentMp3(folder / "first - song.mp3");
  SongTagInfo info;
  ASSERT_EQ(info.Open(Wx(folder / "first - song.mp3"), 1, 0), 1);
  EXPECT_EQ(info.Open(Wx(folder / "README"), 1, 0), 0);
  EXPECT_EQ(info.GetKind(), kTagKindNone);
  wxString display, artist, title;
  info.GetArtistTitle(Wx(folder / "README"), display, artist, title);
  EXPECT_EQ(display, "");  // nothing left over from the file before

  const std::string cdTrack = folder / "cd/1234_Track01.cda$";
  // A .cda$ path opens with tag reading on or off and gives the same kind, though the test writes
  // no such file; the title is the name without its extension.
  for (int readTags : {0, 1}) {
    ASSERT_EQ(info.Open(Wx(cdTrack), readTags, 0), 1);
    EXPECT_EQ(info.GetKind(), kTagKindOther);
    EXPECT_EQ(Field(info, 1), "1234_Track01");
    EXPECT_EQ(Field(info, 8), "");
    EXPECT_EQ(Field(info, 11), cdTrack);
  }
  // A name too long for the tag library opens nothing but still reads.
  const std::string longPath = folder / (std::string(1100, 'x') + ".mp3");
  ASSERT_EQ(info.Open(Wx(longPath), 1, 0), 1);
  EXPECT_EQ(Field(info, 1), std::string(1100, 'x'));
}

TEST(SongTagInfo, OtherFormatsGoThroughTheFileReference) {
  hmtest::TempFolder folder;
  const std::string path = folder / "tagged.flac";
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono", "-t", "0.2", "-metadata",
                                 "title=Flac Title", "-metadata", "artist=Flac Artist", "-metadata",
                                 "comment=kept, AG# 1234ABCD", "-metadata", "date=2001", path}));
  SongTagInfo info;
  ASSERT_EQ(info.Open(Wx(path), 1, 0), 1);
  EXPECT_EQ(info.GetKind(), kTagKindOther);
  EXPECT_EQ(Field(info, 1), "Flac Title");
  EXPECT_EQ(Field(info, 2), "Flac Artist");
  EXPECT_EQ(Field(info, 7), "kept, AG# 1234ABCD");  // not cleaned
  EXPECT_EQ(Field(info, 10), "2001");
  EXPECT_EQ(Field(info, 9), "");
  EXPECT_EQ(Field(info, 6), "");
  EXPECT_EQ(info.SetField(1, "no"), 0);  // only MP3 files are written
  EXPECT_EQ(info.Save(), 0);
}

TEST(SongTagInfo, WritesMp3TagsAndReadsThemBack) {
  hmtest::TempFolder folder;
  const std::string path = hmtest::WriteSilentMp3(folder / "edit.mp3");
  const char* texts[12] = {"ignored", "Neuer Titel ü", "New Artist", "ignored", "ignored", "Jazz",
                           "ignored", "A comment", "An Album", "7", "1987", "ignored"};
  SongTagInfo info;
  ASSERT_EQ(info.Open(Wx(path), 1, 1), 1);
  // SetField returns 1 even for fields that are not stored, such as the key and the path:
  // afterwards the key reads empty and the path is unchanged.
  for (int field = 1; field <= 11; ++field) EXPECT_EQ(info.SetField(field, Wx(texts[field])), 1);
  ASSERT_EQ(info.Save(), 1);
  info.Close();

  ASSERT_EQ(info.Open(Wx(path), 1, 0), 1);
  for (int field : {1, 2, 5, 7, 8, 9, 10}) EXPECT_EQ(Field(info, field), texts[field]) << field;
  EXPECT_EQ(Field(info, 6), "");
  EXPECT_EQ(Field(info, 11), path);

  // Numbers: empty removes, a whole number replaces, anything else keeps.
  const struct {
    int field;
    const char* text;
    const char* after;
  } numbers[] = {
      {9, "3/12", "7"}, {9, "-3", "7"},         {9, "99999999999", "7"}, {9, "+4", "4"},
      {9, "", ""},      {10, "nineteen", "1987"}, {10, " 12", "1987"},   {10, "0", ""},
  };
  // Each case saves, then reopens the file to read the stored value. 3/12, -3 and a number beyond
  // 32 bits leave the track at 7, a leading blank leaves the year at 1987, and 0 clears it.
  for (const auto& c : numbers) {
    ASSERT_EQ(info.Open(Wx(path), 1, 1), 1);
    EXPECT_EQ(info.SetField(c.field, Wx(c.text)), 1);
    ASSERT_EQ(info.Save(), 1);
    ASSERT_EQ(info.Open(Wx(path), 1, 0), 1);
    EXPECT_EQ(Field(info, c.field), c.after) << c.field << " '" << c.text << "'";
    // Restore the number for the next case.
    ASSERT_EQ(info.Open(Wx(path), 1, 1), 1);
    // Each case then starts from track 7 and year 1987, so a kept number can be told from a
    // changed one.
    info.SetField(9, "7");
    info.SetField(10, "1987");
    ASSERT_EQ(info.Save(), 1);
  }
}

TEST(SongTagInfo, WritingIsRefusedWithoutTheRightOpen) {
  hmtest::TempFolder folder;
  const std::string path = hmtest::WriteSilentMp3(folder / "keep.mp3");
  SongTagInfo info;

  ASSERT_EQ(info.Open(Wx(path), 1, 0), 1);  // read-only
  EXPECT_EQ(info.SetField(1, "x"), 0);
  EXPECT_EQ(info.Save(), 0);

  ASSERT_EQ(info.Open(Wx(path), 0, 1), 1);  // writable, tags off
  EXPECT_EQ(info.SetField(1, "x"), 0);
  EXPECT_EQ(info.Save(), 0);

  ASSERT_EQ(info.Open(Wx(folder / "gone.mp3"), 1, 1), 1);  // no file to write
  // With a missing file the edit is accepted in memory and the failure shows only at Save, so the
  // result of SetField alone does not tell that a text was stored.
  EXPECT_EQ(info.SetField(1, "x"), 1);
  EXPECT_EQ(info.Save(), 0);

  info.Close();
  EXPECT_EQ(info.Save(), 0);
  ASSERT_EQ(info.Open(Wx(path), 1, 0), 1);
  // The title still comes from the file name, which shows that none of the edits above reached the
  // file.
  EXPECT_EQ(Field(info, 1), "keep");
}

// A run of eight hex digits is cut even without a marker: 0123456789 keeps 89, and eighteen digits
// lose two groups of eight and keep 01. Seven digits are too few. A marker goes together with the
// digits after it, but the blank that follows them stays, as in the CRC case.
TEST(SongTagInfo, CleanComment) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Nice, AG# 1234ABCD end", "Nice end"},
      {"ref 0123456789", "ref 89"},
      {"CRC : 89ABCDEF done", " done"},
      {"a, AG# 12", "a"},  // the marker near the end takes only what is there
      {"CRC : ", ""},
      {"0123456789abcdef01", "01"},
      {"1234567 1234567", "1234567 1234567"},
      {"deadbeefDEADBEEF!", "!"},
      {"plain text", "plain text"},
      {"", ""},
  };
  for (const auto& c : cases) {
    wxString text = Wx(c.in);
    CleanComment(text);
    EXPECT_EQ(Utf8(text), c.out) << c.in;
  }
}

// Names are matched without regard to case or surrounding blanks; an empty, unknown or overlong
// name gives -1.
TEST(SongTagInfo, GenreNamesAndNumbers) {
  const struct {
    const char* name;
    int number;
  } cases[] = {
      {"Rock", 17}, {"  rock \t", 17}, {"ROCK", 17}, {"hip-hop", 7}, {"", -1}, {"   ", -1}, {"Nonsense", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(GetGenreIndex(Wx(c.name)), c.number) << c.name;
  EXPECT_EQ(GetGenreIndex(wxString(600, 'a')), -1);

  for (int number = 0; number < kGenreCount; ++number) {
    const wxString name = GetGenreName(number);
    EXPECT_FALSE(name.empty()) << number;
    EXPECT_EQ(GetGenreIndex(name), number) << Utf8(name);
  }
  // The tag library knows more genres than the 148 our lists use.
  for (int number : {-1, kGenreCount, 191, 255}) EXPECT_EQ(GetGenreName(number), "") << number;
  const std::string beyond = TagLib::ID3v1::genre(kGenreCount).to8Bit(true);
  // An empty name would give -1 anyway and prove nothing about the limit of 148.
  ASSERT_FALSE(beyond.empty());
  EXPECT_EQ(GetGenreIndex(Wx(beyond)), -1) << beyond;
}

TEST(SongTagInfo, JoinArtistTitle) {
  const struct {
    const char* artist;
    const char* title;
    const char* joined;
  } cases[] = {{"A", "T", "A - T"}, {"A", "", "A"}, {"", "T", "T"}, {"", "", ""}};
  for (const auto& c : cases) EXPECT_EQ(Utf8(JoinArtistTitle(Wx(c.artist), Wx(c.title))), c.joined);
  InitSongTags();
}
