#include "common/DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/DebugOutput.h"

namespace {
constexpr char kPrefix[] = "-- qdl: ";
constexpr int kPrefixLength = sizeof(kPrefix) - 1;
}  // namespace

void DebugLog(const char* format, ...) {
  char line[kPrefixLength + kDebugLogMaxMessage + 2];
  std::memcpy(line, kPrefix, kPrefixLength);
  int n = 0;
  if (format) {
    va_list args;
    va_start(args, format);
    n = std::vsnprintf(line + kPrefixLength, kDebugLogMaxMessage + 1, format, args);
    va_end(args);
  }
  if (n < 0) n = 0;
  if (n > kDebugLogMaxMessage) n = kDebugLogMaxMessage;
  line[kPrefixLength + n] = '\n';
  line[kPrefixLength + n + 1] = '\0';
  platform::DebugOutput(line, static_cast<std::size_t>(kPrefixLength + n + 1));
}

int LogByteOrder() {
  DebugLog("Little Endian Machine");
  return 0;
}
