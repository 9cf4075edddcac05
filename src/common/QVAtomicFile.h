#pragma once
// Writes a data file so that readers, and a crash half-way, only ever see the
// old file or the complete new one. The text is collected in memory; Commit
// writes it to a temporary file in the same folder (every write and the close
// checked), flushes it to the disk and renames it over the old file.
// Numbers written to the stream always use the "C" rules ('.' as the point).
//
// Threads: any thread may use its own QVAtomicFile and call the free
// functions; two writers of one path never meet (temporary names differ, the
// last rename wins).
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

class QVAtomicFile : public std::ostream {
 public:
  QVAtomicFile();
  // Anything not committed is dropped and the old file stays as it was.
  ~QVAtomicFile() override;
  QVAtomicFile(const QVAtomicFile&) = delete;
  QVAtomicFile& operator=(const QVAtomicFile&) = delete;

  // Starts the new content of path (UTF-8): removes temporary files of path
  // left by writers whose process no longer runs, creates the temporary file
  // next to it, empties the buffer and resets the stream's state and format. 1 on
  // success; 0, logged, when the folder does not take the file.
  int Open(const char* path);
  int IsOpen() const { return FFd >= 0 ? 1 : 0; }
  // Before the new file takes its place, the file it replaces (when there is
  // one) is kept at backupPath, replacing any earlier copy there: a copy of
  // its own, written as this class writes, never a second name of the same
  // bytes. A backup that cannot be made is logged as a warning and does not
  // stop the commit.
  // Applies to the current Open only.
  void KeepPreviousAs(const char* backupPath);
  // When the file at path already holds exactly the new content, Commit
  // leaves it as it is (a backup asked for is still made of it) and reports
  // success: a large file saved unchanged costs no write and no flush to the
  // disk. Applies to the current Open only.
  void KeepWhenUnchanged();
  // 1 when every byte reached the disk and the new file took its place; else 0,
  // logged, with the temporary file removed and the old file untouched. The
  // writer is closed afterwards either way.
  int Commit();
  // Commit with the rest of what fd reads from its current place as the new
  // content instead of the stream's text, copied a block at a time (a large
  // file is never held whole). keepGoing, when given, is asked before every
  // block and once more, after the flush to the disk, before the new file
  // takes its place: false drops the copy without a word (old file untouched,
  // temporary file removed) and gives 0.
  int CommitCopyOf(int fd, const std::function<bool()>& keepGoing = {});
  // Drops the new content and the temporary file.
  void Discard();

 private:
  void Reset();
  // The end of every commit: flush, close, backup, rename; step names what
  // failed before (errno value in error). keepGoing as CommitCopyOf's.
  int Finish(const char* step, int error, const std::function<bool()>& keepGoing);

  std::stringbuf FBuffer;
  std::string FPath;
  std::string FTempPath;
  std::string FBackupPath;
  bool FKeepWhenUnchanged = false;
  int FFd = -1;
};

// Which file a path named, as the system saw it then: device, inode, size
// and time of change.
struct TQVFileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  long long modifiedNs = -1;
  bool operator==(const TQVFileStamp&) const = default;
};
// The stamp of the regular file at path; nullopt when there is none.
std::optional<TQVFileStamp> FileStampOf(const char* path);

// Keeps the file at path at backupPath as a commit asked to keep the previous
// file does, for a file that stays as it is. A backupPath that already holds
// a copy of the same bytes (a file of its own) is left as it is. Compared
// and copied a block at a time.
void KeepBackupOf(const char* path, const char* backupPath);
// The same, for the file at path only while it is the one stamped read (read
// whole and found sound): a file replaced or changed since, or changed while
// it is copied, never becomes the backup, which then stays as it was.
// keepGoing, when given, is asked between blocks: false ends the work at
// once, the backup as it was and no temporary file left. 1 when backupPath
// afterwards holds a copy of its own of that file (made now or found), else 0.
int KeepBackupOfReadFile(const char* path, const TQVFileStamp& read, const char* backupPath,
                         const std::function<bool()>& keepGoing = {});

// The whole new content of path in one call, written as QVAtomicFile does.
// 1 on success, 0 (logged) on failure.
int WriteFileAtomically(const char* path, const void* data, std::size_t size);
