#pragma once
// While it lives, this process may write files of at most `bytes` bytes: a
// write beyond fails with EFBIG, as on a full disk (SIGXFSZ is ignored).
#include <sys/resource.h>

namespace hmtest {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit FOld;
  void (*FOldHandler)(int);
};

}  // namespace hmtest
