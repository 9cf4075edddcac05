/*
 * Counts the users of FFmpeg across threads without a lock.
 */
#include "audio/FFmpegSetup.h"

extern "C" {
#include <libavutil/log.h>
}

#include <atomic>

namespace {

std::atomic<int> g_useCount{0};

}  // namespace

void FFmpegInit() {
  if (g_useCount.fetch_add(1) == 0) av_log_set_level(AV_LOG_QUIET);
}

void FFmpegRelease() {
  int count = g_useCount.load();
  // A failed exchange reloads count, so a surplus release stops at zero.
  while (count > 0 && !g_useCount.compare_exchange_weak(count, count - 1)) {
  }
}
