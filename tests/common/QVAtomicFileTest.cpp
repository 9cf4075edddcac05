#include "common/QVAtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

using hmtest::TempFolder;

namespace {

long CountEntries(const std::string& folder) {
  return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
}

}  // namespace

TEST(QVAtomicFile, OldFileStaysUntilCommitThenIsReplacedWhole) {
  TempFolder dir;
  const std::string path = dir / "prefs.xml";
  TempFolder::WriteFile(path, "old");
  ::chmod(path.c_str(), 0600);
  {
    QVAtomicFile out;
    ASSERT_EQ(out.Open(path.c_str()), 1);
    out << "new " << 1.5;
    EXPECT_EQ(TempFolder::ReadFile(path), "old");
    EXPECT_EQ(out.Commit(), 1);
  }
  EXPECT_EQ(TempFolder::ReadFile(path), "new 1.5");
  EXPECT_EQ(CountEntries(dir.Path()), 1);  // no temporary file left
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // An old file its owner could not read: the new one can be read again.
  ::chmod(path.c_str(), 0);
  ASSERT_EQ(WriteFileAtomically(path.c_str(), "new 1.5", 7), 1);
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  {
    QVAtomicFile dropped;
    ASSERT_EQ(dropped.Open(path.c_str()), 1);
    dropped << "never saved";
  }
  EXPECT_EQ(TempFolder::ReadFile(path), "new 1.5");
  EXPECT_EQ(CountEntries(dir.Path()), 1);

  EXPECT_EQ(WriteFileAtomically((dir / "fresh.bin").c_str(), "a\0b", 3), 1);
  EXPECT_EQ(TempFolder::ReadFile(dir / "fresh.bin"), std::string("a\0b", 3));
}

TEST(QVAtomicFile, FailedWriteKeepsTheOldFileAndReportsIt) {
  TempFolder dir;
  const std::string path = dir / "db.zrx";
  TempFolder::WriteFile(path, "old database");
  hmtest::LogCapture log;
  {
    const std::string big(64 * 1024, 'x');
    hmtest::FileSizeLimit full(4096);
    EXPECT_EQ(WriteFileAtomically(path.c_str(), big.data(), big.size()), 0);
  }
  EXPECT_EQ(TempFolder::ReadFile(path), "old database");
  EXPECT_EQ(CountEntries(dir.Path()), 1);
  EXPECT_TRUE(log.Contains("error: saving '" + path + "' failed while writing"));

  log.Clear();
  QVAtomicFile out;
  EXPECT_EQ(out.Open((dir / "missing/x.xml").c_str()), 0);
  out << "ignored";
  EXPECT_EQ(out.Commit(), 0);
  EXPECT_EQ(log.Messages().size(), 2u);
}

TEST(QVAtomicFile, SaveRemovesTemporaryFilesOfWritersThatDied) {
  // A process that has ended: its pid names no running process.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child);
  const std::string alive = "1";  // init runs as long as the machine does

  TempFolder dir;
  const std::string path = dir / "db.zrx";
  TempFolder::WriteFile(path, "old");
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {"db.zrx.tmp-" + dead + "-0", true},
      {"db.zrx.tmp-" + dead + "-17", true},
      {"db.zrx.bak.tmp-" + dead + "-2", true},  // the backup's own temporary file
      {"db.zrx.tmp-" + alive + "-3", false},
      {"db.zrx.tmp-" + std::to_string(::getpid()) + "-900", false},  // this process's
      {"db.zrx.tmp-" + dead + "-x", false},
      {"db.zrx.tmp-" + dead + "-1.mine", false},
      {"other.zrx.tmp-" + dead + "-1", false},
      {"xdb.zrx.tmp-" + dead + "-1", false},
  };
  for (const auto& c : cases) TempFolder::WriteFile(dir / c.name, std::string(1000, 'x'));

  QVAtomicFile out;
  ASSERT_EQ(out.Open(path.c_str()), 1);
  out.KeepPreviousAs((dir / "db.zrx.bak").c_str());
  out << "new";
  ASSERT_EQ(out.Commit(), 1);
  EXPECT_EQ(TempFolder::ReadFile(path), "new");
  EXPECT_EQ(TempFolder::ReadFile(dir / "db.zrx.bak"), "old");
  for (const auto& c : cases) {
    EXPECT_EQ(std::filesystem::exists(dir / c.name), !c.removed) << c.name;
  }
}

// A file that already holds the new content is left as it is (same file, no
// temporary left; the backup asked for is still made); any difference, even
// of one byte or only in length, is written.
TEST(QVAtomicFile, UnchangedContentLeavesTheFileAlone) {
  TempFolder dir;
  const std::string path = dir / "list.zrl";
  const std::string backup = dir / "list.bak";
  const struct {
    const char* old;
    const char* fresh;
    bool kept;
  } cases[] = {
      {"same bytes", "same bytes", true}, {"same bytes", "same bytez", false}, {"same bytes", "same byte", false},
      {"same", "same bytes", false},      {"", "", true},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(backup);
    TempFolder::WriteFile(path, c.old);
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    QVAtomicFile out;
    ASSERT_EQ(out.Open(path.c_str()), 1);
    out << c.fresh;
    out.KeepPreviousAs(backup.c_str());
    out.KeepWhenUnchanged();
    EXPECT_EQ(out.Commit(), 1) << c.old << " -> " << c.fresh;
    struct stat after;
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(TempFolder::ReadFile(path), c.fresh);
    EXPECT_EQ(after.st_ino == before.st_ino, c.kept) << c.old << " -> " << c.fresh;
    EXPECT_EQ(TempFolder::ReadFile(backup), c.old) << c.old << " -> " << c.fresh;
    EXPECT_EQ(CountEntries(dir.Path()), 2);
  }
  // Without being asked, an unchanged file is written anew as before.
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  QVAtomicFile out;
  ASSERT_EQ(out.Open(path.c_str()), 1);
  out << "";
  EXPECT_EQ(out.Commit(), 1);
  struct stat after;
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
}

// The backup of a file larger than the blocks it is compared in: left alone
// when it already holds the same bytes as a file of its own, else made such
// a copy (also where it was a second name of the file).
TEST(QVAtomicFile, BackupOfALargeFileIsAnEqualCopyOfItsOwn) {
  TempFolder dir;
  const std::string path = dir / "db.zrx";
  const std::string backup = dir / "db.zrx.bak";
  std::string content(2600000, 'a');
  for (std::size_t i = 0; i < content.size(); i += 997) content[i] = static_cast<char>('b' + i % 20);
  const struct {
    const char* what;
    std::string backup;  // empty: a second name of the file
    bool kept;
  } cases[] = {
      {"the same bytes", content, true},
      {"one byte other in the last block", content.substr(0, content.size() - 1) + "z", false},
      {"one byte other in the first block", "z" + content.substr(1), false},
      {"shorter", content.substr(0, 2000000), false},
      {"longer by a whole block", content + std::string(1 << 20, 'a'), false},
      {"a second name", "", false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(backup);
    TempFolder::WriteFile(path, content);
    if (c.backup.empty()) std::filesystem::create_hard_link(path, backup);
    else TempFolder::WriteFile(backup, c.backup);
    struct stat before;
    ASSERT_EQ(::stat(backup.c_str(), &before), 0);
    KeepBackupOf(path.c_str(), backup.c_str());
    struct stat after, file;
    ASSERT_EQ(::stat(backup.c_str(), &after), 0);
    ASSERT_EQ(::stat(path.c_str(), &file), 0);
    EXPECT_TRUE(TempFolder::ReadFile(backup) == content) << c.what;
    EXPECT_EQ(after.st_ino == before.st_ino, c.kept) << c.what;
    EXPECT_NE(after.st_ino, file.st_ino) << c.what;
  }
}

// The backup of a file read whole is only ever that file: one replaced or
// changed since it was read, or cut short while it is copied, leaves the old
// backup; a copy asked to stop leaves it too, and no copy leaves a temporary
// file behind.
TEST(QVAtomicFile, BackupOfAReadFileIsThatFileOrNothing) {
  TempFolder dir;
  const std::string path = dir / "db.zrx";
  const std::string backup = dir / "db.zrx.bak";
  std::string content(3000000, 'a');
  for (std::size_t i = 0; i < content.size(); i += 991) content[i] = static_cast<char>('b' + i % 20);
  const std::string older = "older backup";
  enum class Then { kNothing, kReplacedBefore, kCutShortWhileCopied, kStopped };
  const struct {
    const char* what;
    Then then;
    std::string backupBefore;
    bool kept;
  } cases[] = {
      {"copied", Then::kNothing, older, true},
      {"already a copy", Then::kNothing, content, true},
      {"replaced by an equal file since it was read", Then::kReplacedBefore, older, false},
      {"cut short while copied", Then::kCutShortWhileCopied, older, false},
      {"stopped while copied", Then::kStopped, older, false},
      {"stopped while compared", Then::kStopped, content.substr(0, content.size() - 1) + "z", false},
  };
  for (const auto& c : cases) {
    TempFolder::WriteFile(path, content);
    TempFolder::WriteFile(backup, c.backupBefore);
    const std::optional<TQVFileStamp> read = FileStampOf(path.c_str());
    ASSERT_TRUE(read.has_value());
    const std::optional<TQVFileStamp> backupBefore = FileStampOf(backup.c_str());
    if (c.then == Then::kReplacedBefore) {
      TempFolder::WriteFile(path + ".new", content);
      ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
    }
    int asked = 0;
    const auto keepGoing = [&] {
      // The third question comes after a block was handled; a stop holds.
      if (++asked == 3 && c.then == Then::kCutShortWhileCopied) {
        EXPECT_EQ(::truncate(path.c_str(), 1000), 0);
      }
      return c.then != Then::kStopped || asked < 3;
    };
    EXPECT_EQ(KeepBackupOfReadFile(path.c_str(), *read, backup.c_str(), keepGoing), c.kept ? 1 : 0) << c.what;
    if (c.kept) {
      EXPECT_TRUE(TempFolder::ReadFile(backup) == content) << c.what;
      EXPECT_NE(FileStampOf(backup.c_str())->inode, FileStampOf(path.c_str())->inode) << c.what;
      EXPECT_EQ(FileStampOf(backup.c_str()) == backupBefore, c.backupBefore == content) << c.what;
    } else {
      EXPECT_TRUE(FileStampOf(backup.c_str()) == backupBefore) << c.what;
      EXPECT_TRUE(TempFolder::ReadFile(backup) == c.backupBefore) << c.what;
    }
    EXPECT_EQ(CountEntries(dir.Path()), 2) << c.what << ": no temporary file left";
  }
}
