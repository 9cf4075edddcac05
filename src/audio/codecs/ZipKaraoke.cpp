#include "audio/codecs/ZipKaraoke.h"

#include <minizip/unzip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/DebugLog.h"
#include "common/PathSeparator.h"

namespace {

constexpr int kNameBytes = 1024;
constexpr int kCopyBytes = 8192;
// Only the start of a name is made plain ASCII, as far as names are read.
constexpr int kAsciiBytes = 256;

int HasSuffixNoCase(const char* name, const char* suffix) {
  const std::size_t n = std::strlen(name);
  return n >= 3 && strncasecmp(name + n - 3, suffix, 3) == 0 ? 1 : 0;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The part after the last "/" or "\".
const char* ShortName(const char* name) {
  const char* out = name;
  for (const char* p = name; *p; ++p)
    if (IsSeparator(*p)) out = p + 1;
  return out;
}

// A name that is absolute, names a drive, or has a ".." part could point
// outside the folder it is extracted into; such members are never written.
bool IsSafeMemberName(const char* name) {
  if (IsSeparator(name[0]) || (name[0] && name[1] == ':')) return false;
  const char* part = name;
  for (const char* p = name;; ++p) {
    if (*p && !IsSeparator(*p)) continue;
    if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
    if (!*p) break;
    part = p + 1;
  }
  const char* leaf = ShortName(name);
  return std::strcmp(leaf, ".") != 0 && std::strcmp(leaf, "..") != 0;
}

unzFile OpenArchive(const char* path) {
  // Paths are plain byte strings here, so there is no short form to retry.
  return path && *path ? unzOpen64(path) : nullptr;
}

// The current member's name, with bytes above 127 replaced by "_".
int ReadMemberName(unzFile zip, char* name, unz_file_info64* info) {
  unz_file_info64 ignored;
  const int err = unzGetCurrentFileInfo64(zip, info ? info : &ignored, name, kNameBytes, nullptr, 0, nullptr, 0);
  if (err != UNZ_OK) return err;
  name[kNameBytes - 1] = '\0';
  for (int i = 0; i < kAsciiBytes && name[i]; ++i)
    if (static_cast<unsigned char>(name[i]) > 127) name[i] = '_';
  return UNZ_OK;
}

// Sets the file's last-write and last-access times from the member's date,
// which zip archives hold in local time.
void SetFileDate(const std::string& path, const tm_unz& date) {
  std::tm t{};
  t.tm_sec = static_cast<int>(date.tm_sec);
  t.tm_min = static_cast<int>(date.tm_min);
  t.tm_hour = static_cast<int>(date.tm_hour);
  t.tm_mday = static_cast<int>(date.tm_mday);
  t.tm_mon = static_cast<int>(date.tm_mon);
  t.tm_year = static_cast<int>(date.tm_year) - 1900;
  t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  if (when == static_cast<std::time_t>(-1)) return;
  const timespec times[2] = {{when, 0}, {when, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Copies the open member into a new temporary file next to target; returns
// the temporary path, empty after a failure (logged, nothing left behind).
std::string CopyToTemporary(unzFile zip, const std::string& target) {
  std::string temp = target + ".part-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    DebugLog("error opening %s", target.c_str());
    return std::string();
  }
  std::vector<char> buffer(kCopyBytes);
  bool ok = true;
  for (;;) {
    const int got = unzReadCurrentFile(zip, buffer.data(), kCopyBytes);
    if (got < 0) {
      DebugLog("error %d with zipfile in unzReadCurrentFile", got);
      ok = false;
      break;
    }
    if (got == 0) break;
    if (::write(fd, buffer.data(), static_cast<std::size_t>(got)) != got) {
      DebugLog("error in writing extracted file");
      ok = false;
      break;
    }
  }
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return std::string();
  }
  return temp;
}

// Extracts the current member flat into destination. 0 on success (a skipped
// or refused member counts as done); a minizip error code or -1 otherwise.
// written is set when the member's file is in place afterwards.
int ExtractCurrent(unzFile zip, int overwrite, const char* destination, bool* written) {
  *written = false;
  char name[kNameBytes];
  unz_file_info64 info;
  int err = ReadMemberName(zip, name, &info);
  if (err != UNZ_OK) {
    DebugLog("error %d with zipfile in unzGetCurrentFileInfo", err);
    return err;
  }
  const char* leaf = ShortName(name);
  if (!*leaf) return UNZ_OK;  // a folder: nothing is extracted with folders
  if (!IsSafeMemberName(name)) {
    DebugLog("warning(zip): member '%s' refused, its name points outside the folder", name);
    return UNZ_OK;
  }
  const std::string target = ZipBuildPath(leaf, destination);
  struct stat st;
  if (!overwrite && ::lstat(target.c_str(), &st) == 0) {
    DebugLog("zip: '%s' exists, not overwritten", target.c_str());
    *written = S_ISREG(st.st_mode);
    return UNZ_OK;
  }
  err = unzOpenCurrentFilePassword(zip, nullptr);
  if (err != UNZ_OK) {
    DebugLog("error %d with zipfile in unzOpenCurrentFilePassword", err);
    unzCloseCurrentFile(zip);
    return err;
  }
  const std::string temp = CopyToTemporary(zip, target);
  err = unzCloseCurrentFile(zip);
  if (temp.empty()) return -1;
  if (err != UNZ_OK) {
    DebugLog("error %d with zipfile in unzCloseCurrentFile", err);
    ::unlink(temp.c_str());
    return err;
  }
  SetFileDate(temp, info.tmu_date);
  // The new file takes the target's name in one step: a link or file placed
  // there is replaced, never followed. Without overwrite, link() refuses a
  // target that appeared meanwhile.
  const bool placed = overwrite ? ::rename(temp.c_str(), target.c_str()) == 0
                                : ::link(temp.c_str(), target.c_str()) == 0;
  const int placeError = placed ? 0 : errno;
  if (!overwrite || !placed) ::unlink(temp.c_str());
  if (!placed) {
    if (!overwrite && placeError == EEXIST) return UNZ_OK;
    DebugLog("error opening %s", target.c_str());
    return -1;
  }
  *written = true;
  return UNZ_OK;
}

// Walks every member and extracts the MP3 and CD+G ones. 1 when the walk ended
// normally or stopped at a failed extraction; 0 when the archive could not be
// walked.
int ExtractKaraokeMembers(unzFile zip, int overwrite, const char* destination, char* memberName,
                          int memberNameSize) {
  unz_global_info64 global;
  int err = unzGetGlobalInfo64(zip, &global);
  if (err != UNZ_OK) {
    DebugLog("error %d with zipfile in unzGetGlobalInfo", err);
    return 0;
  }
  if (global.number_entry == 0) return 1;
  err = unzGoToFirstFile(zip);
  if (err != UNZ_OK) {
    DebugLog("error %d with zipfile in unzGoToFirstFile", err);
    return 0;
  }
  for (;;) {
    char name[kNameBytes];
    err = ReadMemberName(zip, name, nullptr);
    if (err != UNZ_OK) {
      DebugLog("error %d with zipfile in unzGetCurrentFileInfo", err);
      return 0;
    }
    if (ZipIsKaraokeName(name)) {
      bool written = false;
      if (ExtractCurrent(zip, overwrite, destination, &written) != 0) return 1;
      if (written && ZipIsCdgName(name) && memberName && memberNameSize > 0)
        std::snprintf(memberName, static_cast<std::size_t>(memberNameSize), "%s", ShortName(name));
    }
    err = unzGoToNextFile(zip);
    if (err == UNZ_END_OF_LIST_OF_FILE) return 1;
    if (err != UNZ_OK) {
      DebugLog("error %d with zipfile in unzGoToNextFile", err);
      return 0;
    }
  }
}

}  // namespace

int ZipIsKaraokeName(const char* name) { return ZipIsMp3Name(name) || ZipIsCdgName(name) ? 1 : 0; }
int ZipIsMp3Name(const char* name) { return name ? HasSuffixNoCase(name, "mp3") : 0; }
int ZipIsCdgName(const char* name) { return name ? HasSuffixNoCase(name, "cdg") : 0; }

std::string ZipBuildPath(const char* name, const char* destination) {
  if (!destination || !*destination) return name;
  std::string out = destination;
  if (!IsSeparator(out.back())) out += kPathSeparator;
  return out + name;
}

int ZipContainsCdg(const char* archivePath) {
  unzFile zip = OpenArchive(archivePath);
  if (!zip) return 0;
  int found = 0;
  unz_global_info64 global;
  if (unzGetGlobalInfo64(zip, &global) == UNZ_OK && global.number_entry > 0 && unzGoToFirstFile(zip) == UNZ_OK) {
    char name[kNameBytes];
    while (ReadMemberName(zip, name, nullptr) == UNZ_OK) {
      if (ZipIsCdgName(name)) {
        found = 1;
        break;
      }
      if (unzGoToNextFile(zip) != UNZ_OK) break;
    }
  }
  unzClose(zip);
  return found;
}

int ExtractZipKaraoke(const char* archivePath, const char* destination, int overwrite, char* memberName,
                      int memberNameSize) {
  if (memberName && memberNameSize > 0) memberName[0] = '\0';
  unzFile zip = OpenArchive(archivePath);
  if (!zip) {
    DebugLog("error(zip): can not open file '%s'", archivePath ? archivePath : "");
    return 0;
  }
  const int result = ExtractKaraokeMembers(zip, overwrite, destination, memberName, memberNameSize);
  unzClose(zip);
  return result;
}
