#include "library/SongTagSaving.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <filesystem>
#include <string>

#include "library/MediaFixtures.h"
#include "support/TempFolder.h"

using hmtest::Wx;

namespace {

int EntryCount(const std::string& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++count;
  }
  return count;
}

void FillColumns(wxString (&columns)[kListColumnCount], const std::string& path) {
  const char* texts[kListColumnCount] = {"", "Neuer Titel ü", "New Artist", "128", "3:00", "Jazz",
                                         "08/C", "A comment", "An Album", "7", "1987", ""};
  for (int c = 0; c < kListColumnCount; ++c) columns[c] = Wx(texts[c]);
  columns[kColumnFileName] = Wx(path);
}

}  // namespace

TEST(SongTagSaving, WritesTheTagsThroughACopyAndKeepsThePermissions) {
  const std::string longName = std::string(240, 'n') + ".mp3";
  for (const char* name : {"edit.mp3", "LOUD.MP3", "Café ü.mp3", longName.c_str()}) {
    hmtest::TempFolder folder;
    const std::string path = hmtest::WriteSilentMp3(folder / name);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    wxString columns[kListColumnCount];
    FillColumns(columns, path);
    ASSERT_EQ(SaveMp3TagsSafely(Wx(path), columns), 1) << name;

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
  std::filesystem::create_symlink(song, folder / "link.mp3");
  wxString columns[kListColumnCount];
  FillColumns(columns, folder / "link.mp3");
  ASSERT_EQ(SaveMp3TagsSafely(Wx(folder / "link.mp3"), columns), 1);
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
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const std::string before = hmtest::TempFolder::ReadFile(path);
    wxString columns[kListColumnCount];
    FillColumns(columns, path);
    EXPECT_EQ(SaveMp3TagsSafely(Wx(path), columns), 0);
    EXPECT_EQ(hmtest::TempFolder::ReadFile(path), before);
    EXPECT_EQ(EntryCount(folder.Path()), 1);
    chmod(path.c_str(), 0644);
  }
  hmtest::TempFolder folder;
  wxString columns[kListColumnCount];
  FillColumns(columns, folder / "gone.mp3");
  EXPECT_EQ(SaveMp3TagsSafely(Wx(folder / "gone.mp3"), columns), 0);
  EXPECT_EQ(SaveMp3TagsSafely(Wx(folder.Path()), columns), 0);  // a folder is no song
  EXPECT_EQ(EntryCount(folder.Path()), 0);
}
