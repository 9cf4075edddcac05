/*
 * Saves edited columns into MP3 files with SaveMp3TagsSafely and checks both the new tags and
 * everything that must stay as it was. The save takes the path, a full row of columns and a bit
 * mask that says which of them to write, and works on a copy of the song. The tests compare the
 * file before and after, through TagLib, SongTagInfo or the raw bytes, and count folder entries to
 * find a copy left behind. Old copies from a stopped save are removed by the next save of the same
 * song or by a folder scan.
 */
#include "library/SongTagSaving.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <taglib/id3v1tag.h>
#include <taglib/id3v2header.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "library/CQVAbstractList.h"
#include "library/MediaFixtures.h"
#include "library/SongTagInfo.h"
#include "support/TempFolder.h"

using hmtest::Utf8;
using hmtest::Wx;

namespace {

// Counts files, folders and links directly in the folder, hidden ones included, so a leftover copy
// with a leading dot is noticed.
int EntryCount(const std::string& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++count;
  }
  return count;
}

constexpr unsigned kEveryTag = ColumnBit(kColumnTitle) | ColumnBit(kColumnArtist) | ColumnBit(kColumnGenre) |
                               ColumnBit(kColumnComment) | ColumnBit(kColumnAlbum) | ColumnBit(kColumnTrack) |
                               ColumnBit(kColumnYear);

void FillColumns(wxString (&columns)[kListColumnCount], const std::string& path) {
  const char* texts[kListColumnCount] = {"", "Neuer Titel ü", "New Artist", "128", "3:00", "Jazz",
                                         "08/C", "A comment", "An Album", "7", "1987", ""};
  for (int c = 0; c < kListColumnCount; ++c) columns[c] = Wx(texts[c]);
  // Set after the loop, which would otherwise overwrite the path with an empty text.
  columns[kColumnFileName] = Wx(path);
}

}  // namespace

TEST(SongTagSaving, WritesTheTagsThroughACopyAndKeepsThePermissions) {
  // The name has 244 bytes. A copy named like .song.mp3.tagedit-AbC123.mp3 adds 20, and 264 is
  // past the 255 bytes that common file systems allow, so the save needs another name for its copy
  // here.
  const std::string longName = std::string(240, 'n') + ".mp3";
  for (const char* name : {"edit.mp3", "LOUD.MP3", "Café ü.mp3", longName.c_str()}) {
    hmtest::TempFolder folder;
    const std::string path = hmtest::WriteSilentMp3(folder / name);
    // 0640 differs from both the usual 0644 of a new file and the 0600 of a temporary one, so a
    // copy that kept its own mode would show.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    wxString columns[kListColumnCount];
    FillColumns(columns, path);
    ASSERT_EQ(SaveMp3TagsSafely(Wx(path), columns, kEveryTag), 1) << name;

    TagLib::MPEG::File file(path.c_str());
    ASSERT_TRUE(file.isValid() && file.tag()) << name;
    EXPECT_EQ(file.tag()->title().to8Bit(true), "Neuer Titel ü");
    EXPECT_EQ(file.tag()->artist().to8Bit(true), "New Artist");
    EXPECT_EQ(file.tag()->album().to8Bit(true), "An Album");
    EXPECT_EQ(file.tag()->genre().to8Bit(true), "Jazz");
    EXPECT_EQ(file.tag()->comment().to8Bit(true), "A comment");
    EXPECT_EQ(file.tag()->track(), 7u);
    EXPECT_EQ(file.tag()->year(), 1987u);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << name;
    EXPECT_EQ(EntryCount(folder.Path()), 1) << "the working copy stayed behind: " << name;
  }

  // Through a link: the song it points to gets the tags, the link stays.
  hmtest::TempFolder folder;
  std::filesystem::create_directory(folder / "real");
  const std::string song = hmtest::WriteSilentMp3(folder / "real/song.mp3");
  // The song lies in its own folder, so the count there shows a copy left beside the target.
  // Renaming a copy onto the link's path would turn the link into a plain file, which is_symlink
  // would reveal.
  std::filesystem::create_symlink(song, folder / "link.mp3");
  wxString columns[kListColumnCount];
  FillColumns(columns, folder / "link.mp3");
  ASSERT_EQ(SaveMp3TagsSafely(Wx(folder / "link.mp3"), columns, kEveryTag), 1);
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.mp3"));
  TagLib::MPEG::File file(song.c_str());
  ASSERT_TRUE(file.isValid() && file.tag());
  EXPECT_EQ(file.tag()->artist().to8Bit(true), "New Artist");
  EXPECT_EQ(EntryCount(folder / "real"), 1);
}

TEST(SongTagSaving, RefusalsLeaveTheFileAsItWas) {
  {
    hmtest::TempFolder folder;
    const std::string path = hmtest::WriteSilentMp3(folder / "readonly.mp3");
    // On Unix a rename asks for write access to the folder, not the file, so without a check of
    // its own the save could replace a read-only song.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const std::string before = hmtest::TempFolder::ReadFile(path);
    wxString columns[kListColumnCount];
    FillColumns(columns, path);
    EXPECT_EQ(SaveMp3TagsSafely(Wx(path), columns, kEveryTag), 0);
    EXPECT_EQ(hmtest::TempFolder::ReadFile(path), before);
    EXPECT_EQ(EntryCount(folder.Path()), 1);
    chmod(path.c_str(), 0644);
  }
  hmtest::TempFolder folder;
  wxString columns[kListColumnCount];
  FillColumns(columns, folder / "gone.mp3");
  EXPECT_EQ(SaveMp3TagsSafely(Wx(folder / "gone.mp3"), columns, kEveryTag), 0);
  EXPECT_EQ(SaveMp3TagsSafely(Wx(folder.Path()), columns, kEveryTag), 0);  // a folder is no song
  EXPECT_EQ(EntryCount(folder.Path()), 0);
}

namespace {

// Everything else a save could touch: which kinds of tag the file has, its
// ID3v2 version, every ID3v2 frame but those of one field, and every ID3v1
// field but that one.
struct TTagLayout {
  bool v1 = false, v2 = false;
  int version = 0;
  std::vector<std::string> frames;
  std::vector<std::string> v1Fields;
  bool operator==(const TTagLayout& o) const {
    return v1 == o.v1 && v2 == o.v2 && version == o.version && frames == o.frames && v1Fields == o.v1Fields;
  }
};

std::ostream& operator<<(std::ostream& out, const TTagLayout& t) {
  out << "v1 " << t.v1 << " v2 " << t.v2 << " version " << t.version << " frames";
  for (const std::string& f : t.frames) out << " [" << f << "]";
  for (const std::string& f : t.v1Fields) out << " <" << f << ">";
  return out;
}

// Reads the file afresh with TagLib, leaving out the frame and the ID3v1 value of exceptField. The
// year is looked up as TDRC even in ID3v2.3 files, because TagLib turns their year frame into TDRC
// on reading.
TTagLayout Layout(const std::string& path, int exceptField) {
  static const struct {
    int field;
    const char* frame;
  } kFrames[] = {{kColumnTitle, "TIT2"}, {kColumnArtist, "TPE1"}, {kColumnGenre, "TCON"}, {kColumnComment, "COMM"},
                 {kColumnAlbum, "TALB"}, {kColumnTrack, "TRCK"},  {kColumnYear, "TDRC"}};
  std::string skipped;
  for (const auto& f : kFrames)
    if (f.field == exceptField) skipped = f.frame;
  TagLib::MPEG::File file(path.c_str());
  TTagLayout layout;
  // The "has" calls tell what is on disk; TagLib may create empty tag objects in memory, so a
  // non-null tag pointer proves nothing.
  layout.v1 = file.hasID3v1Tag();
  layout.v2 = file.hasID3v2Tag();
  if (layout.v2) {
    layout.version = file.ID3v2Tag()->header()->majorVersion();
    for (TagLib::ID3v2::Frame* frame : file.ID3v2Tag()->frameList()) {
      std::string id(frame->frameID().data(), frame->frameID().size());
      std::string text = frame->toString().to8Bit(true);
      if (auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame)) {
        // Only the user's comment belongs to the field; normalisation data stays.
        if (id == skipped && comment->description().isEmpty()) continue;
        // With the description in the text, an iTunNORM frame that lost or swapped its description
        // counts as a change.
        text = comment->description().to8Bit(true) + ": " + text;
      } else if (id == skipped) {
        continue;
      }
      layout.frames.push_back(id + " " + text);
    }
    // Sorting keeps a mere change in the order of frames from counting as a difference.
    std::sort(layout.frames.begin(), layout.frames.end());
  }
  if (layout.v1) {
    const TagLib::ID3v1::Tag* v1 = file.ID3v1Tag();
    // These values follow the order of kSavedTagFields, since the loop below uses one index for
    // both.
    const std::string values[] = {v1->title().to8Bit(true),   v1->artist().to8Bit(true),
                                  v1->genre().to8Bit(true),   v1->comment().to8Bit(true),
                                  v1->album().to8Bit(true),   std::to_string(v1->track()),
                                  std::to_string(v1->year())};
    for (int i = 0; i < 7; ++i)
      if (hmtest::kSavedTagFields[i] != exceptField) layout.v1Fields.push_back(values[i]);
  }
  return layout;
}

void SetAge(const std::string& path, int seconds) {
  // Both times move the given seconds into the past. lutimes changes a link itself and not its
  // target, so ageing the link leaves song.mp3 alone.
  const timeval times[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
  ASSERT_EQ(lutimes(path.c_str(), times), 0) << path;
}

}  // namespace

// A row built without tags (texts from the file name, nothing else) hands
// the save its one edited field: that field changes and every other tag of
// the file stays as it was, with ID3v2 and with ID3v1 alone.
TEST(SongTagSaving, AnEditWritesItsFieldAndLeavesEveryOtherTagAsItWas) {
  const struct {
    const char* what;
    int field;
    const char* text;
  } edits[] = {{"year", kColumnYear, "2001"}, {"comment", kColumnComment, "new words"}, {"title", kColumnTitle, ""}};
  for (hmtest::TagKinds kinds : {hmtest::kId3v2Only, hmtest::kId3v1Only, hmtest::kBoth}) {
    for (const auto& edit : edits) {
      SCOPED_TRACE(std::string(edit.what) + " in tag kinds " + std::to_string(kinds));
      hmtest::TempFolder folder;
      const std::string path = hmtest::WriteTaggedSong(folder / "edit me.mp3", kinds);
      std::vector<std::string> expected = hmtest::StoredTagTexts(path);
      const TTagLayout layout = Layout(path, edit.field);
      wxString columns[kListColumnCount];
      // The file holds "Edit Me", so this differing title would be written if the save went by
      // differences alone and ignored the mask.
      columns[kColumnTitle] = "edit me";  // what a row without tags shows
      columns[kColumnFileName] = Wx(path);
      columns[edit.field] = Wx(edit.text);
      ASSERT_EQ(SaveMp3TagsSafely(Wx(path), columns, ColumnBit(edit.field)), 1);

      for (size_t i = 0; i < expected.size(); ++i)
        if (hmtest::kSavedTagFields[i] == edit.field) expected[i] = edit.text;
      EXPECT_EQ(hmtest::StoredTagTexts(path), expected);
      TTagLayout after = Layout(path, edit.field);
      if (kinds == hmtest::kId3v1Only) {
        // Gains an ID3v2 tag holding the same texts (only it holds long ones whole).
        EXPECT_TRUE(after.v2);
        // Dropping the ID3v2 part leaves the ID3v1 fields to compare, since the new tag has no
        // counterpart in the earlier layout.
        after.v2 = false;
        after.version = 0;
        after.frames.clear();
      }
      EXPECT_EQ(after, layout);
    }
  }

  // Nothing that differs from the file: the file is not even rewritten.
  hmtest::TempFolder folder;
  const std::string path = hmtest::WriteTaggedSong(folder / "same.mp3", hmtest::kBoth);
  const std::string before = hmtest::TempFolder::ReadFile(path);
  wxString columns[kListColumnCount];
  // The year equals the stored 1999. The key column is empty while the song holds 8A, so marking
  // the key must not count as a change: it is not a column the save writes.
  columns[kColumnYear] = "1999";
  ASSERT_EQ(SaveMp3TagsSafely(Wx(path), columns, ColumnBit(kColumnYear) | ColumnBit(kColumnKey)), 1);
  EXPECT_EQ(hmtest::TempFolder::ReadFile(path), before);
}

// Texts far longer than any tag editor field shows are stored whole.
TEST(SongTagSaving, LongTextsAreStoredWhole) {
  std::string comment;  // 10,000 characters of two-byte letters and blanks
  // Each pass adds 15 letters and a blank, 16 characters in 31 bytes. The loop ends after 645
  // passes with 19,995 bytes, or 10,320 characters, and the cut to 10,000 falls after pass 625, on
  // a blank that must survive too.
  while (comment.size() < 20000 - 16) comment += "\u0416\u0436\u0418\u0438\u041a\u043a\u041b\u043b\u041c\u043c"
                                                 "\u041d\u043d\u041f\u043f\u0420 ";
  const wxString longComment = wxString::FromUTF8(comment).Left(10000);
  ASSERT_EQ(longComment.length(), 10000u);
  const wxString longTitle(wxUniChar('t'), 10000);
  // ID3v1 has room for 30 bytes per text at most, so the song with ID3v1 alone passes only because
  // the save adds an ID3v2 tag.
  for (hmtest::TagKinds kinds : {hmtest::kId3v2Only, hmtest::kId3v1Only}) {
    hmtest::TempFolder folder;
    const std::string path = hmtest::WriteTaggedSong(folder / "long.mp3", kinds);
    wxString columns[kListColumnCount];
    columns[kColumnComment] = longComment;
    columns[kColumnTitle] = longTitle;
    ASSERT_EQ(SaveMp3TagsSafely(Wx(path), columns, ColumnBit(kColumnComment) | ColumnBit(kColumnTitle)), 1);
    SongTagInfo tags;
    ASSERT_EQ(tags.Open(Wx(path), 1, 0), 1);
    wxString read;
    tags.GetField(kColumnComment, read);
    EXPECT_EQ(read.length(), 10000u) << kinds;
    EXPECT_TRUE(read == longComment) << kinds;
    tags.GetField(kColumnTitle, read);
    EXPECT_TRUE(read == longTitle) << kinds << " title of " << read.length();
  }
}

// Working copies a stopped save left beside songs go when that song is saved
// again or its folder is next read; nothing else that merely looks alike.
TEST(SongTagSaving, CopiesLeftBehindGoOnTheNextSaveOrScan) {
  hmtest::TempFolder folder;
  const std::string song = hmtest::WriteTaggedSong(folder / "song.mp3", hmtest::kId3v2Only);
  hmtest::WriteSilentMp3(folder / "other.mp3");
  const int kOld = kStaleTagEditCopySeconds + 60;
  const struct {
    // A working copy is recognised by a leading dot, the song's name, .tagedit-, six letters or
    // digits and .mp3. The look-alikes each break one rule: five characters, a hyphen, no dot, or
    // a link instead of a file.
    const char* name;
    int age;          // seconds
    bool link;
    bool goesOnSave;  // of song.mp3
    bool goesOnScan;  // of the folder
  } files[] = {
      {".song.mp3.tagedit-AbC123.mp3", kOld, false, true, true},
      {".song.mp3.tagedit-Fresh1.mp3", 10, false, false, false},  // a save may be under way
      {".other.mp3.tagedit-x9Y8z7.mp3", kOld, false, false, true},
      {".song.mp3.tagedit-AbC12.mp3", kOld, false, false, false},
      {".song.mp3.tagedit-AbC1-3.mp3", kOld, false, false, false},
      {"song.mp3.tagedit-AbC123.mp3", kOld, false, false, false},
      {".song.mp3.tagedit-Link01.mp3", kOld, true, false, false},
  };
  for (const auto& f : files) {
    const std::string path = folder / f.name;
    if (f.link)
      ASSERT_EQ(::symlink(song.c_str(), path.c_str()), 0);
    else
      hmtest::TempFolder::WriteFile(path, "partial copy");
    // The age is set last, because writing the file sets its time to now.
    SetAge(path, f.age);
  }
  wxString columns[kListColumnCount];
  columns[kColumnYear] = "2002";
  ASSERT_EQ(SaveMp3TagsSafely(Wx(song), columns, ColumnBit(kColumnYear)), 1);
  // A call to exists follows a link, so is_symlink is asked first to count the link itself.
  for (const auto& f : files)
    EXPECT_EQ(std::filesystem::is_symlink(folder / f.name) || std::filesystem::exists(folder / f.name),
              !f.goesOnSave)
        << "after the save: " << f.name;

  CQVAbstractList list;
  // The scan removes the old copy of other.mp3, which the save of song.mp3 left alone.
  list.AddFolder(Wx(folder.Path()), 0, 0);  // the Folders view reads it
  EXPECT_EQ(list.GetCount(), 3);            // the two songs and the visible look-alike
  for (const auto& f : files)
    EXPECT_EQ(std::filesystem::is_symlink(folder / f.name) || std::filesystem::exists(folder / f.name),
              !f.goesOnSave && !f.goesOnScan)
        << "after the scan: " << f.name;
}
