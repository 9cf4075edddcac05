/*
 * Builds small zip archives in temporary folders, unpacks them with ExtractZipKaraoke and checks
 * which files arrive, what they contain and which member name is reported. ZipContainsCdg is asked
 * about the same archives, and the name and path helpers have a table of their own. Every test
 * that touches the disk makes its own folder, so the tests do not depend on each other.
 */
#include "audio/codecs/ZipKaraoke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// Every regular file below folder, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) out.push_back(fs::relative(entry.path(), folder).string());
  // Directory iteration has no defined order, so sorting is what makes comparison with a fixed
  // list possible.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// What each kind of archive unpacks to, the name reported and whether the
// track library sees a karaoke archive. Only the destination may receive
// files: the archive sits in "in", the destination is "out/dest", and a
// traversal would land in "out" or above.
TEST(ZipKaraoke, ArchiveTable) {
  // Folders inside the archive are dropped, so a/b/song.cdg arrives as song.cdg, and each byte of
  // the accented letter becomes an underscore. The traversal case expects containsCdg 1 with an
  // empty reported name: ZipContainsCdg counts the refused .cdg members too, while only an
  // unpacked one is reported.
  const struct {
    const char* what;
    Members members;
    // List these in sorted order, since they are compared with the output of FilesBelow.
    std::vector<std::string> extracted;  // files in the destination afterwards
    std::string reported;
    int containsCdg;
  } cases[] = {
      {"pair at the root", {{"song.mp3", "MP3"}, {"song.cdg", "CDG"}, {"notes.txt", "x"}},
       {"song.cdg", "song.mp3"}, "song.cdg", 1},
      {"graphics two folders deep", {{"a/b/song.cdg", "CDG"}, {"a/song.mp3", "MP3"}}, {"song.cdg", "song.mp3"},
       "song.cdg", 1},
      {"graphics only", {{"only.cdg", "CDG"}}, {"only.cdg"}, "only.cdg", 1},
      {"sound only", {{"only.mp3", "MP3"}}, {"only.mp3"}, "", 0},
      {"upper-case names", {{"SONG.MP3", "MP3"}, {"Disc\\SONG.CDG", "CDG"}}, {"SONG.CDG", "SONG.MP3"}, "SONG.CDG",
       1},
      {"accented name", {{"caf\xc3\xa9.cdg", "CDG"}}, {"caf__.cdg"}, "caf__.cdg", 1},
      {"traversal names refused",
       {{"../up.mp3", "X"},
        {"a/../../up2.cdg", "X"},
        {"/tmp/abs.cdg", "X"},
        {"\\abs.mp3", "X"},
        {"C:evil.mp3", "X"},
        {"..\\win.cdg", "X"},
        {"x/..", "X"},
        {"good.mp3", "MP3"}},
       {"good.mp3"}, "", 1},
      {"nothing karaoke", {{"readme.txt", "x"}}, {}, "", 0},
  };
  for (const auto& c : cases) {
    hmtest::TempFolder folder;
    const std::string archive = folder / "in/song.zip";
    fs::create_directories(folder / "in");
    fs::create_directories(folder / "out/dest");
    ASSERT_TRUE(hmtest::WriteZip(archive, c.members)) << c.what;
    // The old text must be replaced even when there is no graphics file to report; the result is
    // then an empty string.
    char member[256] = "left over";
    // The return value is 1 for any readable archive, even one from which nothing is unpacked.
    EXPECT_EQ(ExtractZipKaraoke(archive.c_str(), (folder / "out/dest").c_str(), 1, member, sizeof member), 1)
        << c.what;
    EXPECT_EQ(member, c.reported) << c.what;
    EXPECT_EQ(FilesBelow(folder / "out/dest"), c.extracted) << c.what;
    // Equal counts mean that no file landed in "out" beside the destination.
    EXPECT_EQ(FilesBelow(folder / "out").size(), c.extracted.size()) << c.what;
    EXPECT_EQ(FilesBelow(folder / "in").size(), 1u) << c.what;
    EXPECT_EQ(ZipContainsCdg(archive.c_str()), c.containsCdg) << c.what;
    if (!c.extracted.empty()) {
      const std::string first = folder / ("out/dest/" + c.extracted.front());
      // Members due to be unpacked hold their own kind as text and refused ones hold "X", so the
      // content shows which member the file came from.
      EXPECT_EQ(hmtest::TempFolder::ReadFile(first), ZipIsCdgName(first.c_str()) ? "CDG" : "MP3") << c.what;
    }
  }
}

TEST(ZipKaraoke, ArchivesThatCannotBeRead) {
  hmtest::TempFolder folder;
  // The data starts with a zip signature but no archive follows, so checking the first bytes alone
  // would not be enough.
  hmtest::TempFolder::WriteFile(folder / "bad.zip", "PK\x03\x04 not really");
  for (const std::string& path : {folder / "bad.zip", folder / "missing.zip", std::string()}) {
    // A new capture for each path keeps an earlier message from satisfying the check.
    hmtest::LogCapture log;
    char member[64] = "x";
    EXPECT_EQ(ExtractZipKaraoke(path.c_str(), folder.Path().c_str(), 1, member, sizeof member), 0) << path;
    // Failure also clears the name buffer, so a caller never sees the name from an earlier
    // archive.
    EXPECT_STREQ(member, "");
    EXPECT_TRUE(log.Contains("error(zip): can not open file '" + path + "'")) << path;
    EXPECT_EQ(ZipContainsCdg(path.c_str()), 0) << path;
  }
  // A null archive path fails quietly, also with no name buffer to fill.
  EXPECT_EQ(ExtractZipKaraoke(nullptr, folder.Path().c_str(), 1, nullptr, 0), 0);
  EXPECT_EQ(ZipContainsCdg(nullptr), 0);
}

// Without overwrite an existing target is kept (a file or a link alike); with
// it the target is replaced by a new file, a link in its place included,
// never written through. Extracted files carry the member's date.
TEST(ZipKaraoke, OverwriteAndTargetsInPlace) {
  hmtest::TempFolder folder;
  const std::string archive = folder / "k.zip";
  ASSERT_TRUE(hmtest::WriteZip(archive, {{"k.mp3", "NEW-MP3"}, {"k.cdg", "NEW-CDG"}}));
  const std::string dest = folder / "dest";
  fs::create_directories(dest);
  hmtest::TempFolder::WriteFile(dest + "/k.mp3", "OLD");
  const std::string outside = folder / "outside.txt";
  hmtest::TempFolder::WriteFile(outside, "KEEP");
  // The link leads out of the destination, so writing through it would change outside.txt.
  ASSERT_EQ(::symlink(outside.c_str(), (dest + "/k.cdg").c_str()), 0);

  char member[64];
  // Keeping both existing targets still counts as success.
  ASSERT_EQ(ExtractZipKaraoke(archive.c_str(), dest.c_str(), 0, member, sizeof member), 1);
  EXPECT_EQ(hmtest::TempFolder::ReadFile(dest + "/k.mp3"), "OLD");
  EXPECT_TRUE(fs::is_symlink(dest + "/k.cdg"));
  EXPECT_EQ(hmtest::TempFolder::ReadFile(outside), "KEEP");

  // The trailing slash checks that a destination may be given with or without one.
  ASSERT_EQ(ExtractZipKaraoke(archive.c_str(), (dest + "/").c_str(), 1, member, sizeof member), 1);
  EXPECT_STREQ(member, "k.cdg");
  EXPECT_EQ(hmtest::TempFolder::ReadFile(dest + "/k.mp3"), "NEW-MP3");
  EXPECT_FALSE(fs::is_symlink(dest + "/k.cdg"));
  EXPECT_EQ(hmtest::TempFolder::ReadFile(dest + "/k.cdg"), "NEW-CDG");
  EXPECT_EQ(hmtest::TempFolder::ReadFile(outside), "KEEP");
  EXPECT_EQ(FilesBelow(dest), (std::vector<std::string>{"k.cdg", "k.mp3"}));  // no temporary file left

  struct stat st;
  ASSERT_EQ(::stat((dest + "/k.cdg").c_str(), &st), 0);
  std::tm local{};
  const std::time_t when = st.st_mtime;
  // Zip dates in the classic format carry no time zone, so the file time is compared as local
  // time.
  localtime_r(&when, &local);
  EXPECT_EQ(local.tm_year + 1900, 2019);
  // tm_mon counts from 0, so 5 is June.
  EXPECT_EQ(local.tm_mon, 5);
  EXPECT_EQ(local.tm_mday, 24);
  EXPECT_EQ(local.tm_hour, 12);
  EXPECT_EQ(local.tm_min, 30);
}

TEST(ZipKaraoke, NamesAndPaths) {
  const struct {
    const char* name;
    // "xmp3" counts as a match because only the last three letters are compared, not the dot; "g"
    // is shorter than that and must simply not match.
    int karaoke, mp3, cdg;
  } names[] = {{"a.mp3", 1, 1, 0}, {"A.CDG", 1, 0, 1}, {"xmp3", 1, 1, 0}, {"a.mp4", 0, 0, 0}, {"g", 0, 0, 0}};
  for (const auto& n : names) {
    EXPECT_EQ(ZipIsKaraokeName(n.name), n.karaoke) << n.name;
    EXPECT_EQ(ZipIsMp3Name(n.name), n.mp3) << n.name;
    EXPECT_EQ(ZipIsCdgName(n.name), n.cdg) << n.name;
  }
  EXPECT_EQ(ZipIsKaraokeName(nullptr), 0);
  EXPECT_EQ(ZipBuildPath("a.cdg", nullptr), "a.cdg");
  EXPECT_EQ(ZipBuildPath("a.cdg", ""), "a.cdg");
  EXPECT_EQ(ZipBuildPath("a.cdg", "/x"), "/x/a.cdg");
  EXPECT_EQ(ZipBuildPath("a.cdg", "/x/"), "/x/a.cdg");
  // A trailing backslash already counts as a separator, so no slash is added.
  EXPECT_EQ(ZipBuildPath("a.cdg", "x\\"), "x\\a.cdg");
}
