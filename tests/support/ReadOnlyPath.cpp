/*
 * Takes write access away by mode first and checks with access() whether that worked, using the
 * immutable flag only if it did not. FImmutable records which way was taken, so the destructor
 * clears the flag only if it was set here.
 */
#include "support/ReadOnlyPath.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hmtest {

namespace {

// Sets or clears the immutable flag; true when it took.
bool SetImmutable(const std::string& path, bool on) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool done = false;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    // The flags are read first so that the file's other attributes survive the write.
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

}  // namespace

ReadOnlyPath::ReadOnlyPath(const std::string& path) : FPath(path) {
  ::chmod(path.c_str(), 0555);
  if (::access(path.c_str(), W_OK) != 0) {
    FOk = true;
    return;
  }
  FImmutable = FOk = SetImmutable(path, true);
}

ReadOnlyPath::~ReadOnlyPath() {
  // The flag has to go first, because an immutable file refuses chmod.
  if (FImmutable) SetImmutable(FPath, false);
  ::chmod(FPath.c_str(), 0755);
}

}  // namespace hmtest
