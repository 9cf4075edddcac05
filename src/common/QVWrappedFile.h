#pragma once
// A file opened by path, where a path beginning with "lh:/" names a file of
// the channel edition whose payload follows a header: such a file is opened
// without the prefix and its positions count from the payload.
#include <cstddef>
#include <cstdio>

class wxString;

class QVWrappedFile {
 public:
  // Bytes in front of the payload of a wrapped file.
  static constexpr long kHeaderSize = 26;

  QVWrappedFile() = default;
  ~QVWrappedFile() { Close(); }
  QVWrappedFile(const QVWrappedFile&) = delete;
  QVWrappedFile& operator=(const QVWrappedFile&) = delete;

  // 1 when open (a wrapped file then stands at the start of its payload).
  int Open(const wxString& path, const char* mode);
  void Close();
  // Items read or written; 0 without a file.
  std::size_t Read(void* buffer, std::size_t size, std::size_t count);
  std::size_t Write(const void* data, std::size_t size, std::size_t count);
  // fseek's result; -1 without a file or for a position before the payload.
  int Seek(long offset, int origin);
  // 0 without a file.
  long Tell();
  // 1 without a file.
  int Eof();
  int IsWrapped() const { return FWrapped; }

 private:
  FILE* FFile = nullptr;
  int FWrapped = 0;
};
