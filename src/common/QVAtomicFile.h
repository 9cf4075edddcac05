#pragma once
// Writes a data file so that readers, and a crash half-way, only ever see the
// old file or the complete new one. The text is collected in memory; Commit
// writes it to a temporary file in the same folder (every write and the close
// checked), flushes it to the disk and renames it over the old file.
// Numbers written to the stream always use the "C" rules ('.' as the point).
#include <cstddef>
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
  // Drops the new content and the temporary file.
  void Discard();

 private:
  void Reset();

  std::stringbuf FBuffer;
  std::string FPath;
  std::string FTempPath;
  std::string FBackupPath;
  bool FKeepWhenUnchanged = false;
  int FFd = -1;
};

// Keeps the file at path at backupPath as a commit asked to keep the previous
// file does, for a file that stays as it is. A backupPath that already holds
// a copy of the same bytes (a file of its own) is left as it is.
void KeepBackupOf(const char* path, const char* backupPath);

// The whole new content of path in one call, written as QVAtomicFile does.
// 1 on success, 0 (logged) on failure.
int WriteFileAtomically(const char* path, const void* data, std::size_t size);
