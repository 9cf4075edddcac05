#pragma once
// While it lives, a file or folder nobody may write: by its permissions, or
// for root by the immutable flag. ok() is false where neither works (tests
// then skip).
#include <string>

namespace hmtest {

class ReadOnlyPath {
 public:
  explicit ReadOnlyPath(const std::string& path);
  // Writable again (mode 0755).
  ~ReadOnlyPath();
  ReadOnlyPath(const ReadOnlyPath&) = delete;
  ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;

  bool ok() const { return FOk; }

 private:
  std::string FPath;
  bool FOk = false;
  bool FImmutable = false;
};

}  // namespace hmtest
