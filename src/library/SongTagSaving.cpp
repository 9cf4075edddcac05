#include "library/SongTagSaving.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "common/DebugLog.h"
#include "library/SongTagInfo.h"

namespace {

constexpr const char kCopyMark[] = ".tagedit-";
constexpr size_t kCopyMarkLength = sizeof kCopyMark - 1;
constexpr const char kCopyEnd[] = ".mp3";
constexpr size_t kCopyEndLength = sizeof kCopyEnd - 1;
constexpr size_t kCopyRandomLength = 6;  // the letters mkstemps fills in
constexpr size_t kCopyNameBytes = 200;   // of the song's file name

// The fields a save writes, in the order it writes them.
constexpr int kTagFields[] = {kColumnTitle, kColumnArtist, kColumnGenre, kColumnComment,
                              kColumnAlbum, kColumnTrack, kColumnYear};

bool IsLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The song part of a working copy's name ("." + song + ".tagedit-XXXXXX.mp3"),
// or empty when name is no such copy.
std::string CopySongPart(const std::string& name) {
  const size_t tail = kCopyMarkLength + kCopyRandomLength + kCopyEndLength;
  if (name.size() < 2 + tail || name[0] != '.') return std::string();
  const size_t mark = name.size() - tail;
  if (name.compare(mark, kCopyMarkLength, kCopyMark) != 0) return std::string();
  if (name.compare(name.size() - kCopyEndLength, kCopyEndLength, kCopyEnd) != 0) return std::string();
  for (size_t i = mark + kCopyMarkLength; i < name.size() - kCopyEndLength; ++i)
    if (!IsLetterOrDigit(name[i])) return std::string();
  return name.substr(1, mark - 1);
}

// Closes a descriptor on every way out.
struct FdCloser {
  int fd = -1;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

bool CopyContents(int from, int to) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = read(from, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += put;
    }
  }
}

bool SyncPath(const std::string& path, int flags) {
  FdCloser fd{open(path.c_str(), flags | O_CLOEXEC)};
  return fd.fd >= 0 && fsync(fd.fd) == 0;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Copies of the song named songName in folder that earlier saves left behind.
void RemoveStaleCopiesOf(const std::string& folder, const std::string& songName) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const std::string part = songName.substr(0, kCopyNameBytes);
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (CopySongPart(name) == part) stale.push_back(folder + "/" + name);
  }
  closedir(dir);
  for (const std::string& copy : stale) RemoveStaleTagEditCopy(copy);
}

// The fields of wanted whose texts differ from what the file at path holds.
unsigned ChangedFields(const std::string& path, const wxString (&columns)[kListColumnCount], unsigned wanted) {
  SongTagInfo tags;
  if (tags.Open(wxString(path.c_str(), wxConvFile), 1, 1) != 1) return wanted;
  unsigned changed = 0;
  wxString stored;
  for (int field : kTagFields) {
    if (!(wanted & ColumnBit(field))) continue;
    tags.ReadStoredField(field, stored);
    if (stored != columns[field]) changed |= ColumnBit(field);
  }
  tags.Close();
  return changed;
}

}  // namespace

bool IsTagEditCopyName(const std::string& name) { return !CopySongPart(name).empty(); }

int RemoveStaleTagEditCopy(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (!IsTagEditCopyName(slash == std::string::npos ? path : path.substr(slash + 1))) return 0;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  // Made by this user, or handed to the song's owner by an administrator's save.
  if (geteuid() != 0 && info.st_uid != geteuid()) return 0;
  if (std::time(nullptr) - info.st_mtime < kStaleTagEditCopySeconds) return 0;
  if (unlink(path.c_str()) != 0) return 0;
  DebugLog("removed a tag-edit copy left behind: %s", path.c_str());
  return 1;
}

int SaveMp3TagsSafely(const wxString& path, const wxString (&columns)[kListColumnCount], unsigned fields) {
  // A link stays a link: the song it points to is the one rewritten.
  const std::string given(path.fn_str());
  char* resolved = given.empty() ? nullptr : realpath(given.c_str(), nullptr);
  if (!resolved) return 0;
  const std::string target(resolved);
  std::free(resolved);
  struct stat info {};
  if (stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  // A read-only song stays as it is even when its folder would let a copy be
  // renamed over it; a file without any write permission counts as read-only
  // for the administrator too.
  if (access(target.c_str(), W_OK) != 0 || (info.st_mode & 0222) == 0) return 0;

  const std::string folder = FolderOf(target);
  const std::string songName = target.substr(target.rfind('/') + 1);
  RemoveStaleCopiesOf(folder, songName);
  // Only what differs from the file is written; nothing to write leaves the
  // song untouched.
  unsigned changed = 0;
  for (int field : kTagFields) changed |= fields & ColumnBit(field);
  changed = changed ? ChangedFields(target, columns, changed) : 0;
  if (!changed) return 1;

  // The copy keeps the ".mp3" ending, as the tag writer picks the format by
  // it; the song's name in it is cut so a long name still fits the folder.
  std::string copy = folder + "/." + songName.substr(0, kCopyNameBytes) + kCopyMark + "XXXXXX" + kCopyEnd;
  FdCloser out{mkstemps(copy.data(), 4)};
  if (out.fd < 0) return 0;
  bool ok = false;
  {
    FdCloser in{open(target.c_str(), O_RDONLY | O_CLOEXEC)};
    ok = in.fd >= 0 && CopyContents(in.fd, out.fd);
    // The song stays its owner's where the writer may hand it over (else the
    // copy stays the writer's), and keeps its permissions.
    if (ok) {
      const int handedOver = fchown(out.fd, info.st_uid, info.st_gid);
      (void)handedOver;
      ok = fchmod(out.fd, info.st_mode & 07777) == 0;
    }
  }
  close(out.fd);
  out.fd = -1;
  if (ok) {
    SongTagInfo tags;
    ok = tags.Open(wxString(copy.c_str(), wxConvFile), 1, 1) == 1;
    for (int field : kTagFields)
      if (ok && (changed & ColumnBit(field))) ok = tags.SetField(field, columns[field]) == 1;
    ok = ok && tags.Save() == 1;
    tags.Close();
  }
  ok = ok && SyncPath(copy, O_RDONLY) && rename(copy.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(copy.c_str());
    return 0;
  }
  // The rename itself reaches the disk with the folder's entry.
  SyncPath(folder, O_RDONLY | O_DIRECTORY);
  return 1;
}
