#pragma once
// The hand-over of a finished file analysis to the user interface. The queue
// itself belongs to the application core, which sits above the engine: it
// installs its sink here at start-up; until then results are dropped.
class wxString;

// For a file analysis: a holds the BPM as the bits of a 32-bit float, b the
// duration in milliseconds, c is -1 and text the key's display name (may be
// empty). The sink copies what it keeps; it is called on the analysis thread.
using AnalysisResultSink = void (*)(const wxString& name, const wxString& path, int a, int b, int c,
                                    const char* text);

// Null removes the sink. Any thread.
void SetAnalysisResultSink(AnalysisResultSink sink);
// Passes the result to the installed sink; does nothing without one.
void QueueAnalysisResult(const wxString& name, const wxString& path, int a, int b, int c,
                         const char* text);
