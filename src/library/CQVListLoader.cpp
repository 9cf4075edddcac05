/*
 * Builds track rows on a worker thread and passes requests and finished rows between threads as
 * raw pointers in two rings. Queue stamps a request with the current stop generation; the worker
 * compares that stamp before and during a folder walk, so StopScans just has to raise the number.
 * Folders are walked depth first, sub-folders before the folder's own files, and rows go into the
 * result ring one by one. Whoever takes a pointer out of a ring owns the object, and the
 * destructor empties both rings after stopping the worker.
 */
#include "library/CQVListLoader.h"

#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>

#include "common/DebugLog.h"
#include "common/DriveTable.h"
#include "common/QVFileSystem.h"
#include "common/QVString.h"
#include "library/BuildListElement.h"
#include "library/SongTagSaving.h"
#include "library/TQVListElement.h"

// What one folder request has met: folders and files by device and inode, so
// that links (to the folder itself, a parent, an ancestor or a file met
// elsewhere) lead nowhere twice.
struct TQVScanVisit {
  std::set<std::pair<uint64_t, uint64_t>> folders;
  std::set<std::pair<uint64_t, uint64_t>> files;
};

namespace {


// Stores the pointer value itself, not the object. The caller gives up ownership after a 1 and
// keeps it after a 0.
template <class T>
int WritePointer(QVRingBuffer& ring, T* pointer) {
  return ring.Write(&pointer, static_cast<int>(sizeof pointer)) ? 1 : 0;
}

template <class T>
T* ReadPointer(QVRingBuffer& ring) {
  T* pointer = nullptr;
  return ring.Read(&pointer, static_cast<int>(sizeof pointer)) ? pointer : nullptr;
}

// Device and inode of what path names (links followed); false when it
// cannot be read.
bool FileIdentity(const wxString& path, std::pair<uint64_t, uint64_t>* id) {
  struct stat info {};
  if (::stat(path.utf8_str(), &info) != 0) return false;
  *id = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return true;
}

bool IsFolderRequest(int kind) { return kind == kListRequestFolder || kind == kListRequestFolderTree; }

}  // namespace

int ListFolderForScan(const wxString& path, std::vector<wxString>* files, std::vector<wxString>* subfolders,
                      std::vector<wxString>* tagEditCopies) {
  wxString folder = path;
  // The length test keeps a lone "/" whole; for that root the prefix below is empty, so an entry
  // becomes "/music" and not "//music".
  if (folder.length() > 1 && (folder.EndsWith("/") || folder.EndsWith("\\"))) folder.RemoveLast();
  const std::string utf8(folder.utf8_str());

  std::string discId;
  // Asked before the folder test, so a disc drive is answered with its track names. These carry a
  // final "$", by which ScanTree knows to leave out the inode check.
  if (GetAudioCDIdOfPath(utf8, &discId)) {
    std::vector<std::string> tracks;
    if (!GetAudioCDTrackNames(utf8, &tracks)) return 0;
    if (files)
      for (const std::string& track : tracks)
        files->push_back(folder + "/" + wxString::FromUTF8(discId + "_" + track) + "$");
    return 1;
  }

  if (!QVFileSystem::IsFolder(utf8.c_str())) return 0;
  const wxString prefix = folder == "/" ? wxString() : folder;
  QVFileSystem::FindHandle handle = nullptr;
  QVString name;
  int isFolder = 0;
  for (int more = QVFileSystem::FindFirstEntry(QVString(folder), QVString("*"), &handle, &name, &isFolder); more;
       more = QVFileSystem::FindNextEntry(handle, &name, &isFolder)) {
    const wxString entry = name.toWxString();
    // The leading dot also rules out "." and "..", which would lead the scan back into this folder
    // or its parent.
    if (entry.StartsWith(".")) {  // hidden
      if (tagEditCopies && !isFolder && IsTagEditCopyName(std::string(entry.utf8_str())))
        tagEditCopies->push_back(prefix + "/" + entry);
      continue;
    }
    std::vector<wxString>* into = isFolder ? subfolders : files;
    if (into) into->push_back(prefix + "/" + entry);
  }
  QVFileSystem::FindClose(handle);
  return 1;
}

void RemoveStaleTagEditCopies(const std::vector<wxString>& copies) {
  for (const wxString& copy : copies) RemoveStaleTagEditCopy(std::string(copy.utf8_str()));
}

CQVListLoader::CQVListLoader(const std::atomic<int>& abort, SongTagInfo& reader, std::mutex& readerLock)
    : FAbort(abort), FReader(reader), FReaderLock(readerLock) {
  // Both rings are used by two threads, so both are locked.
  FReady = FRequests.Create(kListRequestRingEntries * static_cast<int>(sizeof(void*)), 1) &&
                   FResults.Create(kListResultRingEntries * static_cast<int>(sizeof(void*)), 1)
               ? 1
               : 0;
}

CQVListLoader::~CQVListLoader() {
  // The worker must have ended first, or it could still write rows into the ring being emptied
  // here.
  FThread.Stop();
  while (TQVListRequest* request = ReadPointer<TQVListRequest>(FRequests)) delete request;
  while (TQVListElement* element = ReadPointer<TQVListElement>(FResults)) delete element;
}

int CQVListLoader::Queue(std::unique_ptr<TQVListRequest> request) {
  if (!FReady || !request) return 0;
  request->FGeneration = FStopGeneration.load();
  // Kept in a local because the worker may have taken and deleted the request as soon as the
  // pointer is in the ring.
  const bool folder = IsFolderRequest(request->FKind);
  // Counted before the worker can see it, so it never counts below zero.
  if (folder) FFolderRequests.fetch_add(1);
  if (!WritePointer(FRequests, request.get())) {
    if (folder) FFolderRequests.fetch_sub(1);
    return 0;
  }
  if (folder) FFolderQueuedSinceStop = 1;
  request.release();
  return 1;
}

void CQVListLoader::StopScans() {
  // Requests stamped with an earlier number are now stale: after a step from 3 to 4, those marked
  // 3 are taken from the ring and dropped.
  FStopGeneration.fetch_add(1);
  FFolderQueuedSinceStop = 0;
}

int CQVListLoader::IsScanning(int* files) const {
  if (files) *files = FFilesFound.load();
  // Requests dropped by a stop may still wait for the worker to take them.
  return FFolderQueuedSinceStop && FFolderRequests.load() > 0 ? 1 : 0;
}

bool CQVListLoader::Stopped(uint32_t generation) const {
  return FAbort.load() || generation != FStopGeneration.load();
}

void CQVListLoader::Start() {
  if (!FReady) return;
  if (!FStarted) {
    FStarted = FThread.Start(&CQVListLoader::ThreadBody, this, kIdlePriority, kListLoaderPeriodMs);
    if (!FStarted) return;
  }
  // An early run is allowed; it makes a short add show up at once.
  FThread.Wake();
}

TQVListElement* CQVListLoader::TakeResult() { return FReady ? ReadPointer<TQVListElement>(FResults) : nullptr; }

int CQVListLoader::ThreadBody(void* self) {
  static_cast<CQVListLoader*>(self)->RunRequests();
  return 0;
}

void CQVListLoader::RunRequests() {
  while (!FAbort.load()) {
    std::unique_ptr<TQVListRequest> request(ReadPointer<TQVListRequest>(FRequests));
    if (!request) break;
    const uint32_t generation = request->FGeneration;
    // A stale request skips the work but still reaches the count below, so FFolderRequests comes
    // down by what Queue added.
    if (!Stopped(generation)) {
      TQVScanVisit visit;
      switch (request->FKind) {
        case kListRequestFile: BuildIntoResults(request->FPath, request->FReadTags); break;
        case kListRequestFolder: ScanTree(request->FPath, 0, request->FReadTags, 0, generation, visit); break;
        case kListRequestFolderTree: ScanTree(request->FPath, 1, request->FReadTags, 0, generation, visit); break;
        default: break;
      }
    }
    // The count of files found starts again with the next busy spell.
    if (IsFolderRequest(request->FKind) && FFolderRequests.fetch_sub(1) == 1) FFilesFound.store(0);
  }
}

void CQVListLoader::ScanFolder(const wxString& path, int recursive, int readTags) {
  TQVScanVisit visit;
  ScanTree(path, recursive, readTags, 0, FStopGeneration.load(), visit);
}

void CQVListLoader::ScanTree(const wxString& path, int recursive, int readTags, int depth, uint32_t generation,
                             TQVScanVisit& visit) {
  if (Stopped(generation)) return;
  std::pair<uint64_t, uint64_t> id;
  if (FileIdentity(path, &id) && !visit.folders.insert(id).second) return;  // reached before by another name
  std::vector<wxString> files, subfolders, copies;
  // Without recursion no sub-folder list is asked for, so the walk ends with this folder's own
  // files.
  if (!ListFolderForScan(path, &files, recursive ? &subfolders : nullptr, &copies)) return;
  RemoveStaleTagEditCopies(copies);
  // The folder given has depth 0, so at depth 32 the files are still built and just the
  // sub-folders are left out.
  if (depth >= kScanDepthLimit && !subfolders.empty()) {
    DebugLog("warning: folder scan goes no deeper than %d levels: %s", kScanDepthLimit, path.utf8_str().data());
    subfolders.clear();
  }
  for (const wxString& subfolder : subfolders) {
    if (Stopped(generation)) return;
    ScanTree(subfolder, 1, readTags, depth + 1, generation, visit);
  }
  for (const wxString& file : files) {
    if (Stopped(generation)) return;
    // A CD track has no inode; a file reached through a second name is built once.
    if (!file.EndsWith("$") && FileIdentity(file, &id) && !visit.files.insert(id).second) continue;
    if (BuildIntoResults(file, readTags)) FFilesFound.fetch_add(1);
  }
}

int CQVListLoader::BuildIntoResults(const wxString& path, int readTags) {
  auto element = std::make_unique<TQVListElement>();
  int built;
  {
    // The reader is shared with the list; the lock covers the build alone and is released before
    // the row goes into the ring.
    const std::lock_guard<std::mutex> hold(FReaderLock);
    built = BuildListElement(path, element.get(), readTags, &FReader);
  }
  // A full result ring loses the row: the element is then still owned here and is deleted on
  // return.
  if (!built || !WritePointer(FResults, element.get())) return 0;
  element.release();
  return 1;
}
