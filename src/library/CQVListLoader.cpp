#include "library/CQVListLoader.h"

#include <string>
#include <utility>

#include "common/DriveTable.h"
#include "common/QVFileSystem.h"
#include "common/QVString.h"
#include "library/BuildListElement.h"
#include "library/TQVListElement.h"

namespace {

constexpr int kIdlePriority = 0;

template <class T>
int WritePointer(QVRingBuffer& ring, T* pointer) {
  return ring.Write(&pointer, static_cast<int>(sizeof pointer)) ? 1 : 0;
}

template <class T>
T* ReadPointer(QVRingBuffer& ring) {
  T* pointer = nullptr;
  return ring.Read(&pointer, static_cast<int>(sizeof pointer)) ? pointer : nullptr;
}

}  // namespace

int ListFolderForScan(const wxString& path, std::vector<wxString>* files, std::vector<wxString>* subfolders) {
  wxString folder = path;
  if (folder.length() > 1 && (folder.EndsWith("/") || folder.EndsWith("\\"))) folder.RemoveLast();
  const std::string utf8(folder.utf8_str());

  std::string discId;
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
    if (entry.StartsWith(".")) continue;  // hidden
    std::vector<wxString>* into = isFolder ? subfolders : files;
    if (into) into->push_back(prefix + "/" + entry);
  }
  QVFileSystem::FindClose(handle);
  return 1;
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
  FThread.Stop();
  while (TQVListRequest* request = ReadPointer<TQVListRequest>(FRequests)) delete request;
  while (TQVListElement* element = ReadPointer<TQVListElement>(FResults)) delete element;
}

int CQVListLoader::Queue(std::unique_ptr<TQVListRequest> request) {
  if (!FReady || !request) return 0;
  if (!WritePointer(FRequests, request.get())) return 0;
  request.release();
  return 1;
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
    switch (request->FKind) {
      case kListRequestFile: BuildIntoResults(request->FPath, request->FReadTags); break;
      case kListRequestFolder: ScanFolder(request->FPath, 0, request->FReadTags); break;
      case kListRequestFolderTree: ScanFolder(request->FPath, 1, request->FReadTags); break;
      default: break;
    }
  }
}

void CQVListLoader::ScanFolder(const wxString& path, int recursive, int readTags) {
  if (FAbort.load()) return;
  std::vector<wxString> files, subfolders;
  if (!ListFolderForScan(path, &files, recursive ? &subfolders : nullptr)) return;
  for (const wxString& subfolder : subfolders) {
    if (FAbort.load()) return;
    ScanFolder(subfolder, 1, readTags);
  }
  for (const wxString& file : files) {
    if (FAbort.load()) return;
    BuildIntoResults(file, readTags);
  }
}

void CQVListLoader::BuildIntoResults(const wxString& path, int readTags) {
  auto element = std::make_unique<TQVListElement>();
  int built;
  {
    const std::lock_guard<std::mutex> hold(FReaderLock);
    built = BuildListElement(path, element.get(), readTags, &FReader);
  }
  if (built && WritePointer(FResults, element.get())) element.release();
}
