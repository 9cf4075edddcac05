#pragma once
// The background analysis queue, its idle worker and the results it hands
// back to the GUI thread.
#include <atomic>

#include <wx/string.h>

// Set by the worker when results wait; the GUI tick clears it and calls
// ReleaseAnalysisResults.
extern std::atomic<int> g_analysisResultsPending;

// Playlist context-menu commands: queue the selected rows (or the main
// cursor's row) / every row, after asking, of the `playlist` view's list.
void QueueSelectedForAnalysis(int value, int userData, int deck);
void QueueAllForAnalysis(int value, int userData, int deck);

// 1 when the file is there, or the path names an audio-CD track (ends in "$").
int TrackFileExists(const wxString& path);
// 1 when the file must be analysed.
int NeedsAnalysis(const wxString& path);
// A finished analysis for the lists (analysis thread): appended to
// g_analysisResultQueue, g_analysisResultsPending raised. loaded -1 leaves
// the rows' loaded flag as it is; key is cut to 7 characters.
void QueueAnalysisResultForLists(const wxString& name, const wxString& path, float bpm, int durationMs,
                                 int loaded, const char* key);
// GUI-tick step: hands waiting results to the lists; returns the count left.
int ReleaseAnalysisResults();
// GUI tick: true (and the text) when the status text changed since the last
// call.
bool TakeAnalysisStatusText(wxString* text);
// The analysis thread's periodic body (950 ms, idle priority).
int BackgroundAnalysisThreadProc(void* user);
// Frees the heap entries of both queues (the paths and the result records)
// and empties them; shutdown calls it once the worker has stopped.
void FreeAnalysisQueueEntries();

// What analyses one file: g_trackAnalyzer unless a test installs its own
// (null restores it). Runs on the analysis thread.
using AnalyzeFileFunction = void (*)(const wxString& path);
void SetAnalyzeFileFunction(AnalyzeFileFunction analyze);
