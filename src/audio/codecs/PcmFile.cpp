/*
 * Moves raw PCM between memory and files with byte-order helpers for headers, a bounded frame
 * reader and a writer that works on a temporary file. The reader owns its FILE after Start and
 * keeps FPosition in step with the stream, so Read can continue where the last call ended. A
 * writer goes from Create through Write and WriteAt to Finish, which renames the temporary file
 * over the target, or to Abandon, which deletes it.
 */
#include "audio/codecs/PcmFile.h"

#include <wx/string.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/DebugLog.h"

uint16_t LoadLE16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t LoadLE32(const unsigned char* p) {
  // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would overflow
  // int.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t LoadBE16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t LoadBE32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}
void StoreLE16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void StoreLE32(unsigned char* p, uint32_t v) {
  StoreLE16(p, v);
  StoreLE16(p + 2, v >> 16);
}
void StoreBE16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}
void StoreBE32(unsigned char* p, uint32_t v) {
  StoreBE16(p, v >> 16);
  StoreBE16(p + 2, v);
}

int64_t PcmFileSize(FILE* file) {
  struct stat st;
  // A pipe or device has no size to check chunks against, so only regular files get one.
  if (!file || ::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

int ReadBytesAt(FILE* file, int64_t offset, void* out, std::size_t size) {
  if (!file || offset < 0 || ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
  return std::fread(out, 1, size, file) == size ? 1 : 0;
}

int TPcmFrameReader::Start(FILE* file, int64_t dataOffset, int bytesPerFrame, int64_t lengthFrames) {
  Close();
  FFile = file;
  FDataOffset = dataOffset;
  // Read divides by this, so it is at least 1.
  FBytesPerFrame = bytesPerFrame > 0 ? bytesPerFrame : 1;
  FLengthFrames = lengthFrames > 0 ? lengthFrames : 0;
  FPosition = 0;
  return ::fseeko(file, static_cast<off_t>(dataOffset), SEEK_SET) == 0 ? 1 : 0;
}

int TPcmFrameReader::Read(void* buffer, int frames, int64_t position) {
  if (!FFile || !buffer || frames <= 0 || position < -1) return 0;
  if (position != -1) {
    // A position past the end is clamped to it, so the read returns 0 frames.
    if (position > FLengthFrames) position = FLengthFrames;
    if (::fseeko(FFile, static_cast<off_t>(FDataOffset + position * FBytesPerFrame),
                 SEEK_SET) != 0)
      return 0;
    FPosition = position;
  }
  // With 100 frames in the chunk and 90 already read, a request for 32 gives 10.
  const int wanted = frames < FLengthFrames - FPosition ? frames : static_cast<int>(FLengthFrames - FPosition);
  if (wanted <= 0) return 0;
  const std::size_t bytes = std::fread(buffer, 1, static_cast<std::size_t>(wanted) * FBytesPerFrame, FFile);
  const int got = static_cast<int>(bytes / static_cast<std::size_t>(FBytesPerFrame));
  FPosition += got;
  // A part frame at a short read must not shift the frames of the next one.
  if (bytes % static_cast<std::size_t>(FBytesPerFrame) != 0)
    ::fseeko(FFile, static_cast<off_t>(FDataOffset + FPosition * FBytesPerFrame), SEEK_SET);
  return got;
}

void TPcmFrameReader::Close() {
  if (FFile) std::fclose(FFile);
  FFile = nullptr;
  FBytesPerFrame = 1;
  FLengthFrames = 0;
  FPosition = 0;
}

namespace {

// Shared by the writers of the process, so two of them on one path get different temporary names.
std::atomic<unsigned> g_writerCounter{0};

}  // namespace

int CPcmFileWriter::Create(const wxString& path) {
  Abandon();
  const wxScopedCharBuffer utf8 = path.utf8_str();
  FPath.assign(utf8.data(), utf8.length());
  if (FPath.empty()) return 0;
  const std::string base = FPath + ".tmp-" + std::to_string(::getpid()) + "-";
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    FTempPath = base + std::to_string(g_writerCounter.fetch_add(1));
    // O_EXCL makes open fail on a name that exists, so no other file is overwritten. EEXIST moves
    // on to the next counter value, and any other error ends the loop.
    fd = ::open(FTempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd >= 0) FFile = ::fdopen(fd, "wb");
  if (!FFile) {
    DebugLog("error: cannot create '%s' (%s)", FPath.c_str(), std::strerror(errno));
    if (fd >= 0) {
      ::close(fd);
      ::unlink(FTempPath.c_str());
    }
    FPath.clear();
    FTempPath.clear();
    return 0;
  }
  return 1;
}

std::size_t CPcmFileWriter::Write(const void* data, std::size_t itemSize, std::size_t items) {
  if (!FFile || !data || itemSize == 0) return 0;
  return std::fwrite(data, itemSize, items, FFile);
}

int CPcmFileWriter::WriteAt(int64_t offset, const void* data, std::size_t size) {
  if (!FFile) return 0;
  const off_t end = ::ftello(FFile);
  const bool ok = ::fseeko(FFile, static_cast<off_t>(offset), SEEK_SET) == 0 &&
                  std::fwrite(data, 1, size, FFile) == size;
  // Back to the old position, so the next Write appends instead of overwriting what follows the
  // field.
  if (end >= 0) ::fseeko(FFile, end, SEEK_SET);
  return ok ? 1 : 0;
}

int CPcmFileWriter::Finish() {
  if (!FFile) return 0;
  const char* step = nullptr;
  int error = 0;
  // fflush must come first, since fsync only reaches what stdio has already handed to the system.
  if (std::fflush(FFile) != 0 || ::fsync(::fileno(FFile)) != 0) {
    step = "writing";
    error = errno;
  }
  if (std::fclose(FFile) != 0 && !step) {
    step = "closing";
    error = errno;
  }
  // With FFile null a later Abandon deletes nothing, so the temporary file survives a failed
  // rename.
  FFile = nullptr;
  if (::rename(FTempPath.c_str(), FPath.c_str()) != 0) {
    DebugLog("error: cannot move '%s' to '%s' (%s)", FTempPath.c_str(), FPath.c_str(), std::strerror(errno));
    step = step ? step : "renaming";
  } else if (step) {
    DebugLog("error: '%s' may be incomplete: %s failed (%s)", FPath.c_str(), step, std::strerror(error));
  }
  FPath.clear();
  FTempPath.clear();
  return step ? 0 : 1;
}

void CPcmFileWriter::Abandon() {
  if (FFile) {
    std::fclose(FFile);
    FFile = nullptr;
    ::unlink(FTempPath.c_str());
  }
  FPath.clear();
  FTempPath.clear();
}
