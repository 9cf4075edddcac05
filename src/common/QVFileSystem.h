#pragma once
// File functions of the common library: opening, removing and renaming files,
// existence and suffix tests, sizes and comparisons, walking a folder,
// copying, moving and deleting folder trees, and the standard open and save
// dialogs. Paths are UTF-8 (C texts), toolkit strings or QVString, joined at
// kPathSeparator. No shared state; the dialogs run on the GUI thread.
#include <cstdint>
#include <cstdio>
#include <string>

class QVString;
class wxString;
class wxWindow;

namespace QVFileSystem {

// Files by toolkit-string path.
FILE* OpenFile(const wxString& path, const char* mode);
// 0 on success, -1 on failure.
int RemoveFile(const wxString& path);
int RenameFile(const wxString& oldPath, const wxString& newPath);
// Size in bytes of a regular file; -1 when it cannot be opened.
int64_t GetFileSizeWx(const wxString& path);
// 1 when text ends with suffix ignoring ASCII case; an empty suffix gives 1.
int WxEndsWithNoCase(const wxString& text, const wxString& suffix);

// Files by QVString path.
FILE* OpenFileW(const QVString& path, const char* mode);
int FileExistsW(const QVString& path);
// Copies a regular file. Without overwrite an existing target gives 0 and is
// left alone. Every write and the close are checked; on failure the partial
// target is removed and the result is 0.
int CopyFile(const QVString& from, const QVString& to, int overwrite);
// 1 when the file is gone afterwards (removed, or not there), else 0.
int DeleteFile(const QVString& path);
// 1 when the folder exists afterwards (created, or already there), else 0.
int CreateDirectory(const QVString& path);
// With now non-zero removes the empty folder (1 on success); with now 0 only
// logs that deferred removal is not implemented and returns 0.
int RemoveDirectory(const QVString& path, int now);

// Files by C path (UTF-8).
// 1 when an entry (file or folder) exists at exactly this path; a path ending
// in the separator gives 0. No wildcards.
int FileExists(const char* path);
// 1 when path names a regular file (IsRegularFile) or a folder (IsFolder);
// links are followed.
int IsRegularFile(const char* path);
int IsFolder(const char* path);
// 1 when text ends with suffix ignoring ASCII case; an empty suffix gives 1;
// a null argument or a longer suffix 0.
int EndsWithNoCase(const char* text, const char* suffix);
int64_t GetFileSize(const char* path);
// 1 when both files hold the same bytes; 0 when they differ or either cannot
// be opened.
int CompareFiles(const char* pathA, const char* pathB);
// 1 when both streams deliver the same bytes to their ends.
int CompareFileContents(FILE* a, FILE* b);
// 1 when the file was removed.
int RemoveFileA(const char* path);
// When to exists: 0 without replace; with replace it is replaced. Then 1 when
// the rename succeeded, else 0.
int MoveFile(const char* from, const char* to, int replace);
// Moves a data file that could not be read out of the way, before anything
// writes a new one in its place: renames it to path + ".bad-" + the local time
// (YYYYMMDD-HHMMSS, with "-2", "-3"... when taken), logs it as an error and
// notes it for the user (QVFileNotices). A file outside the own data folder
// is the user's and is never renamed: it is only logged and noted. 1 when
// moved (the new name in setAsideAs when given); 0 when there is no such
// file, it lies outside the data folder or it cannot be moved.
int SetAsideBadFile(const char* path, std::string* setAsideAs = nullptr);
// The folder whose damaged files SetAsideBadFile may rename (the program's
// data folder). Until one is given (tools, tests) any file may be; an empty
// text forgets it. Start-up only, before the loaders run.
void SetOwnDataFolder(const char* folder);
// 1 when path lies inside the own data folder, or none was given.
int IsInOwnDataFolder(const char* path);
// Appends the separator when the buffer of size bytes has room for it.
void AddSeparatorA(char* text, int size);
char GetPathSeparator();

// Folder walking. Entries come in a stable order (by name, ignoring case),
// patterns use * and ? and ignore case, and "." and ".." are never returned.
// Hidden entries are included; isFolder follows symbolic links.
struct FindState;
using FindHandle = FindState*;
// Searches folder + separator + pattern. No match: *handle is null and the
// result 0. Otherwise stores the handle and returns the first entry; name and
// isFolder may be null.
int FindFirstEntry(const QVString& folder, const QVString& pattern, FindHandle* handle,
                   QVString* name, int* isFolder);
// The next entry; 0 when the handle is null or no entry is left.
int FindNextEntry(FindHandle handle, QVString* name, int* isFolder);
void FindClose(FindHandle handle);
// 1 when some entry of the folder is a folder.
int HasSubfolders(const QVString& folder);

// Folder trees. Symbolic links are never followed inside a tree: a link is
// copied, moved or removed as a link. Each returns 1 on success, 0 on failure.
// Copies files, links and (when recursive) subfolders, hidden entries
// included, overwriting files at the target; 0 when any copy failed, when
// from is not a folder, or when to lies inside from.
int CopyDirectory(const wxString& from, const wxString& to, int recursive);
// Removes the folder and everything in it; a missing folder gives 1, a link
// in its place is removed as a link. 0 when something could not be removed.
int DeleteDirectory(const wxString& folder);
// With copyThenDelete: copies, and deletes from only after a complete copy.
// Otherwise renames every entry into to (created when missing) and removes
// from. 0 when anything was left behind.
int MoveDirectory(const wxString& from, const wxString& to, int copyThenDelete);

// The system's open and save dialogs (title "Load" or "Save", one filter
// "All"). 1 and the chosen path, or 0 when the user cancels.
int ChooseFileToLoad(wxString& path, wxWindow* owner);
int ChooseFileToSave(wxString& path, wxWindow* owner);

}  // namespace QVFileSystem
