#include "library/SongTagSaving.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/SongTagInfo.h"

namespace {

// Closes a descriptor on every way out.
struct FdCloser {
  int fd = -1;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

bool CopyContents(int from, int to) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = read(from, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += put;
    }
  }
}

bool SyncPath(const std::string& path, int flags) {
  FdCloser fd{open(path.c_str(), flags | O_CLOEXEC)};
  return fd.fd >= 0 && fsync(fd.fd) == 0;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int SaveMp3TagsSafely(const wxString& path, const wxString (&columns)[kListColumnCount]) {
  // A link stays a link: the song it points to is the one rewritten.
  const std::string given(path.fn_str());
  char* resolved = given.empty() ? nullptr : realpath(given.c_str(), nullptr);
  if (!resolved) return 0;
  const std::string target(resolved);
  std::free(resolved);
  struct stat info {};
  if (stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  // A read-only song stays as it is even when its folder would let a copy be
  // renamed over it; a file without any write permission counts as read-only
  // for the administrator too.
  if (access(target.c_str(), W_OK) != 0 || (info.st_mode & 0222) == 0) return 0;

  const std::string folder = FolderOf(target);
  // The copy keeps the ".mp3" ending, as the tag writer picks the format by
  // it; the song's name in it is cut so a long name still fits the folder.
  const std::string name = target.substr(target.rfind('/') + 1, 200);
  std::string copy = folder + "/." + name + ".tagedit-XXXXXX.mp3";
  FdCloser out{mkstemps(copy.data(), 4)};
  if (out.fd < 0) return 0;
  bool ok = false;
  {
    FdCloser in{open(target.c_str(), O_RDONLY | O_CLOEXEC)};
    ok = in.fd >= 0 && CopyContents(in.fd, out.fd);
    // The song stays its owner's where the writer may hand it over (else the
    // copy stays the writer's), and keeps its permissions.
    if (ok) {
      const int handedOver = fchown(out.fd, info.st_uid, info.st_gid);
      (void)handedOver;
      ok = fchmod(out.fd, info.st_mode & 07777) == 0;
    }
  }
  close(out.fd);
  out.fd = -1;
  if (ok) {
    SongTagInfo tags;
    ok = tags.Open(wxString(copy.c_str(), wxConvFile), 1, 1) == 1;
    for (int field = kColumnTitle; ok && field <= kColumnFileName; ++field) tags.SetField(field, columns[field]);
    ok = ok && tags.Save() == 1;
    tags.Close();
  }
  ok = ok && SyncPath(copy, O_RDONLY) && rename(copy.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(copy.c_str());
    return 0;
  }
  // The rename itself reaches the disk with the folder's entry.
  SyncPath(folder, O_RDONLY | O_DIRECTORY);
  return 1;
}
