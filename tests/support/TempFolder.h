#pragma once
// A fresh folder under $TMPDIR (or /tmp) for one test, removed with all its
// contents when the object goes; read-only folders inside are made writable
// first and links are removed, never followed.
#include <string>

namespace hmtest {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, without a trailing separator.
  const std::string& Path() const { return FPath; }
  // Path() + "/" + name.
  std::string operator/(const std::string& name) const { return FPath + "/" + name; }

  // Writes a file (folders on the way are created).
  static void WriteFile(const std::string& path, const std::string& bytes);
  // The file's bytes; empty when it cannot be read.
  static std::string ReadFile(const std::string& path);

 private:
  std::string FPath;
};

}  // namespace hmtest
