/*
 * Walks the plug-in folders on a worker thread and probes each candidate in turn, collecting the
 * usable ones. Start launches Run, which enters Scan; Cancel raises a flag that Scan reads before
 * each probe and also hands to the probe itself. The found list changes hands through the done
 * flag, so it needs no lock.
 */
#include "effects/VSTScanJob.h"

#include <utility>

#include "common/DebugLog.h"
#include "effects/VSTEffect.h"

CVSTScanJob::CVSTScanJob(const std::string& folder, Notify notify)
    : FFolders(GetVSTScanFolders(folder)), FNotify(std::move(notify)) {}

CVSTScanJob::~CVSTScanJob() {
  Cancel();
  FThread.Join();
}

int CVSTScanJob::Start() {
  // Lowest priority: the scan waits on its probes, and the audio and the
  // GUI come first.
  if (FThread.Start(&CVSTScanJob::Run, this, 1)) return 1;
  DebugLog("error: VSTScan -- no thread for the scan");
  FCancel.store(1);
  FDone.store(1, std::memory_order_release);
  return 0;
}

void CVSTScanJob::Cancel() { FCancel.store(1); }

std::string CVSTScanJob::GetCurrent() const {
  std::lock_guard<std::mutex> lock(FCurrentLock);
  return FCurrent;
}

void CVSTScanJob::SetCurrent(const std::string& path) {
  std::lock_guard<std::mutex> lock(FCurrentLock);
  FCurrent = path;
}

std::vector<ExtEffectEntry> CVSTScanJob::TakeFound() {
  // The acquire load in IsDone pairs with the release store in Scan, so a 1 here means the whole
  // list is visible.
  if (!IsDone()) return {};
  return std::move(FFound);
}

int CVSTScanJob::Run(void* self) {
  static_cast<CVSTScanJob*>(self)->Scan();
  return 0;
}

void CVSTScanJob::Scan() {
  const std::vector<std::string> candidates = ListVSTFolders(FFolders);
  FTotal.store(static_cast<int>(candidates.size()));
  if (FNotify) FNotify();
  for (const std::string& path : candidates) {
    if (FCancel.load() || FFound.size() >= static_cast<size_t>(kMaxExtEffects)) break;
    SetCurrent(path);
    ExtEffectEntry entry;
    if (ProbeVSTEntry(path, entry, &FCancel)) FFound.push_back(entry);
    FProbed.fetch_add(1);
    if (FNotify) FNotify();
  }
  SetCurrent(std::string());
  if (FCancel.load()) DebugLog("VSTScan -- cancelled after %d of %d plug-in files", FProbed.load(), FTotal.load());
  // Stored after the last write to FFound and before the final notification, whose receiver then
  // finds the job done.
  FDone.store(1, std::memory_order_release);
  if (FNotify) FNotify();
}
