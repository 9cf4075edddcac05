#pragma once
// The background builder of one track list: a periodic worker (idle
// priority, 290 ms, woken early when work arrives) that takes add requests
// from a locked request ring, builds rows for the files they name and hands
// the rows back through a locked result ring. The list's GUI thread queues
// requests and takes results; the worker touches nothing else of the list
// but its tag reader (under the reader's lock) and its abort flag.
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/QVRingBuffer.h"
#include "common/QVThread.h"

class SongTagInfo;
struct TQVListElement;

// Kinds of request.
constexpr int kListRequestFile = 0;
constexpr int kListRequestFolder = 1;
constexpr int kListRequestFolderTree = 2;

// Ring capacities, in entries (one pointer each).
constexpr int kListRequestRingEntries = 32768;
constexpr int kListResultRingEntries = 131072;
constexpr int kListLoaderPeriodMs = 290;

struct TQVListRequest {
  int32_t FKind = kListRequestFile;
  int32_t FReadTags = 1;
  wxString FPath;
};

class CQVListLoader {
 public:
  // abort, reader and readerLock belong to the list and outlive the loader.
  CQVListLoader(const std::atomic<int>& abort, SongTagInfo& reader, std::mutex& readerLock);
  // Stops the worker (it ends after the file it is building), then deletes
  // what is left in both rings.
  ~CQVListLoader();
  CQVListLoader(const CQVListLoader&) = delete;
  CQVListLoader& operator=(const CQVListLoader&) = delete;

  // 1 when the rings exist (made by the constructor).
  int IsReady() const { return FReady; }
  // Queues the request (1); a full ring drops it (0).
  int Queue(std::unique_ptr<TQVListRequest> request);
  // Starts the worker once; later calls wake it.
  void Start();
  // The next finished row, owned by the caller, or null when none is there.
  TQVListElement* TakeResult();

  // The worker's run: carries out every queued request unless aborted.
  void RunRequests();
  // Builds the files of a folder (sub-folders first when recursive) into the
  // result ring.
  void ScanFolder(const wxString& path, int recursive, int readTags);

 private:
  static int ThreadBody(void* self);
  void BuildIntoResults(const wxString& path, int readTags);

  const std::atomic<int>& FAbort;
  SongTagInfo& FReader;
  std::mutex& FReaderLock;
  QVRingBuffer FRequests;
  QVRingBuffer FResults;
  int FReady = 0;
  int FStarted = 0;
  QVPeriodicThread FThread;
};

// The files a folder scan visits in the folder at path (one trailing '/' or
// '\' ignored), in listing order, hidden entries left out: each file's full
// path, and into subfolders (when given) each sub-folder's path. On an
// audio-CD drive the files are the disc's tracks, named folder + "/" + disc
// id + "_" + track name + "$". 0 when the folder does not exist or cannot be
// read.
int ListFolderForScan(const wxString& path, std::vector<wxString>* files, std::vector<wxString>* subfolders);
