#pragma once
// The background analysis queue, its idle worker and the results it hands
// back to the GUI thread.
#include <atomic>

#include <wx/string.h>

// Set by the worker when results wait; the GUI tick clears it and calls
// ReleaseAnalysisResults.
extern std::atomic<int> g_analysisResultsPending;

// 1 when the file must be analysed.
int NeedsAnalysis(const wxString& path);
// GUI-tick step: hands waiting results to the lists; returns the count left.
int ReleaseAnalysisResults();
// GUI tick: true (and the text) when the status text changed since the last
// call.
bool TakeAnalysisStatusText(wxString* text);
// The analysis thread's periodic body (950 ms, idle priority).
int BackgroundAnalysisThreadProc(void* user);
