#include "common/QVAtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <functional>
#include <locale>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/DebugLog.h"
#include "common/FileNoticeTexts.h"
#include "common/PathSeparator.h"
#include "common/QVFileNotices.h"
#include "platform/FileIo.h"

namespace {

std::atomic<unsigned> g_tempCounter{0};

// True when the regular file at path holds exactly bytes, nothing more.
bool FileHolds(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<std::size_t>(info.st_size) == bytes.size();
  std::vector<char> chunk(same ? std::min<std::size_t>(bytes.size() + 1, 1 << 20) : 0);
  std::size_t at = 0;
  while (same && at < bytes.size()) {
    const ssize_t got = ::read(fd, chunk.data(), std::min(chunk.size(), bytes.size() - at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      same = false;
      break;
    }
    same = std::memcmp(chunk.data(), bytes.data() + at, static_cast<std::size_t>(got)) == 0;
    at += static_cast<std::size_t>(got);
  }
  // A file that grew since its size was read is not the same either.
  char more;
  if (same) same = ::read(fd, &more, 1) == 0;
  ::close(fd);
  return same;
}

// Reads size bytes, fewer only at the end of the file; -1 on an error.
ssize_t ReadUpTo(int fd, char* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

constexpr std::size_t kBlock = 1 << 20;

// True when the regular file at path holds exactly what fd reads from its
// current place to its end, size bytes by its last look. keepGoing, when
// given, is asked before every block: false ends the comparison as unequal.
bool HoldsSameBytes(int fd, std::size_t size, const std::string& path, const std::function<bool()>& keepGoing) {
  const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (other < 0) return false;
  struct stat info;
  bool same = ::fstat(other, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) == size;
  std::vector<char> mine(same ? kBlock : 0), theirs(same ? kBlock : 0);
  while (same) {
    if (keepGoing && !keepGoing()) {
      same = false;
      break;
    }
    const ssize_t a = ReadUpTo(fd, mine.data(), kBlock);
    const ssize_t b = ReadUpTo(other, theirs.data(), kBlock);
    same = a >= 0 && a == b && std::memcmp(mine.data(), theirs.data(), static_cast<std::size_t>(a)) == 0;
    if (a < static_cast<ssize_t>(kBlock)) break;  // both ended
  }
  ::close(other);
  return same;
}

TQVFileStamp StampOf(const struct stat& info) {
  return TQVFileStamp{info.st_dev, info.st_ino, info.st_size,
                      static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

// Makes the rename itself durable; a failure here loses nothing already
// written, so it is not reported.
void SyncFolderOf(const std::string& path) {
  const std::size_t cut = path.rfind(kPathSeparator);
  const std::string folder = cut == std::string::npos ? "." : (cut == 0 ? "/" : path.substr(0, cut));
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string TempNameFor(const std::string& path) {
  return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(g_tempCounter.fetch_add(1));
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A writer killed before its rename leaves "<name>.tmp-PID-N" behind. Those
// of path whose process no longer runs are removed, so they cannot pile up
// and fill the disk the next save needs. A running process (also one we may
// not signal) keeps its files: it may still be writing them.
void RemoveStaleTemps(const std::string& path) {
  const std::size_t cut = path.rfind(kPathSeparator);
  const std::string folder = cut == std::string::npos ? "." : (cut == 0 ? "/" : path.substr(0, cut));
  const std::string prefix = (cut == std::string::npos ? path : path.substr(cut + 1)) + ".tmp-";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view rest = name.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash > 9 || !AllDigits(rest.substr(0, dash)) ||
        !AllDigits(rest.substr(dash + 1))) {
      continue;
    }
    const pid_t pid = static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::string stale = folder + kPathSeparator + std::string(name);
    if (::unlink(stale.c_str()) == 0) DebugLog("removed stale temporary file '%s'", stale.c_str());
  }
  ::closedir(dir);
}

// Every failed save reaches the user, who is told that the old file stays.
void NoteSaveFailed(const char* path, const char* reason) {
  NoteFileProblem(
      FormatFileNotice(TQVFileNoticeText::kNotSaved, {wxString::FromUTF8(path), wxString::FromUTF8(reason)}));
}

// Keeps the regular file open at fd (found as opened) as backup: a copy of
// its own, never a second name of the same bytes, so that damage done to one
// of them later (a file cut short, overwritten or made unreadable in place)
// cannot reach the other. A backup that already is such a copy stays as it
// is. A file whose size or time of change moves while it is copied is not
// kept. keepGoing as KeepBackupOfReadFile's. True when backup holds the copy.
bool KeepBackupFrom(int fd, const struct stat& opened, const std::string& path, const std::string& backup,
                    const std::function<bool()>& keepGoing) {
  struct stat kept;
  const bool sameFile = ::stat(backup.c_str(), &kept) == 0 && kept.st_dev == opened.st_dev && kept.st_ino == opened.st_ino;
  // Most saves find the backup already a copy: compared a block at a time,
  // a large file (the song database) is never held whole for it.
  if (!sameFile && HoldsSameBytes(fd, static_cast<std::size_t>(opened.st_size), backup, keepGoing)) return true;
  if (keepGoing && !keepGoing()) return false;
  const auto unchanged = [fd, &opened, &keepGoing] {
    struct stat now;
    return (!keepGoing || keepGoing()) && ::fstat(fd, &now) == 0 && StampOf(now) == StampOf(opened);
  };
  QVAtomicFile copy;
  if (::lseek(fd, 0, SEEK_SET) == 0 && copy.Open(backup.c_str()) && copy.CommitCopyOf(fd, unchanged)) return true;
  if (!keepGoing || keepGoing())
    DebugLog("warning: could not keep '%s' as '%s'", path.c_str(), backup.c_str());
  return false;
}

// Opens the regular file at path for KeepBackupFrom; -1 when there is none
// (a missing file silently).
int OpenToKeep(const std::string& path, const std::string& backup, struct stat& opened) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT) DebugLog("warning: could not keep '%s' as '%s' (%s)", path.c_str(), backup.c_str(),
                                  std::strerror(errno));
    return -1;
  }
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void KeepBackup(const std::string& path, const std::string& backup) {
  struct stat opened;
  const int fd = OpenToKeep(path, backup, opened);
  if (fd < 0) return;
  KeepBackupFrom(fd, opened, path, backup, {});
  ::close(fd);
}

}  // namespace

QVAtomicFile::QVAtomicFile() : std::ostream(nullptr) {
  rdbuf(&FBuffer);
  imbue(std::locale::classic());
}

QVAtomicFile::~QVAtomicFile() { Discard(); }

void QVAtomicFile::Reset() {
  FBuffer.str(std::string());
  const std::ios defaults(nullptr);
  copyfmt(defaults);
  imbue(std::locale::classic());
  clear();
}

int QVAtomicFile::Open(const char* path) {
  Discard();
  Reset();
  if (!path || !*path) {
    DebugLog("error: no file name to write");
    setstate(std::ios::failbit);
    return 0;
  }
  FPath = path;
  RemoveStaleTemps(FPath);
  for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
    FTempPath = TempNameFor(FPath);
    FFd = ::open(FTempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (FFd < 0 && errno != EEXIST) break;
  }
  if (FFd < 0) {
    DebugLog("error: cannot create a file next to '%s' (%s)", path, std::strerror(errno));
    NoteSaveFailed(path, std::strerror(errno));
    FTempPath.clear();
    FPath.clear();
    setstate(std::ios::failbit);
    return 0;
  }
  // A file the user made private stays private; one its owner could not read
  // (damaged that way) does not pass that on to the new file.
  struct stat old;
  if (::stat(path, &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(FFd, (old.st_mode & 07777) | S_IRUSR | S_IWUSR);
  return 1;
}

int QVAtomicFile::Commit() {
  if (FFd < 0) {
    DebugLog("error: nothing open to save");
    return 0;
  }
  flush();
  if (fail()) return Finish("formatting", 0, {});
  const std::string_view bytes = FBuffer.view();
  if (FKeepWhenUnchanged && FileHolds(FPath, bytes)) {
    if (!FBackupPath.empty()) KeepBackup(FPath, FBackupPath);
    Discard();
    return 1;
  }
  if (!platform::WriteAll(FFd, bytes.data(), bytes.size())) return Finish("writing", errno, {});
  return Finish(nullptr, 0, {});
}

int QVAtomicFile::CommitCopyOf(int fd, const std::function<bool()>& keepGoing) {
  if (FFd < 0) {
    DebugLog("error: nothing open to save");
    return 0;
  }
  std::vector<char> block(kBlock);
  for (;;) {
    if (keepGoing && !keepGoing()) {
      Discard();
      return 0;
    }
    const ssize_t got = ReadUpTo(fd, block.data(), block.size());
    if (got < 0) return Finish("reading", errno, {});
    if (!platform::WriteAll(FFd, block.data(), static_cast<std::size_t>(got))) return Finish("writing", errno, {});
    if (got < static_cast<ssize_t>(block.size())) break;
  }
  return Finish(nullptr, 0, keepGoing);
}

int QVAtomicFile::Finish(const char* step, int error, const std::function<bool()>& keepGoing) {
  const std::string path = FPath;
  if (!step && ::fsync(FFd) != 0) {
    step = "flushing";
    error = errno;
  }
  const int fd = FFd;
  FFd = -1;
  if (::close(fd) != 0 && !step) {
    step = "closing";
    error = errno;
  }
  if (!step && keepGoing && !keepGoing()) {
    ::unlink(FTempPath.c_str());
    Discard();
    return 0;
  }
  if (!step && !FBackupPath.empty()) KeepBackup(path, FBackupPath);
  if (!step && ::rename(FTempPath.c_str(), path.c_str()) != 0) {
    step = "replacing";
    error = errno;
  }
  if (step) {
    ::unlink(FTempPath.c_str());
    const char* reason = error ? std::strerror(error) : "stream error";
    DebugLog("error: saving '%s' failed while %s (%s)", path.c_str(), step, reason);
    NoteSaveFailed(path.c_str(), reason);
  } else {
    SyncFolderOf(path);
  }
  FTempPath.clear();
  FPath.clear();
  FBackupPath.clear();
  FKeepWhenUnchanged = false;
  FBuffer.str(std::string());
  return step ? 0 : 1;
}

void QVAtomicFile::Discard() {
  if (FFd >= 0) {
    ::close(FFd);
    FFd = -1;
    ::unlink(FTempPath.c_str());
  }
  FTempPath.clear();
  FPath.clear();
  FBackupPath.clear();
  FKeepWhenUnchanged = false;
  FBuffer.str(std::string());
}

void QVAtomicFile::KeepPreviousAs(const char* backupPath) {
  if (FFd >= 0 && backupPath) FBackupPath = backupPath;
}

void KeepBackupOf(const char* path, const char* backupPath) {
  if (path && backupPath) KeepBackup(path, backupPath);
}

std::optional<TQVFileStamp> FileStampOf(const char* path) {
  struct stat info;
  if (!path || ::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return StampOf(info);
}

int KeepBackupOfReadFile(const char* path, const TQVFileStamp& read, const char* backupPath,
                         const std::function<bool()>& keepGoing) {
  if (!path || !backupPath) return 0;
  struct stat opened;
  const int fd = OpenToKeep(path, backupPath, opened);
  if (fd < 0) return 0;
  // Another file by now, or this one changed since it was read whole.
  const bool kept = StampOf(opened) == read && KeepBackupFrom(fd, opened, path, backupPath, keepGoing);
  ::close(fd);
  return kept ? 1 : 0;
}

void QVAtomicFile::KeepWhenUnchanged() {
  if (FFd >= 0) FKeepWhenUnchanged = true;
}

int WriteFileAtomically(const char* path, const void* data, std::size_t size) {
  QVAtomicFile file;
  if (!file.Open(path)) return 0;
  file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return file.Commit();
}
