/*
 * Analyses tracks in the background and brings the results to the track lists. The playlist
 * commands put heap copies of paths into g_analysisQueue, and each run of
 * BackgroundAnalysisThreadProc drops finished entries and analyses at most one file. Results
 * travel through g_analysisResultQueue to ReleaseAnalysisResults on the GUI thread. Both queues
 * hold bare pointers, so whoever removes an entry must free it as the type that was put in. The
 * status text goes the other way round the queues, under its own lock.
 */
#include "app/handlers/BackgroundAnalysis.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "analysis/AnalysisResultQueue.h"
#include "analysis/TrackAnalyzer.h"
#include "app/core/AppGlobals.h"
#include "app/handlers/DeckTransportHandlers.h"
#include "app/core/SkinControlAccess.h"
#include "audio/codecs/StripesFolder.h"
#include "common/QVFileSystem.h"
#include "common/QVLockedList.h"
#include "common/SongDatabase.h"
#include "common/TimeUtils.h"
#include "common/WxText.h"
#include "effects/CpuFeatures.h"
#include "library/CQVAbstractList.h"
#include "library/CQVBrowser.h"
#include "library/CQVPlaylist.h"
#include "library/TQVListElement.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/windows/StandardDialogs.h"

std::atomic<int> g_analysisResultsPending{0};

namespace {

// One finished analysis on its way to the lists.
struct TQVAnalysisResult {
  // Plain std::wstring text gives the record its own copy, so no string data is shared between the
  // two threads.
  std::wstring FName;
  std::wstring FPath;
  float FBpm = 0.0f;
  int FDuration = 0;
  int FLoaded = -1;
  char FKey[8] = {};
};

// The status line: written by the worker, taken by the GUI tick.
std::mutex s_statusLock;
std::wstring s_statusText;
int s_statusChanged = 0;

// Atomic because the installing thread and the analysis thread both touch it.
std::atomic<AnalyzeFileFunction> s_analyze{nullptr};

void SetStatusText(const std::wstring& text) {
  std::lock_guard<std::mutex> hold(s_statusLock);
  s_statusText = text;
  s_statusChanged = 1;
}

void ClearStatusTextOnce() {
  std::lock_guard<std::mutex> hold(s_statusLock);
  // An already empty text does not raise the change flag, so idle runs cause no status updates.
  if (s_statusText.empty()) return;
  s_statusText.clear();
  s_statusChanged = 1;
}

// The worker owns what it takes; a deep copy keeps it free of the row's text.
void QueuePath(const wxString& path) {
  g_analysisQueue->InsertAfter(new wxString(path.ToStdWstring()), 0, 0, -1);
}

// The analyser's results carry the BPM as the bits of a float.
void AnalyserResultSink(const wxString& name, const wxString& path, int bpmBits, int durationMs, int loaded,
                        const char* key) {
  float bpm = 0.0f;
  // The bits are copied, not converted: the integer 0x42F00000 stands for 120.0, while a plain
  // cast would give 1123024896.
  std::memcpy(&bpm, &bpmBits, sizeof bpm);
  QueueAnalysisResultForLists(name, path, bpm, durationMs, loaded, key);
}

void AnalyzeWithTrackAnalyzer(const wxString& path) {
  if (g_trackAnalyzer) g_trackAnalyzer->AnalyzeFile(path);
}

// Takes queue entries from the front until one needs analysis; the others
// are dropped. Empty when none did (or a stop was asked for).
wxString TakeNextPathToAnalyse() {
  while (g_analysisQueue->GetCount() > 0 && !g_analysisStop.load()) {
    void* item = nullptr;
    // Reading and removing are two calls, so entry 0 must be the same in both: only one thread may
    // take from the front while others append.
    if (!g_analysisQueue->GetAt(0, &item, nullptr, nullptr)) break;
    g_analysisQueue->RemoveAt(0);
    // From here the entry belongs to this function and is freed on each path, also when it is
    // skipped.
    const std::unique_ptr<wxString> entry(static_cast<wxString*>(item));
    if (!entry || entry->empty()) continue;
    const int needed = NeedsAnalysis(*entry);
    // Long queues of analysed files cost little processor time this way.
    SleepMs(10);
    if (needed) return *entry;
  }
  return wxString();
}

CQVPlaylist* AnalysisPlaylist() {
  if (!g_mainWindow || !g_analysisQueue) return nullptr;
  CQVPlaylist* view = FindSkinControlAs<CQVPlaylist>("playlist", -1);
  // Callers may use the view's list without a null test.
  return view && view->GetList() ? view : nullptr;
}

}  // namespace

void QueueSelectedForAnalysis(int, int, int) {
  CQVPlaylist* view = AnalysisPlaylist();
  if (!view) return;
  CQVAbstractList* list = view->GetList();
  // With no selection the cursor row is taken instead; a cursor outside the list queues nothing.
  if (list->GetSelectedCount() == 0) {
    const int cursor = list->GetMainCursor();
    if (cursor < 0 || cursor >= list->GetCount()) return;
    wxString path;
    list->GetElementText(cursor, kColumnFileName, path);
    QueuePath(path);
    return;
  }
  for (int i = 0; i < list->GetCount(); ++i) {
    const TQVListElement* row = list->GetElement(i);
    if (row && row->FSelected) QueuePath(row->GetPath());
  }
}

void QueueAllForAnalysis(int, int, int) {
  CQVPlaylist* view = AnalysisPlaylist();
  if (!view) return;
  if (!ShowConfirmDialog(GetLanguageTextByName("txt_confirm_analyze_all"), wxString())) return;
  CQVAbstractList* list = view->GetList();
  for (int i = 0; i < list->GetCount(); ++i)
    if (const TQVListElement* row = list->GetElement(i)) QueuePath(row->GetPath());
}

int TrackFileExists(const wxString& path) {
  // The conditional applies to the whole "or" expression, so either test alone gives 1. The "$"
  // test comes first and spares CD tracks the file lookup.
  return path.EndsWith("$") || QVFileSystem::FileExists(path.utf8_str()) ? 1 : 0;
}

// A file that is gone answers 0 so that the worker drops it. Otherwise work is spared only when
// the song record has a BPM above 10 and the waveform file exists; one without the other means a
// new analysis.
int NeedsAnalysis(const wxString& path) {
  if (!TrackFileExists(path)) return 0;
  wxString name;
  // Record and waveform are both looked up by this name, not by the path, so paths that yield the
  // same name share one result.
  GetFullFileName(path, name);
  const wxString waveform = GetStripesFolder() + name + ".zs2";
  TQVSongRecord record;
  if (GetSongRecord(name, record) && record.FBpm > 10.0f && QVFileSystem::FileExists(waveform.utf8_str())) return 0;
  return 1;
}

void QueueAnalysisResultForLists(const wxString& name, const wxString& path, float bpm, int durationMs,
                                 int loaded, const char* key) {
  if (!g_mainWindow || !g_analysisResultQueue) return;
  auto* result = new TQVAnalysisResult;
  result->FName = name.ToStdWstring();
  result->FPath = path.ToStdWstring();
  result->FBpm = bpm;
  result->FDuration = durationMs;
  result->FLoaded = loaded;
  // strncpy copies at most 7 of the 8 bytes and may add no terminator; the zeroed buffer supplies
  // it.
  if (key) std::strncpy(result->FKey, key, sizeof result->FKey - 1);
  g_analysisResultQueue->InsertAfter(result, 0, 0, -1);
  // Raised after the insert: the other way round, the GUI tick could clear the flag, find an empty
  // queue and leave the record waiting.
  g_analysisResultsPending.store(1);
}

int ReleaseAnalysisResults() {
  if (!g_mainWindow || !g_analysisResultQueue) return 0;
  void* item = nullptr;
  if (g_analysisResultQueue->GetCount() == 0 || !g_analysisResultQueue->GetAt(0, &item, nullptr, nullptr))
    return 0;
  g_analysisResultQueue->RemoveAt(0);
  const std::unique_ptr<TQVAnalysisResult> result(static_cast<TQVAnalysisResult*>(item));
  // The record is already off the queue, so without a browser it is freed and its result is
  // dropped.
  if (result) {
    if (CQVBrowser* browser = GetBrowser())
      browser->UpdateSongInLists(result->FName, result->FPath, result->FBpm, result->FDuration, result->FLoaded,
                                 result->FKey);
  }
  const int left = g_analysisResultQueue->GetCount();
  // One record per tick: the rest waits for the next ones.
  if (left > 0) g_analysisResultsPending.store(1);
  return left;
}

bool TakeAnalysisStatusText(wxString* text) {
  std::lock_guard<std::mutex> hold(s_statusLock);
  if (!s_statusChanged) return false;
  // Reading the text uses up the change, even when the caller passes null.
  s_statusChanged = 0;
  if (text) *text = wxString(s_statusText);
  return true;
}

int BackgroundAnalysisThreadProc(void*) {
  // The analyser runs signal processing: flush denormals on the first run.
  thread_local bool prepared = false;
  if (!prepared) {
    SetThreadDenormalMode();
    prepared = true;
  }
  if (!g_mainWindow || !g_analysisQueue) return 0;
  // Counted before entries are taken, so the number shown includes the file being analysed and the
  // ones dropped on the way: 5 queued with 2 skipped still shows 5.
  const int queued = g_analysisQueue->GetCount();
  if (queued == 0) {
    ClearStatusTextOnce();
    return 0;
  }
  const wxString path = TakeNextPathToAnalyse();
  // The status text stays as it is here; the next run that finds the queue empty clears it.
  if (path.empty()) return 0;
  wxString name;
  GetFullFileName(path, name);
  SetStatusText((GetLanguageTextByName("txt_analyzing") + " " + name + wxString::Format(" [ %d ]", queued)).ToStdWstring());
  SetAnalysisResultSink(&AnalyserResultSink);
  // Loaded once, so the test and the call below see the same pointer even if it is changed in
  // between.
  const AnalyzeFileFunction analyze = s_analyze.load();
  (analyze ? analyze : &AnalyzeWithTrackAnalyzer)(path);
  return 0;
}

void FreeAnalysisQueueEntries() {
  void* item = nullptr;
  if (g_analysisQueue) {
    // GetAt failing on an empty queue ends the loop. The pointer is fetched before the removal,
    // which would otherwise lose it.
    while (g_analysisQueue->GetAt(0, &item, nullptr, nullptr)) {
      delete static_cast<wxString*>(item);
      g_analysisQueue->RemoveAt(0);
    }
  }
  if (g_analysisResultQueue) {
    while (g_analysisResultQueue->GetAt(0, &item, nullptr, nullptr)) {
      delete static_cast<TQVAnalysisResult*>(item);
      g_analysisResultQueue->RemoveAt(0);
    }
  }
}

void SetAnalyzeFileFunction(AnalyzeFileFunction analyze) { s_analyze.store(analyze); }
