/*
 * Wraps POSIX and standard file calls for toolkit strings, QVString and C paths, turning the first
 * two into UTF-8 bytes before the call. Tree operations trim and check their paths, then recursive
 * helpers work level by level, go on past a failed entry and report whether everything succeeded.
 * A folder search collects and sorts its matches in the first call, hands them out one at a time
 * and is freed by closing it. Setting a damaged file aside depends on the data folder text held
 * here, which has to be set beforehand.
 */
#include "common/QVFileSystem.h"

#include <wx/filedlg.h>
#include <wx/string.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/DebugLog.h"
#include "common/FileNoticeTexts.h"
#include "common/PathSeparator.h"
#include "common/QVFileNotices.h"
#include "common/QVString.h"
#include "common/Utf.h"
#include "platform/FileIo.h"

namespace QVFileSystem {

// A snapshot of the matches, complete before the first one is returned, so files created or
// deleted during the walk do not disturb it. next is the index of the entry to hand out next.
struct FindState {
  struct Entry {
    std::string name;
    bool folder;
  };
  std::vector<Entry> entries;
  std::size_t next = 0;
};

namespace {

std::string Utf8(const wxString& text) {
  const wxScopedCharBuffer buffer = text.utf8_str();
  return std::string(buffer.data(), buffer.length());
}

std::string Utf8(const QVString& text) {
  // A QVString may have no data pointer; that gives an empty text rather than a view over null.
  if (!text.data()) return std::string();
  return Utf16ToUtf8(std::u16string_view(text.data(), static_cast<std::size_t>(text.length())));
}

// Bytes from 0x80 up pass unchanged, so the parts of a multi-byte UTF-8 character are never
// altered and compare exactly.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EndsWithNoCaseBytes(std::string_view text, std::string_view suffix) {
  // Must come before the subtraction below, which would wrap for a longer suffix and make substr
  // throw.
  if (suffix.size() > text.size()) return false;
  const std::string_view tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (FoldAscii(tail[i]) != FoldAscii(suffix[i])) return false;
  return true;
}

// Without trailing separators ("/" stays), so that lstat looks at a link
// itself rather than at the folder it points to.
std::string TrimSeparators(std::string path) {
  while (path.size() > 1 && path.back() == kPathSeparator) path.pop_back();
  return path;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == kPathSeparator) return folder + name;
  return folder + kPathSeparator + name;
}

// Length in bytes of the UTF-8 character starting at text (at least 1).
std::size_t CharLength(std::string_view text) {
  // Counts the continuation bytes (10xxxxxx) that follow the first byte: E2 82 AC gives 3, a plain
  // letter 1.
  std::size_t n = 1;
  while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  return n;
}

// '*' matches any run of characters, '?' one character; everything else
// matches itself ignoring ASCII case.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // Matches with a single point of return: starP is the latest star, starN where its run ends in
  // name. On a mismatch that star takes one more character and the pattern resumes behind it. With
  // "a*c" and "abcc" the run grows over "b", "c" matches too early with one character left, the
  // run grows over that "c" too, and the last "c" completes the match. Earlier stars never need
  // another try.
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += CharLength(name.substr(n));
    } else if (p < pattern.size() && FoldAscii(pattern[p]) == FoldAscii(name[n])) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      // Grows by a whole character, so that a following '?' cannot start in the middle of a UTF-8
      // sequence.
      starN += CharLength(name.substr(starN));
      n = starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Orders by folded bytes taken as unsigned, so non-ASCII names come after ASCII ones whatever the
// sign of char. "a" precedes "B", and a name precedes its own longer forms. Names that differ only
// in case are decided by their plain bytes ("A" before "a"), so two different names never count as
// equal and the sorted order is repeatable.
bool NameBefore(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char x = FoldAscii(a[i]), y = FoldAscii(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// The names in a folder without "." and "..", or false when it cannot be read.
bool ListFolder(const std::string& folder, std::vector<std::string>& names) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  // readdir returns null both at the end and on an error, and only errno tells them apart. It is
  // therefore cleared before the loop and read before closedir can change it.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  }
  const bool ok = errno == 0;
  ::closedir(dir);
  return ok;
}

// lstat does not follow a final link, so a link to a folder answers false and is handled as a
// single entry.
bool IsRealFolder(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // The name is taken: that is a success only for a folder, including one reached through a link
  // because stat follows it.
  if (errno == EEXIST) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  }
  DebugLog("warning: cannot create folder '%s' (%s)", path.c_str(), std::strerror(errno));
  return false;
}

// Makes room at a target path for a new entry: a link or a file there goes,
// a real folder stays (the caller merges into it or fails on it).
void ClearTargetEntry(const std::string& path) {
  struct stat st;
  // Removing a link here keeps a later write from going through it into the file it points to.
  if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
}

// True when inner is outer itself or lies inside it, links resolved.
bool IsSameOrInside(const std::string& outer, const std::string& inner) {
  // weakly_canonical also accepts a path whose last parts do not exist yet, as is usual for the
  // target of a copy.
  std::error_code ec1, ec2;
  const std::string a = std::filesystem::weakly_canonical(outer, ec1).string();
  const std::string b = std::filesystem::weakly_canonical(inner, ec2).string();
  if (ec1 || ec2) return false;
  if (a == b) return true;
  // The closing separator keeps a sibling from counting as inside: "/a/b" contains "/a/b/c" but
  // not "/a/bc".
  const std::string prefix = a.back() == kPathSeparator ? a : a + kPathSeparator;
  return b.compare(0, prefix.size(), prefix) == 0;
}

// One level of a copy or move: to becomes a folder (below the top, a link or
// file in its place goes first) and the names in from are listed.
bool StartTreeLevel(const std::string& from, const std::string& to, bool top,
                    std::vector<std::string>& names) {
  // At the top the target stays as it is, so a link to a folder there is kept and the folder
  // behind it is filled.
  if (!top) ClearTargetEntry(to);
  return MakeFolder(to) && ListFolder(from, names);
}

bool CopyLink(const std::string& from, const std::string& to) {
  std::vector<char> target(4096);
  for (;;) {
    // readlink writes no terminator and cuts a long text silently. A completely filled buffer may
    // hold a cut text, so it is doubled and read again; a shorter result leaves room for the zero
    // byte.
    const ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < target.size()) {
      target[static_cast<std::size_t>(n)] = '\0';
      break;
    }
    target.resize(target.size() * 2);
  }
  // symlink fails on an existing name, so the old entry has to go, but only after the source link
  // has been read.
  ClearTargetEntry(to);
  return ::symlink(target.data(), to.c_str()) == 0;
}

bool CopyFileBytes(const std::string& from, const std::string& to, bool overwrite) {
  // Non-blocking, because opening a FIFO for reading would otherwise wait for a writer. The type
  // is then checked on the open descriptor, so it is the type of the very file that is read.
  const int source = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat in;
  if (source < 0 || ::fstat(source, &in) != 0 || !S_ISREG(in.st_mode)) {
    DebugLog("error: cannot copy '%s': not a readable file", from.c_str());
    if (source >= 0) ::close(source);
    return false;
  }
  struct stat out;
  // Device and inode together identify a file, so this also finds a hard link or a symbolic link
  // to the source under another name.
  if (::stat(to.c_str(), &out) == 0 && out.st_dev == in.st_dev && out.st_ino == in.st_ino) {
    // Truncating the target would destroy the source.
    DebugLog("error: cannot copy '%s' onto itself", from.c_str());
    ::close(source);
    return false;
  }
  // Without overwrite, O_EXCL tests for an existing file and creates the new one in a single step,
  // so a file appearing just before is left alone.
  const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
  const int target = ::open(to.c_str(), flags, 0666);
  if (target < 0) {
    // close may change errno, so it is saved first. An existing target without overwrite is an
    // expected answer and is not logged.
    const int error = errno;
    ::close(source);
    if (!(error == EEXIST && !overwrite))
      DebugLog("error: cannot create '%s' (%s)", to.c_str(), std::strerror(error));
    return false;
  }
  const bool regularTarget = ::fstat(target, &out) == 0 && S_ISREG(out.st_mode);
  std::vector<char> block(65536);
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(source, block.data(), block.size());
    // A signal can interrupt the read before data arrives, which is no failure. Otherwise 0 is the
    // end of the file and a negative count an error.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!platform::WriteAll(target, block.data(), static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  // Saved before the closes can replace it. When it is 0 and the copy still fails, the failure
  // came from closing the target, and errno is used for the log.
  const int error = ok ? 0 : errno;
  ::close(source);
  // Some file systems report a delayed write error only here, so the copy is not a success until
  // the target has closed.
  if (::close(target) != 0 && ok) ok = false;
  if (!ok) {
    DebugLog("error: copying '%s' to '%s' failed (%s)", from.c_str(), to.c_str(),
             std::strerror(error ? error : errno));
    // Only a file this copy wrote is removed, never a device or the like.
    if (regularTarget) ::unlink(to.c_str());
  }
  return ok;
}

bool CopyTree(const std::string& from, const std::string& to, bool recursive, bool top) {
  struct stat st;
  // The folder the caller names may be reached through a link; below it links
  // are copied as links, never followed.
  if ((top ? ::stat(from.c_str(), &st) : ::lstat(from.c_str(), &st)) != 0 || !S_ISDIR(st.st_mode))
    return false;
  std::vector<std::string> names;
  if (!StartTreeLevel(from, to, top, names)) return false;
  bool ok = true;
  for (const std::string& name : names) {
    const std::string source = Join(from, name);
    const std::string target = Join(to, name);
    if (::lstat(source.c_str(), &st) != 0) {
      ok = false;
    } else if (S_ISLNK(st.st_mode)) {
      // The call stands before "&& ok" so that it runs even after an earlier failure; the other
      // way round, one bad entry would skip all later links.
      ok = CopyLink(source, target) && ok;
    } else if (S_ISDIR(st.st_mode)) {
      // Without recursive, subfolders are left out and do not count as failures.
      if (recursive) ok = CopyTree(source, target, true, false) && ok;
    } else if (S_ISREG(st.st_mode)) {
      // Removing the old file first gives the copy a file of its own: a link is not written
      // through, and other hard links to the old file keep their contents. A real folder of that
      // name stays, and the copy then fails on it.
      ClearTargetEntry(target);
      ok = CopyFileBytes(source, target, true) && ok;
    } else {
      DebugLog("warning: '%s' is not a file, not copied", source.c_str());
    }
  }
  return ok;
}

bool DeleteTree(const std::string& path) {
  struct stat st;
  // An entry that is already gone counts as deleted, so one that vanishes during the walk is no
  // failure.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) {
    if (::unlink(path.c_str()) == 0) return true;
    DebugLog("warning: cannot remove '%s' (%s)", path.c_str(), std::strerror(errno));
    return false;
  }
  std::vector<std::string> names;
  // The listing is complete and its folder closed before anything is deleted, so removals cannot
  // disturb the reading and deep trees do not hold a descriptor open for each level.
  if (!ListFolder(path, names)) return false;
  bool ok = true;
  // Goes on with the remaining entries after a failure. What could not be removed then makes the
  // rmdir below fail as well.
  for (const std::string& name : names) ok = DeleteTree(Join(path, name)) && ok;
  if (::rmdir(path.c_str()) == 0) return ok;
  DebugLog("warning: cannot remove folder '%s' (%s)", path.c_str(), std::strerror(errno));
  return false;
}

bool MoveTree(const std::string& from, const std::string& to, bool top) {
  std::vector<std::string> names;
  // Unlike CopyTree, this refuses a link even at the top: the final rmdir could not remove a link.
  if (!IsRealFolder(from) || !StartTreeLevel(from, to, top, names)) return false;
  bool ok = true;
  for (const std::string& name : names) {
    const std::string source = Join(from, name);
    const std::string target = Join(to, name);
    // Folders are merged by going down into them, because rename cannot replace a folder that has
    // contents. Any other entry is renamed as it is, replacing a file or link of the same name.
    if (IsRealFolder(source)) {
      ok = MoveTree(source, target, false) && ok;
    } else if (::rename(source.c_str(), target.c_str()) != 0) {
      DebugLog("warning: cannot move '%s' (%s)", source.c_str(), std::strerror(errno));
      ok = false;
    }
  }
  // from is removed only when all its entries have moved. An entry added meanwhile makes rmdir
  // fail, so it is not lost and the result is false.
  return ok && ::rmdir(from.c_str()) == 0;
}

int ChooseFile(wxString& path, wxWindow* owner, bool save) {
  const long style = save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  wxFileDialog dialog(owner, save ? wxString("Save") : wxString("Load"), wxString(), wxString(),
                      "All|*", style);
  // path is written only after OK; on cancel the caller's text stays unchanged.
  if (dialog.ShowModal() != wxID_OK) return 0;
  path = dialog.GetPath();
  return 1;
}

}  // namespace

FILE* OpenFile(const wxString& path, const char* mode) {
  return mode ? std::fopen(Utf8(path).c_str(), mode) : nullptr;
}

// std::remove also removes an empty folder, whereas RemoveFileA and DeleteFile only unlink.
int RemoveFile(const wxString& path) { return std::remove(Utf8(path).c_str()) == 0 ? 0 : -1; }

// An existing file at newPath is replaced without asking; MoveFile is the variant that can refuse.
int RenameFile(const wxString& oldPath, const wxString& newPath) {
  return std::rename(Utf8(oldPath).c_str(), Utf8(newPath).c_str()) == 0 ? 0 : -1;
}

int64_t GetFileSizeWx(const wxString& path) { return GetFileSize(Utf8(path).c_str()); }

int WxEndsWithNoCase(const wxString& text, const wxString& suffix) {
  return EndsWithNoCaseBytes(Utf8(text), Utf8(suffix)) ? 1 : 0;
}

FILE* OpenFileW(const QVString& path, const char* mode) {
  return mode ? std::fopen(Utf8(path).c_str(), mode) : nullptr;
}

int FileExistsW(const QVString& path) { return FileExists(Utf8(path).c_str()); }

int CopyFile(const QVString& from, const QVString& to, int overwrite) {
  return CopyFileBytes(Utf8(from), Utf8(to), overwrite != 0) ? 1 : 0;
}

int DeleteFile(const QVString& path) {
  const std::string p = Utf8(path);
  if (::unlink(p.c_str()) == 0 || errno == ENOENT) return 1;
  DebugLog("warning: cannot remove '%s' (%s)", p.c_str(), std::strerror(errno));
  return 0;
}

int CreateDirectory(const QVString& path) { return MakeFolder(Utf8(path)) ? 1 : 0; }

int RemoveDirectory(const QVString& path, int now) {
  if (!now) {
    DebugLog("TODO: IMPLEMENT ME: %s:#%d", "QVFileSystem.cpp", __LINE__);
    return 0;
  }
  return ::rmdir(Utf8(path).c_str()) == 0 ? 1 : 0;
}

int FileExists(const char* path) {
  if (!path || !*path) return 0;
  const std::size_t n = std::strlen(path);
  if (path[n - 1] == kPathSeparator) return 0;
  struct stat st;
  // stat follows links, so a link whose target is missing counts as not existing.
  return ::stat(path, &st) == 0 ? 1 : 0;
}

int IsRegularFile(const char* path) {
  struct stat st;
  return path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

int IsFolder(const char* path) {
  struct stat st;
  return path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int EndsWithNoCase(const char* text, const char* suffix) {
  if (!text || !suffix) return 0;
  return EndsWithNoCaseBytes(text, suffix) ? 1 : 0;
}

int64_t GetFileSize(const char* path) {
  if (!path) return -1;
  // The file is opened rather than only looked up, so one that exists but may not be read gives -1
  // too. 0 means an empty regular file. Non-blocking for the same reason as in CopyFileBytes.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return ok ? static_cast<int64_t>(st.st_size) : -1;
}

int CompareFiles(const char* pathA, const char* pathB) {
  if (!pathA || !pathB) return 0;
  FILE* a = std::fopen(pathA, "rb");
  FILE* b = std::fopen(pathB, "rb");
  const int same = (a && b) ? CompareFileContents(a, b) : 0;
  if (a) std::fclose(a);
  if (b) std::fclose(b);
  return same;
}

// Compares from the current positions and leaves both streams moved on; the caller still has to
// close them.
int CompareFileContents(FILE* a, FILE* b) {
  if (!a || !b) return 0;
  char x[4096];
  char y[4096];
  for (;;) {
    const std::size_t na = std::fread(x, 1, sizeof x, a);
    const std::size_t nb = std::fread(y, 1, sizeof y, b);
    if (na != nb || std::memcmp(x, y, na) != 0) return 0;
    // fread returns a short count only at the end or on an error, and ferror tells which. Two
    // equal files of 8192 bytes take three rounds: 4096, 4096 and 0, the last one giving the
    // answer.
    if (na < sizeof x) return (std::ferror(a) || std::ferror(b)) ? 0 : 1;
  }
}

int RemoveFileA(const char* path) { return (path && ::unlink(path) == 0) ? 1 : 0; }

int MoveFile(const char* from, const char* to, int replace) {
  if (!from || !to) return 0;
  struct stat st;
  // lstat, so that even a link pointing nowhere counts as an existing entry and is not replaced.
  if (!replace && ::lstat(to, &st) == 0) return 0;
  // rename replaces an existing file in one step, so the old one is never
  // lost when the move fails.
  return ::rename(from, to) == 0 ? 1 : 0;
}

namespace {

// Empty means that no folder was given, and IsInOwnDataFolder then accepts any path that is not
// null.
std::string g_ownDataFolder;

// The real location of path's folder plus its name, so that links and ".."
// cannot make a user's file look like one of ours.
std::string RealLocation(const std::string& path) {
  // Only the folder part is resolved and the last name is kept, because rename acts on a link
  // itself and not on its target. A bare file name is looked up in the current folder. A folder
  // that does not exist gives an empty text, which lies inside no data folder.
  std::error_code error;
  const std::filesystem::path p(path);
  const std::filesystem::path folder = std::filesystem::canonical(
      p.has_parent_path() ? p.parent_path() : std::filesystem::path("."), error);
  if (error) return std::string();
  return (folder / p.filename()).string();
}

}  // namespace

void SetOwnDataFolder(const char* folder) {
  g_ownDataFolder.clear();
  if (!folder || !*folder) return;
  // A folder that cannot be resolved still bounds what may be renamed.
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(folder, error);
  g_ownDataFolder = error ? std::filesystem::path(folder).lexically_normal().string() : real.string();
  // An empty text would mean that no folder was given and would allow every file to be renamed, so
  // a non-empty one must take its place.
  if (g_ownDataFolder.empty()) g_ownDataFolder = "/nonexistent";
}

int IsInOwnDataFolder(const char* path) {
  if (!path) return 0;
  if (g_ownDataFolder.empty()) return 1;
  const std::string real = RealLocation(path);
  // With the data folder "/data", "/data/a.cfg" is inside and "/data2/a.cfg" is not, thanks to the
  // closing separator.
  const std::string prefix = g_ownDataFolder.back() == '/' ? g_ownDataFolder : g_ownDataFolder + "/";
  return real.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
}

int SetAsideBadFile(const char* path, std::string* setAsideAs) {
  // Cleared at once, so the text is empty whenever the result is 0.
  if (setAsideAs) setAsideAs->clear();
  if (!path || !FileExists(path)) return 0;
  const wxString shown = wxString::FromUTF8(path);
  if (!IsInOwnDataFolder(path)) {
    // The user's own file stays where they keep it, untouched.
    DebugLog("error: '%s' could not be read; left where it is", path);
    NoteFileProblem(FormatFileNotice(TQVFileNoticeText::kReadLeftAsIs, {shown}));
    return 0;
  }
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // If the local time cannot be had, the stamp stays empty and the new name simply ends in
  // ".bad-".
  if (::localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = std::string(path) + ".bad-" + stamp;
  std::string target = base;
  // Tries the plain name, then "-2" up to "-999"; a second failure of the same file within one
  // second gets "-2". The check after the loop is needed because the last name tried may be in use
  // too, and rename would replace that earlier file.
  for (int n = 2; FileExists(target.c_str()) && n < 1000; ++n) target = base + "-" + std::to_string(n);
  const bool taken = FileExists(target.c_str()) != 0;
  if (taken || ::rename(path, target.c_str()) != 0) {
    // No rename was tried in this case, so errno is set by hand to give the log a fitting reason.
    if (taken) errno = EEXIST;
    DebugLog("error: '%s' could not be read and could not be set aside (%s)", path, std::strerror(errno));
    NoteFileProblem(FormatFileNotice(TQVFileNoticeText::kReadNotSetAside, {shown}));
    return 0;
  }
  DebugLog("error: '%s' could not be read; set aside as '%s'", path, target.c_str());
  NoteFileProblem(FormatFileNotice(TQVFileNoticeText::kReadSetAside, {shown, wxString::FromUTF8(target.c_str())}));
  if (setAsideAs) *setAsideAs = target;
  return 1;
}

void AddSeparatorA(char* text, int size) {
  if (!text || size < 2) return;
  const std::size_t n = ::strnlen(text, static_cast<std::size_t>(size));
  // Room is needed for the separator and the zero byte: with size 8 a text of 6 bytes is extended
  // and one of 7 is left alone. A buffer without a terminator gives n equal to size and is left
  // alone too. A separator already at the end is not noticed, so another one is added.
  if (n + 2 > static_cast<std::size_t>(size)) return;
  text[n] = kPathSeparator;
  text[n + 1] = '\0';
}

char GetPathSeparator() { return kPathSeparator; }

int FindFirstEntry(const QVString& folder, const QVString& pattern, FindHandle* handle,
                   QVString* name, int* isFolder) {
  if (!handle) return 0;
  *handle = nullptr;
  const std::string search = Join(Utf8(folder), Utf8(pattern));
  // A pattern may carry folders of its own; only its last part is matched.
  const std::size_t cut = search.rfind(kPathSeparator);
  const std::string dir = cut == 0 ? std::string(1, kPathSeparator) : search.substr(0, cut);
  std::string match = search.substr(cut + 1);
  if (match.empty()) return 0;
  if (match == "*.*") match = "*";  // the old wildcard for "everything", dots or not

  std::vector<std::string> names;
  if (!ListFolder(dir, names)) return 0;
  auto state = new FindState;
  for (std::string& n : names) {
    if (!WildcardMatch(match, n)) continue;
    struct stat st;
    // When stat fails, as for a link pointing nowhere, the entry is still listed, but not as a
    // folder.
    const bool folderEntry = ::stat(Join(dir, n).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    state->entries.push_back({std::move(n), folderEntry});
  }
  // The state is freed here, so after a search without matches the handle is null and nothing is
  // left to close.
  if (state->entries.empty()) {
    delete state;
    return 0;
  }
  // readdir promises no order, so the stable order of the walk comes from this sort.
  std::sort(state->entries.begin(), state->entries.end(),
            [](const FindState::Entry& a, const FindState::Entry& b) { return NameBefore(a.name, b.name); });
  *handle = state;
  // The list is not empty at this point, so this returns 1 and delivers the first entry the same
  // way as all later ones.
  return FindNextEntry(state, name, isFolder);
}

int FindNextEntry(FindHandle handle, QVString* name, int* isFolder) {
  if (!handle || handle->next >= handle->entries.size()) return 0;
  const FindState::Entry& entry = handle->entries[handle->next++];
  if (name) *name = QVString(entry.name.c_str());
  if (isFolder) *isFolder = entry.folder ? 1 : 0;
  return 1;
}

// Null is accepted, so this may follow a failed search. A handle must not be used or closed again
// afterwards.
void FindClose(FindHandle handle) { delete handle; }

int HasSubfolders(const QVString& folder) {
  FindHandle handle = nullptr;
  int isFolder = 0;
  int found = 0;
  // Stops at the first folder found. A link to a folder counts, and the handle is closed whichever
  // way the loop ends.
  for (int more = FindFirstEntry(folder, QVString("*"), &handle, nullptr, &isFolder); more && !found;
       more = FindNextEntry(handle, nullptr, &isFolder))
    found = isFolder;
  FindClose(handle);
  return found;
}

int CopyDirectory(const wxString& from, const wxString& to, int recursive) {
  const std::string source = TrimSeparators(Utf8(from));
  const std::string target = TrimSeparators(Utf8(to));
  if (source.empty() || target.empty()) return 0;
  // A recursive copy of "/a" to "/a/b" would create b first, then list it as part of "/a" and copy
  // it into itself without end.
  if (IsSameOrInside(source, target)) {
    DebugLog("error: cannot copy folder '%s' into itself", source.c_str());
    return 0;
  }
  return CopyTree(source, target, recursive != 0, true) ? 1 : 0;
}

int DeleteDirectory(const wxString& folder) {
  const std::string path = TrimSeparators(Utf8(folder));
  // An empty path and the root folder are refused before anything is touched.
  if (path.empty() || path == std::string(1, kPathSeparator)) return 0;
  struct stat st;
  // Something that is not a folder (nor a link) is not this call's business.
  if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) return 1;
  return DeleteTree(path) ? 1 : 0;
}

int MoveDirectory(const wxString& from, const wxString& to, int copyThenDelete) {
  const std::string source = TrimSeparators(Utf8(from));
  const std::string target = TrimSeparators(Utf8(to));
  if (source.empty() || target.empty()) return 0;
  if (IsSameOrInside(source, target)) {
    DebugLog("error: cannot move folder '%s' into itself", source.c_str());
    return 0;
  }
  if (copyThenDelete) {
    // A failed copy ends here with the source untouched, while whatever was already copied stays
    // at the target.
    if (!CopyTree(source, target, true, true)) return 0;
    return DeleteTree(source) ? 1 : 0;
  }
  // This way works only within one file system, since rename cannot cross to another; entries that
  // fail to move stay in the source and the result is 0.
  return MoveTree(source, target, true) ? 1 : 0;
}

int ChooseFileToLoad(wxString& path, wxWindow* owner) { return ChooseFile(path, owner, false); }

int ChooseFileToSave(wxString& path, wxWindow* owner) { return ChooseFile(path, owner, true); }

}  // namespace QVFileSystem
