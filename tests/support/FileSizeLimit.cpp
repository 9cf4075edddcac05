/*
 * Saves the file size limit and the SIGXFSZ handler, then puts both back in the destructor, limit
 * first.
 */
#include "support/FileSizeLimit.h"

#include <csignal>

namespace hmtest {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  getrlimit(RLIMIT_FSIZE, &FOld);
  FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
  // The hard limit is kept, so the soft one can be raised again without privilege.
  rlimit limit = FOld;
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &FOld);
  std::signal(SIGXFSZ, FOldHandler);
}

}  // namespace hmtest
