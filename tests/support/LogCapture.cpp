/*
 * Diverts the debug log into one process-wide list of lines, guarded by a mutex because lines may
 * arrive from other threads. Readers work on copies taken under the lock: Messages strips what
 * RawLines returns, and Contains searches what Messages returns.
 */
#include "support/LogCapture.h"

#include <mutex>

#include "platform/DebugOutput.h"

namespace hmtest {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_lines;
// There is one slot for the earlier sink: a nested capture would save CaptureSink here, and the
// outer destructor would install that again.
platform::DebugSink g_previous = nullptr;

void CaptureSink(const char* line, std::size_t length) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_lines.emplace_back(line, length);
}

}  // namespace

LogCapture::LogCapture() {
  Clear();
  g_previous = platform::SetDebugSink(&CaptureSink);
}

LogCapture::~LogCapture() { platform::SetDebugSink(g_previous); }

std::vector<std::string> LogCapture::RawLines() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_lines;
}

std::vector<std::string> LogCapture::Messages() const {
  static const std::string kPrefix = "-- qdl: ";
  std::vector<std::string> out;
  for (std::string line : RawLines()) {
    // "-- qdl: ready\n" becomes "ready"; a line without the prefix loses only its line feed.
    if (line.compare(0, kPrefix.size(), kPrefix) == 0) line.erase(0, kPrefix.size());
    if (!line.empty() && line.back() == '\n') line.pop_back();
    out.push_back(std::move(line));
  }
  return out;
}

bool LogCapture::Contains(const std::string& text) const {
  for (const std::string& m : Messages())
    if (m.find(text) != std::string::npos) return true;
  return false;
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_lines.clear();
}

}  // namespace hmtest
