/*
 * Passes each analysis result straight to one replaceable callback, on the calling thread; nothing
 * is stored.
 */
#include "analysis/AnalysisResultQueue.h"

#include <atomic>

namespace {
std::atomic<AnalysisResultSink> s_sink{nullptr};
}  // namespace

void SetAnalysisResultSink(AnalysisResultSink sink) { s_sink.store(sink); }

void QueueAnalysisResult(const wxString& name, const wxString& path, int a, int b, int c,
                         const char* text) {
  // Loading once keeps a concurrent removal from nulling the pointer between test and call.
  if (const AnalysisResultSink sink = s_sink.load()) sink(name, path, a, b, c, text);
}
