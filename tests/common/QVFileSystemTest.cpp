/*
 * Runs the file operations on real temporary folders and checks both the returned number and what
 * is then on disk. Qv and Wx turn UTF-8 paths into the two string types the functions take.
 * Failures are provoked with missing paths, links, size limits and read-only folders, and the log
 * and the noted file problems are read back where a call reports there. The directory tests share
 * TreeFixture, whose links show whether a function follows a link or treats it as an entry of its
 * own.
 */
#include "common/QVFileSystem.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/QVFileNotices.h"
#include "common/QVString.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/ReadOnlyPath.h"
#include "support/TempFolder.h"
#include "support/WxUtf8.h"

using hmtest::TempFolder;
namespace fs = std::filesystem;

namespace {

using hmtest::Wx;
QVString Qv(const std::string& path) { return QVString(path.c_str()); }

// Uses lstat because stat would follow the link and describe its target.
bool IsLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The entries FindFirstEntry/FindNextEntry give, folders marked with '/'.
std::vector<std::string> Walk(const std::string& folder, const char* pattern) {
  std::vector<std::string> names;
  QVFileSystem::FindHandle handle = nullptr;
  QVString name;
  int isFolder = 0;
  // Both calls fill name and isFolder before returning nonzero, so the body can handle the first
  // and later entries alike.
  for (int more = QVFileSystem::FindFirstEntry(Qv(folder), QVString(pattern), &handle, &name, &isFolder);
       more; more = QVFileSystem::FindNextEntry(handle, &name, &isFolder)) {
    char utf8[512];
    name.toUTF8(utf8, sizeof utf8);
    names.push_back(std::string(utf8) + (isFolder ? "/" : ""));
  }
  // The handle is null here when nothing matched, so FindClose has to accept null.
  QVFileSystem::FindClose(handle);
  return names;
}

}  // namespace

TEST(QVFileSystem, ExistenceSuffixesAndSizes) {
  TempFolder dir;
  TempFolder::WriteFile(dir / "abc.mp3", "12345");
  // A folder exists by its plain path but not with a trailing slash. "a*" and "a?c.mp3" would
  // match abc.mp3 as patterns, yet they give 0.
  struct ExistCase {
    std::string path;
    int expected;
  } exists[] = {
      {dir / "abc.mp3", 1}, {dir.Path(), 1},  {dir.Path() + "/", 0},
      {dir / "a*", 0},      {dir / "a?c.mp3", 0}, {dir / "missing", 0}, {"", 0},
  };
  for (const auto& c : exists) EXPECT_EQ(QVFileSystem::FileExists(c.path.c_str()), c.expected) << c.path;
  EXPECT_EQ(QVFileSystem::FileExists(nullptr), 0);
  EXPECT_EQ(QVFileSystem::FileExistsW(Qv(dir / "abc.mp3")), 1);

  // An empty suffix fits any text given here, a text shorter than the suffix never fits, and null
  // on either side gives 0.
  struct SuffixCase {
    const char* text;
    const char* suffix;
    int expected;
  } suffixes[] = {{"Song.MP3", ".mp3", 1}, {"song.mp3", ".MP3", 1}, {"song.mp3", "", 1},
                  {"mp3", ".mp3", 0},      {"song.mp4", ".mp3", 0}, {nullptr, ".mp3", 0},
                  {"song", nullptr, 0}};
  for (const auto& c : suffixes) {
    EXPECT_EQ(QVFileSystem::EndsWithNoCase(c.text, c.suffix), c.expected);
    // The two null rows test only the char pointer version.
    if (c.text && c.suffix) {
      EXPECT_EQ(QVFileSystem::WxEndsWithNoCase(Wx(c.text), Wx(c.suffix)), c.expected);
    }
  }

  EXPECT_EQ(QVFileSystem::GetFileSize((dir / "abc.mp3").c_str()), 5);
  EXPECT_EQ(QVFileSystem::GetFileSizeWx(Wx(dir / "abc.mp3")), 5);
  EXPECT_EQ(QVFileSystem::GetFileSize((dir / "missing").c_str()), -1);
  // A folder gives -1 just like a missing file, so 0 is left to mean an empty file.
  EXPECT_EQ(QVFileSystem::GetFileSize(dir.Path().c_str()), -1);
}

TEST(QVFileSystem, CompareFiles) {
  TempFolder dir;
  const std::string block(5000, 'x');
  // The last row has equal lengths of 5001 bytes, so only comparing the content to the end can
  // tell the files apart.
  struct Case {
    std::string a, b;
    int expected;
  } cases[] = {
      {"", "", 1}, {"abc", "abc", 1}, {"abc", "abcd", 0}, {"abd", "abc", 0},
      {block, block, 1}, {block + "1", block + "2", 0},  // difference in the second block
  };
  for (const auto& c : cases) {
    TempFolder::WriteFile(dir / "a", c.a);
    TempFolder::WriteFile(dir / "b", c.b);
    EXPECT_EQ(QVFileSystem::CompareFiles((dir / "a").c_str(), (dir / "b").c_str()), c.expected)
        << c.a.size() << " / " << c.b.size();
  }
  // A file that cannot be read counts as different; the result does not tell the two cases apart.
  EXPECT_EQ(QVFileSystem::CompareFiles((dir / "a").c_str(), (dir / "missing").c_str()), 0);
}

TEST(QVFileSystem, CopyFileKeepsExistingTargetsAndNeverCopiesOntoItself) {
  TempFolder dir;
  TempFolder::WriteFile(dir / "from", "new");
  TempFolder::WriteFile(dir / "to", "old");
  // The last argument decides about an existing target: 0 refuses and keeps "old", 1 overwrites
  // it.
  EXPECT_EQ(QVFileSystem::CopyFile(Qv(dir / "from"), Qv(dir / "to"), 0), 0);
  EXPECT_EQ(TempFolder::ReadFile(dir / "to"), "old");
  EXPECT_EQ(QVFileSystem::CopyFile(Qv(dir / "from"), Qv(dir / "to"), 1), 1);
  EXPECT_EQ(TempFolder::ReadFile(dir / "to"), "new");
  // With 0, a target that does not exist yet is still created.
  EXPECT_EQ(QVFileSystem::CopyFile(Qv(dir / "from"), Qv(dir / "fresh"), 0), 1);
  EXPECT_EQ(TempFolder::ReadFile(dir / "fresh"), "new");

  // Opening the target for writing would empty the source before it is read, so this is refused
  // even when overwriting is allowed.
  EXPECT_EQ(QVFileSystem::CopyFile(Qv(dir / "from"), Qv(dir / "from"), 1), 0);
  EXPECT_EQ(TempFolder::ReadFile(dir / "from"), "new");
  EXPECT_EQ(QVFileSystem::CopyFile(Qv(dir / "missing"), Qv(dir / "x"), 1), 0);
  // A source that cannot be opened must not leave an empty target behind.
  EXPECT_FALSE(fs::exists(dir / "x"));
  EXPECT_EQ(QVFileSystem::CopyFile(Qv(dir.Path()), Qv(dir / "x"), 1), 0);  // a folder is no file
}

TEST(QVFileSystem, CopyFileToAFullOrReadOnlyTargetFailsCleanly) {
  TempFolder dir;
  // 256 KiB is more than the 64 KiB limit set below, so that copy fails after part of the data has
  // been written.
  const std::string data(256 * 1024, 'd');
  TempFolder::WriteFile(dir / "big", data);
  hmtest::LogCapture log;

  // A full device: the write fails, the device itself is never removed.
  EXPECT_EQ(QVFileSystem::CopyFile(Qv(dir / "big"), QVString("/dev/full"), 1), 0);
  EXPECT_TRUE(fs::exists("/dev/full"));
  EXPECT_TRUE(log.Contains("failed"));

  // A full disk half-way through a regular file: the partial target goes.
  {
    // The limit is confined to this block, so that later writes in the test are not affected by
    // it.
    hmtest::FileSizeLimit full(64 * 1024);
    EXPECT_EQ(QVFileSystem::CopyFile(Qv(dir / "big"), Qv(dir / "partial"), 1), 0);
  }
  EXPECT_FALSE(fs::exists(dir / "partial"));

  fs::create_directory(dir / "locked");
  TempFolder::WriteFile(dir / "kept", "kept");
  hmtest::ReadOnlyPath lockedFolder(dir / "locked");
  hmtest::ReadOnlyPath lockedFile(dir / "kept");
  if (!lockedFolder.ok() || !lockedFile.ok()) GTEST_SKIP() << "cannot make files read-only here";
  EXPECT_EQ(QVFileSystem::CopyFile(Qv(dir / "big"), Qv(dir / "locked/x"), 1), 0);
  EXPECT_FALSE(fs::exists(dir / "locked/x"));
  // Removing the target after a failure is meant for partial copies only; a file that could not be
  // opened for writing keeps its content.
  EXPECT_EQ(QVFileSystem::CopyFile(Qv(dir / "big"), Qv(dir / "kept"), 1), 0);
  EXPECT_EQ(TempFolder::ReadFile(dir / "kept"), "kept");
}

TEST(QVFileSystem, SmallFileOperations) {
  TempFolder dir;
  TempFolder::WriteFile(dir / "a", "a");
  TempFolder::WriteFile(dir / "b", "b");
  // The last argument works as in CopyFile: 0 refuses an existing target, and the source then
  // stays for the next call.
  EXPECT_EQ(QVFileSystem::MoveFile((dir / "a").c_str(), (dir / "b").c_str(), 0), 0);
  EXPECT_EQ(TempFolder::ReadFile(dir / "b"), "b");
  EXPECT_EQ(QVFileSystem::MoveFile((dir / "a").c_str(), (dir / "b").c_str(), 1), 1);
  EXPECT_EQ(TempFolder::ReadFile(dir / "b"), "a");
  EXPECT_FALSE(fs::exists(dir / "a"));
  // RenameFile and RemoveFile give 0 for success and -1 for failure, whereas MoveFile and
  // RemoveFileA give 1 and 0. Callers must not mix up the two conventions.
  EXPECT_EQ(QVFileSystem::RenameFile(Wx(dir / "b"), Wx(dir / "c")), 0);
  EXPECT_EQ(QVFileSystem::RenameFile(Wx(dir / "b"), Wx(dir / "c")), -1);
  EXPECT_EQ(QVFileSystem::RemoveFile(Wx(dir / "c")), 0);
  EXPECT_EQ(QVFileSystem::RemoveFile(Wx(dir / "c")), -1);
  TempFolder::WriteFile(dir / "d", "d");
  EXPECT_EQ(QVFileSystem::RemoveFileA((dir / "d").c_str()), 1);
  EXPECT_EQ(QVFileSystem::RemoveFileA((dir / "d").c_str()), 0);

  EXPECT_EQ(QVFileSystem::CreateDirectory(Qv(dir / "sub")), 1);
  EXPECT_EQ(QVFileSystem::CreateDirectory(Qv(dir / "sub")), 1);  // already there
  // Only the last level is created; the parent "no" is missing, so the call fails.
  EXPECT_EQ(QVFileSystem::CreateDirectory(Qv(dir / "no/such")), 0);
  TempFolder::WriteFile(dir / "e", "e");
  EXPECT_EQ(QVFileSystem::DeleteFile(Qv(dir / "e")), 1);
  EXPECT_EQ(QVFileSystem::DeleteFile(Qv(dir / "e")), 1);  // gone is gone
  // DeleteFile accepts a missing file but refuses a folder.
  EXPECT_EQ(QVFileSystem::DeleteFile(Qv(dir / "sub")), 0);

  hmtest::LogCapture log;
  EXPECT_EQ(QVFileSystem::RemoveDirectory(Qv(dir / "sub"), 0), 0);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0].rfind("TODO: IMPLEMENT ME: QVFileSystem.cpp:#", 0), 0u);
  EXPECT_TRUE(fs::exists(dir / "sub"));
  EXPECT_EQ(QVFileSystem::RemoveDirectory(Qv(dir / "sub"), 1), 1);
  EXPECT_FALSE(fs::exists(dir / "sub"));

  // The file is created through a QVString and opened again through a wxString, so both have to
  // produce the same bytes for the non-ASCII letter.
  FILE* f = QVFileSystem::OpenFileW(Qv(dir / "Bj\xC3\xB6rk.txt"), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  f = QVFileSystem::OpenFile(Wx(dir / "Bj\xC3\xB6rk.txt"), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  // The size includes the terminator: "abc/" needs 5 bytes and "abc//" all 6, so a third separator
  // would need 7 and is not added. A separator already at the end does not stop another one.
  char text[6] = "abc";
  QVFileSystem::AddSeparatorA(text, sizeof text);
  EXPECT_STREQ(text, "abc/");
  QVFileSystem::AddSeparatorA(text, sizeof text);
  EXPECT_STREQ(text, "abc//");
  QVFileSystem::AddSeparatorA(text, sizeof text);  // full: unchanged
  EXPECT_STREQ(text, "abc//");
  QVFileSystem::AddSeparatorA(nullptr, 10);
  EXPECT_EQ(QVFileSystem::GetPathSeparator(), '/');
}

TEST(QVFileSystem, SetAsideKeepsEveryBadCopy) {
  TempFolder dir;
  const std::string path = dir / "prefs.xml";
  hmtest::LogCapture log;
  // A missing file is not a bad file: the result is 0 and nothing is logged.
  EXPECT_EQ(QVFileSystem::SetAsideBadFile(path.c_str()), 0);  // nothing there
  EXPECT_TRUE(log.Messages().empty());
  std::vector<std::string> kept;
  // Both passes set aside the same path in quick succession, so the second name has to differ or
  // the first copy would be lost.
  for (const char* content : {"first", "second"}) {
    TempFolder::WriteFile(path, content);
    ASSERT_EQ(QVFileSystem::SetAsideBadFile(path.c_str()), 1);
    EXPECT_FALSE(fs::exists(path));
  }
  for (const auto& e : fs::directory_iterator(dir.Path())) {
    // rfind with position 0 looks only at the start, so a result of 0 means that the name begins
    // with this prefix.
    EXPECT_EQ(e.path().filename().string().rfind("prefs.xml.bad-", 0), 0u);
    kept.push_back(TempFolder::ReadFile(e.path().string()));
  }
  // The directory iterator gives its entries in no fixed order.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(log.Messages().size(), 2u);
  EXPECT_TRUE(log.Contains("error: '" + path + "' could not be read; set aside as '" + path + ".bad-"));
}

TEST(QVFileSystem, SetAsideNeverRenamesAFileOutsideTheOwnDataFolder) {
  TempFolder data;
  TempFolder user;
  fs::create_directory(data / "Lists");
  // Makes data/linked lead into the user folder, so a path can begin with the data folder's name
  // and still end up outside it.
  fs::create_directory_symlink(user.Path(), data / "linked");
  const std::string ours = data / "Lists/a.zrl";
  const std::string theirs = user / "playlist.m3u8";
  const std::string viaLink = data / "linked/b.zrl";
  // Also begins with the data folder's path, but "../" steps out of it and into the user folder.
  // This relies on the two temporary folders standing side by side.
  const std::string sneaky = data / ("../" + fs::path(user.Path()).filename().string() + "/c.zrl");
  for (const std::string& path : {ours, theirs, viaLink, sneaky}) TempFolder::WriteFile(path, "bad");
  // Drops problems noted earlier, since the notices are counted and indexed below.
  TakeFileProblems();
  // The folder is set for the whole class, not for one object, so it is reset with null below to
  // keep it from reaching into other tests.
  QVFileSystem::SetOwnDataFolder(data.Path().c_str());
  hmtest::LogCapture log;
  std::string aside;
  EXPECT_EQ(QVFileSystem::SetAsideBadFile(theirs.c_str(), &aside), 0);
  EXPECT_EQ(QVFileSystem::SetAsideBadFile(viaLink.c_str(), &aside), 0);
  EXPECT_EQ(QVFileSystem::SetAsideBadFile(sneaky.c_str(), &aside), 0);
  // A refused call leaves the output string as it was.
  EXPECT_TRUE(aside.empty());
  EXPECT_EQ(QVFileSystem::SetAsideBadFile(ours.c_str(), &aside), 1);
  QVFileSystem::SetOwnDataFolder(nullptr);
  EXPECT_EQ(aside.rfind(ours + ".bad-", 0), 0u);
  EXPECT_EQ(TempFolder::ReadFile(aside), "bad");
  for (const std::string& path : {theirs, viaLink, sneaky}) EXPECT_EQ(TempFolder::ReadFile(path), "bad") << path;
  EXPECT_TRUE(log.Contains("error: '" + theirs + "' could not be read; left where it is"));
  const std::vector<wxString> told = TakeFileProblems();
  // Refused files are reported to the user too: three were left in place and then one was set
  // aside, in the order of the calls.
  ASSERT_EQ(told.size(), 4u);
  EXPECT_EQ(told[0], "'" + wxString::FromUTF8(theirs.c_str()) + "' could not be read. It was left as it is.");
  EXPECT_EQ(told[3], "'" + wxString::FromUTF8(ours.c_str()) + "' could not be read. It was set aside as '" +
                         wxString::FromUTF8(aside.c_str()) + "'.");
}

TEST(QVFileSystem, FolderWalkIsSortedCaseInsensitiveAndIncludesHiddenEntries) {
  TempFolder dir;
  TempFolder::WriteFile(dir / "b.mp3", "");
  TempFolder::WriteFile(dir / "A.MP3", "");
  TempFolder::WriteFile(dir / ".hidden", "");
  TempFolder::WriteFile(dir / "c.txt", "");
  TempFolder::WriteFile(dir / "[live] d.mp3", "");
  fs::create_directory(dir / "Sub");
  fs::create_directory_symlink(dir / "Sub", dir / "linked");

  // Names compare as lower case: '[' (0x5B) sorts before 'a' (0x61) but would come after 'A'
  // (0x41). The link to a folder is reported as a folder.
  EXPECT_EQ(Walk(dir.Path(), "*"),
            (std::vector<std::string>{".hidden", "[live] d.mp3", "A.MP3", "b.mp3", "c.txt", "linked/", "Sub/"}));
  // The pattern ignores case as well, and a trailing slash on the folder makes no difference.
  EXPECT_EQ(Walk(dir.Path() + "/", "*.Mp3"), (std::vector<std::string>{"[live] d.mp3", "A.MP3", "b.mp3"}));
  // "*.*" means every entry, even "linked" and "Sub", which have no dot.
  EXPECT_EQ(Walk(dir.Path(), "*.*").size(), 7u);
  EXPECT_EQ(Walk(dir.Path(), "?.txt"), (std::vector<std::string>{"c.txt"}));
  // Brackets are plain characters here. Read as a character set, the pattern would match "linked"
  // instead.
  EXPECT_EQ(Walk(dir.Path(), "[live]*"), (std::vector<std::string>{"[live] d.mp3"}));
  EXPECT_EQ(Walk(dir.Path(), "nothing*"), std::vector<std::string>{});
  EXPECT_EQ(Walk(dir / "missing", "*"), std::vector<std::string>{});

  // Starts with a non-null value to show that a search without a match resets the handle.
  QVFileSystem::FindHandle handle = reinterpret_cast<QVFileSystem::FindHandle>(1);
  // The name and folder outputs may be null.
  EXPECT_EQ(QVFileSystem::FindFirstEntry(Qv(dir.Path()), QVString("zzz"), &handle, nullptr, nullptr), 0);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(QVFileSystem::FindNextEntry(nullptr, nullptr, nullptr), 0);

  EXPECT_EQ(QVFileSystem::HasSubfolders(Qv(dir.Path())), 1);
  EXPECT_EQ(QVFileSystem::HasSubfolders(Qv(dir / "Sub")), 0);
}

namespace {

// from/ holds a file, a hidden file, sub/deep.txt, a link to a folder outside
// the tree and a link to from itself (a loop).
struct TreeFixture {
  // Must stay the first member: from and outside are built from it, and members are initialised in
  // the order of their declaration.
  TempFolder dir;
  std::string from = dir / "from";
  std::string outside = dir / "outside";
  TreeFixture() {
    // Nothing creates from, sub or outside beforehand; WriteFile has to make the parent folders.
    TempFolder::WriteFile(from + "/top.txt", "top");
    TempFolder::WriteFile(from + "/.hidden", "hidden");
    TempFolder::WriteFile(from + "/sub/deep.txt", "deep");
    TempFolder::WriteFile(outside + "/precious.txt", "precious");
    fs::create_directory_symlink(outside, from + "/out");
    // The target "." is relative to the folder that holds the link, so it means from itself, and a
    // walk that followed it would keep coming back to the same entries.
    fs::create_directory_symlink(".", from + "/loop");
  }
};

}  // namespace

TEST(QVFileSystem, CopyDirectoryCopiesLinksAsLinks) {
  TreeFixture t;
  const std::string flat = t.dir / "flat";
  // With 0 as the last argument only the top level's files are copied and sub is left out. The
  // trailing slash on the target is accepted.
  EXPECT_EQ(QVFileSystem::CopyDirectory(Wx(t.from), Wx(flat + "/"), 0), 1);
  EXPECT_EQ(TempFolder::ReadFile(flat + "/top.txt"), "top");
  EXPECT_EQ(TempFolder::ReadFile(flat + "/.hidden"), "hidden");
  EXPECT_FALSE(fs::exists(flat + "/sub"));

  const std::string deep = t.dir / "deep";
  EXPECT_EQ(QVFileSystem::CopyDirectory(Wx(t.from), Wx(deep), 1), 1);
  EXPECT_EQ(TempFolder::ReadFile(deep + "/sub/deep.txt"), "deep");
  EXPECT_TRUE(IsLink(deep + "/out"));
  EXPECT_TRUE(IsLink(deep + "/loop"));
  // The link's stored target is copied unchanged, so the copy still points at the original outside
  // folder.
  EXPECT_EQ(fs::read_symlink(deep + "/out").string(), t.outside);

  // Copying over an earlier copy overwrites files.
  TempFolder::WriteFile(t.from + "/top.txt", "changed");
  EXPECT_EQ(QVFileSystem::CopyDirectory(Wx(t.from), Wx(deep), 1), 1);
  EXPECT_EQ(TempFolder::ReadFile(deep + "/top.txt"), "changed");

  hmtest::LogCapture log;
  // A target inside the source would make the copy meet its own output, so it is refused before
  // anything is created.
  EXPECT_EQ(QVFileSystem::CopyDirectory(Wx(t.from), Wx(t.from + "/sub/inner"), 1), 0);
  EXPECT_FALSE(fs::exists(t.from + "/sub/inner"));
  EXPECT_EQ(QVFileSystem::CopyDirectory(Wx(t.dir / "missing"), Wx(t.dir / "x"), 1), 0);

  // One copy that cannot succeed (a folder stands where a file should go)
  // makes the whole copy fail.
  const std::string blocked = t.dir / "blocked";
  // This folder bears the name of a file to be copied, which blocks that one file only.
  fs::create_directories(blocked + "/top.txt");
  EXPECT_EQ(QVFileSystem::CopyDirectory(Wx(t.from), Wx(blocked), 1), 0);
  EXPECT_EQ(TempFolder::ReadFile(blocked + "/sub/deep.txt"), "deep");  // the rest was still copied
}

TEST(QVFileSystem, DeleteDirectoryRemovesLinksNotTheirTargets) {
  TreeFixture t;
  EXPECT_EQ(QVFileSystem::DeleteDirectory(Wx(t.from + "/")), 1);
  // symlink_status does not follow links, so a dangling link left at this path would also be
  // noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(t.from)));
  EXPECT_EQ(TempFolder::ReadFile(t.outside + "/precious.txt"), "precious");
  EXPECT_EQ(QVFileSystem::DeleteDirectory(Wx(t.from)), 1);  // missing is fine

  // A link named as the folder goes, its target stays.
  fs::create_directory_symlink(t.outside, t.dir / "alias");
  // With the slash kept, the system would resolve the path to the target folder, so the slash has
  // to go before the link itself can be removed.
  EXPECT_EQ(QVFileSystem::DeleteDirectory(Wx(t.dir / "alias/")), 1);
  EXPECT_FALSE(fs::exists(fs::symlink_status(t.dir / "alias")));
  EXPECT_EQ(TempFolder::ReadFile(t.outside + "/precious.txt"), "precious");
}

TEST(QVFileSystem, MoveDirectoryLeavesNothingBehindAndLosesNothing) {
  // Both values of the last argument must give the same result, so the whole scenario runs once
  // for each, on a fresh tree.
  for (int copyThenDelete = 0; copyThenDelete < 2; ++copyThenDelete) {
    SCOPED_TRACE(copyThenDelete);
    TreeFixture t;
    const std::string to = t.dir / "to";
    // The target already exists and is not empty, so a plain rename of the whole folder cannot
    // succeed; the contents have to be merged and the older file replaced.
    TempFolder::WriteFile(to + "/top.txt", "older");
    EXPECT_EQ(QVFileSystem::MoveDirectory(Wx(t.from), Wx(to), copyThenDelete), 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(t.from)));
    EXPECT_EQ(TempFolder::ReadFile(to + "/top.txt"), "top");
    EXPECT_EQ(TempFolder::ReadFile(to + "/.hidden"), "hidden");
    EXPECT_EQ(TempFolder::ReadFile(to + "/sub/deep.txt"), "deep");
    EXPECT_TRUE(IsLink(to + "/out"));
    EXPECT_TRUE(IsLink(to + "/loop"));
    EXPECT_EQ(TempFolder::ReadFile(t.outside + "/precious.txt"), "precious");

    // Into itself, or when a copy fails, the source stays whole.
    EXPECT_EQ(QVFileSystem::MoveDirectory(Wx(to), Wx(to + "/sub"), copyThenDelete), 0);
    EXPECT_EQ(QVFileSystem::MoveDirectory(Wx(to), Wx(to), copyThenDelete), 0);
    EXPECT_EQ(TempFolder::ReadFile(to + "/sub/deep.txt"), "deep");
    EXPECT_EQ(QVFileSystem::MoveDirectory(Wx(t.dir / "missing"), Wx(t.dir / "x"), copyThenDelete), 0);
  }
  TreeFixture t;
  const std::string blocked = t.dir / "blocked";
  fs::create_directories(blocked + "/top.txt");
  // The source may be deleted only after the whole copy has succeeded. Here top.txt cannot be
  // copied, so even sub/deep.txt, which can be, stays in the source.
  EXPECT_EQ(QVFileSystem::MoveDirectory(Wx(t.from), Wx(blocked), 1), 0);
  EXPECT_EQ(TempFolder::ReadFile(t.from + "/top.txt"), "top");
  EXPECT_EQ(TempFolder::ReadFile(t.from + "/sub/deep.txt"), "deep");
}
