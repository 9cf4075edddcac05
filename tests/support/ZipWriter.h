#pragma once
// Writes zip archives with any member names and contents, for the tests of
// the archive readers. Header only: the programs that use it link minizip
// through the engine.
#include <minizip/zip.h>

#include <string>
#include <utility>
#include <vector>

namespace hmtest {

// (member name, bytes) pairs, deflated, in this order; true on success.
inline bool WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const auto& [name, bytes] : members) {
    zip_fileinfo info{};
    info.tmz_date = {0, 30, 12, 24, 5, 2019};  // 24 June 2019 12:30
    ok = ok && zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                     Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace hmtest
