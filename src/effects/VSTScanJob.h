#pragma once
// A scan of the plug-in folders on a worker thread: the GUI thread starts it,
// reads its progress, may cancel it, and takes the usable plug-ins once it
// is done. The worker never touches the registry; the GUI thread fills it
// from the result.
//
// Threads: the constructor, Start, Cancel, the getters, TakeFound and the
// destructor on the GUI thread; the scan itself on the worker. The counters
// and flags are atomics; the current path is behind a lock; the found list is
// the worker's until IsDone gives 1 and the GUI thread's afterwards.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/QVThread.h"
#include "effects/ExtEffects.h"

class CVSTScanJob {
 public:
  // Runs on the worker after each probe and once the job is done; it must
  // only post to the GUI thread.
  using Notify = std::function<void()>;
  // The folders are those of GetVSTScanFolders(folder), taken now.
  explicit CVSTScanJob(const std::string& folder, Notify notify = nullptr);
  // Cancels a scan still running and waits for the worker.
  ~CVSTScanJob();
  CVSTScanJob(const CVSTScanJob&) = delete;
  CVSTScanJob& operator=(const CVSTScanJob&) = delete;

  // Starts the worker; 0 when the system gives no thread (the job is then
  // done at once, cancelled).
  int Start();
  // Asks the worker to stop: a probe under way is ended at once and nothing
  // is probed after it.
  void Cancel();
  int IsDone() const { return FDone.load(std::memory_order_acquire); }
  int WasCancelled() const { return FCancel.load(); }
  // Candidates probed so far and their number (0 until the folders are
  // listed).
  int GetProbed() const { return FProbed.load(); }
  int GetTotal() const { return FTotal.load(); }
  // The path being probed, empty between probes.
  std::string GetCurrent() const;
  // The usable plug-ins in scan order (at most kMaxExtEffects), once done.
  std::vector<ExtEffectEntry> TakeFound();

 private:
  static int Run(void* self);
  void Scan();
  void SetCurrent(const std::string& path);

  const std::vector<std::string> FFolders;
  const Notify FNotify;
  std::atomic<int> FCancel{0};
  std::atomic<int> FDone{0};
  std::atomic<int> FProbed{0};
  std::atomic<int> FTotal{0};
  mutable std::mutex FCurrentLock;
  std::string FCurrent;
  std::vector<ExtEffectEntry> FFound;
  QVThread FThread;
};
