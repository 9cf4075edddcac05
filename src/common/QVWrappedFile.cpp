/*
 * Reads and writes through one C FILE, adding the header size to start positions on the way in and
 * taking it off again in Tell, so callers of a wrapped file deal in payload offsets.
 */
#include "common/QVWrappedFile.h"

#include <wx/string.h>

#include "common/QVFileSystem.h"

namespace {
const wxString kWrappedPrefix = "lh:/";
}

int QVWrappedFile::Open(const wxString& path, const char* mode) {
  Close();
  wxString rest;
  const int wrapped = path.StartsWith(kWrappedPrefix, &rest) ? 1 : 0;
  FFile = QVFileSystem::OpenFile(wrapped ? rest : path, mode);
  if (!FFile) return 0;
  FWrapped = wrapped;
  if (FWrapped && std::fseek(FFile, kHeaderSize, SEEK_SET) != 0) {
    Close();
    return 0;
  }
  return 1;
}

void QVWrappedFile::Close() {
  if (FFile) std::fclose(FFile);
  FFile = nullptr;
  FWrapped = 0;
}

std::size_t QVWrappedFile::Read(void* buffer, std::size_t size, std::size_t count) {
  return FFile ? std::fread(buffer, size, count, FFile) : 0;
}

std::size_t QVWrappedFile::Write(const void* data, std::size_t size, std::size_t count) {
  return FFile ? std::fwrite(data, size, count, FFile) : 0;
}

int QVWrappedFile::Seek(long offset, int origin) {
  if (!FFile) return -1;
  if (FWrapped) {
    // Only positions from the start shift by the header; the end and the
    // current position are the same for the payload and the file.
    if (origin == SEEK_SET) {
      if (offset < 0) return -1;
      offset += kHeaderSize;
    } else {
      const long now = std::ftell(FFile);
      long target = offset;
      if (origin == SEEK_CUR) {
        target = now + offset;
      } else if (origin == SEEK_END) {
        // The end is found by going there and back, so a seek refused below leaves the position
        // where it was.
        if (std::fseek(FFile, 0, SEEK_END) != 0) return -1;
        target = std::ftell(FFile) + offset;
        std::fseek(FFile, now, SEEK_SET);
      }
      // With 100 bytes of payload the file has 126: -100 from the end lands on 26 and passes, -101
      // is refused.
      if (target < kHeaderSize) return -1;
    }
  }
  return std::fseek(FFile, offset, origin);
}

long QVWrappedFile::Tell() {
  if (!FFile) return 0;
  const long position = std::ftell(FFile);
  // File position 26 is reported as 0; the -1 of a failed ftell is passed on unshifted.
  return (FWrapped && position >= 0) ? position - kHeaderSize : position;
}

int QVWrappedFile::Eof() { return FFile ? (std::feof(FFile) ? 1 : 0) : 1; }
