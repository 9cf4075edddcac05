/*
 * Gives fuzz targets files on disk to feed to code that reads paths, and turns a failed round trip
 * into an abort the fuzzer can record. ScratchFolder makes the folder on first call and the other
 * helpers build on it, so no setup call is needed. WriteInput truncates a file of the same name,
 * and ClearScratch empties the folder but keeps it for the next input.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "common/QVFileNotices.h"
#include "common/XmlFile.h"
#include "platform/DebugOutput.h"

namespace hmfuzz {

namespace {

void Nowhere(const char*, std::size_t) {}

void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(ScratchFolder(), ignored);
}

}  // namespace

void QuietLog() { platform::SetDebugSink(&Nowhere); }

const std::string& ScratchFolder() {
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/hm-fuzz-XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern then holds the real path.
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    return pattern;
  }();
  // Registered after folder is constructed, so at exit the handler runs before the string it reads
  // is destroyed.
  static const bool registered = (std::atexit(&RemoveScratch), true);
  (void)registered;
  return folder;
}

std::string WriteInput(const uint8_t* data, std::size_t size, const std::string& name) {
  const std::string path = ScratchFolder() + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  // Size 0 skips the write and leaves an empty file.
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return path;
}

std::string XmlFileText(const char* root, const std::string& elements) {
  return std::string(GetXmlFileStart()) + "<" + root + " version=\"100\">\n" + elements + "</" + root + ">\n";
}

void CheckSavedAgain(const std::string& name, const std::function<std::string()>& save,
                     const std::function<bool(const std::string& path)>& readBack) {
  const std::string saved = save();
  if (!readBack(WriteInput(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), name))) {
    std::fprintf(stderr, "the saved file does not read:\n%s\n", saved.c_str());
    std::abort();
  }
  // This tests the round trip only if readBack replaced the data that save reads.
  const std::string again = save();
  if (again == saved) return;
  std::fprintf(stderr, "saved:\n%s\nsaved again:\n%s\n", saved.c_str(), again.c_str());
  std::abort();
}

void ClearScratch() {
  // The notes for the user of one input's damaged files go with its files.
  TakeFileProblems();
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), ignored)) {
    // Without owner access, a folder's contents could not be listed or removed.
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

std::string Text(const uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // With no NUL, find gives npos and the whole text is kept; the bytes 'a', 0, 'b' give "a".
  return text.substr(0, text.find('\0'));
}

}  // namespace hmfuzz
