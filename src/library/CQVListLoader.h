#pragma once
// The background builder of one track list: a periodic worker (idle
// priority, 290 ms, woken early when work arrives) that takes add requests
// from a locked request ring, builds rows for the files they name and hands
// the rows back through a locked result ring. The list's GUI thread queues
// requests, takes results and may stop the folder scans; the worker touches
// nothing else of the list but its tag reader (under the reader's lock) and
// its abort flag.
//
// A folder tree is walked once: each folder (by device and inode) is entered
// once per request, however many links lead to it, each file is built once,
// and the walk goes no deeper than kScanDepthLimit levels. Shared members:
// FStopGeneration is written by the GUI thread only; FFolderRequests by the
// GUI thread (up) and the worker (down); FFilesFound by the worker only.
// FFolderQueuedSinceStop belongs to the GUI thread.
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
// Folder levels a tree scan enters below the folder it was given. Link loops
// end at the first folder met twice; this bound also ends them where a file
// system gives no lasting inode numbers.
constexpr int kScanDepthLimit = 32;

struct TQVListRequest {
  int32_t FKind = kListRequestFile;
  int32_t FReadTags = 1;
  wxString FPath;
  uint32_t FGeneration = 0;  // set by Queue: requests queued before a stop are dropped
};

struct TQVScanVisit;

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

  // GUI thread: ends the folder scan under way at its next file and drops
  // every folder and file request queued so far. Rows already built still
  // arrive.
  void StopScans();
  // GUI thread: 1 while a folder request queued since the last stop waits
  // or runs; files receives the rows the folder requests have built since
  // the loader last fell idle.
  int IsScanning(int* files) const;

  // The worker's run: carries out every queued request unless aborted.
  void RunRequests();
  // Builds the files of a folder (sub-folders first when recursive) into the
  // result ring; also removes the working copies a tag save left behind in
  // each folder it reads.
  void ScanFolder(const wxString& path, int recursive, int readTags);

 private:
  static int ThreadBody(void* self);
  bool Stopped(uint32_t generation) const;
  void ScanTree(const wxString& path, int recursive, int readTags, int depth, uint32_t generation,
                TQVScanVisit& visit);
  // 1 when a row was built and handed over.
  int BuildIntoResults(const wxString& path, int readTags);

  const std::atomic<int>& FAbort;
  SongTagInfo& FReader;
  std::mutex& FReaderLock;
  QVRingBuffer FRequests;
  QVRingBuffer FResults;
  int FReady = 0;
  int FStarted = 0;
  std::atomic<uint32_t> FStopGeneration{0};
  std::atomic<int> FFolderRequests{0};
  std::atomic<int> FFilesFound{0};
  int FFolderQueuedSinceStop = 0;
  QVPeriodicThread FThread;
};

// The files a folder scan visits in the folder at path (one trailing '/' or
// '\' ignored), in listing order, hidden entries left out: each file's full
// path, and into subfolders (when given) each sub-folder's path. On an
// audio-CD drive the files are the disc's tracks, named folder + "/" + disc
// id + "_" + track name + "$". 0 when the folder does not exist or cannot be
// read. Into tagEditCopies (when given) go the hidden working copies a tag
// save may have left there (by name only).
int ListFolderForScan(const wxString& path, std::vector<wxString>* files, std::vector<wxString>* subfolders,
                      std::vector<wxString>* tagEditCopies = nullptr);
// Removes each of the copies ListFolderForScan found that a save left
// behind (SongTagSaving decides by name, kind, owner and age).
void RemoveStaleTagEditCopies(const std::vector<wxString>& copies);
