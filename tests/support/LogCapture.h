#pragma once
// Captures the debug log's lines while it lives. One capture at a time.
#include <string>
#include <vector>

namespace hmtest {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Whole lines as written, prefix and line feed included.
  std::vector<std::string> RawLines() const;
  // The messages: prefix and line feed removed.
  std::vector<std::string> Messages() const;
  // True when some message contains `text`.
  bool Contains(const std::string& text) const;
  void Clear();
};

}  // namespace hmtest
