#include "app/BackgroundAnalysis.h"

#include "effects/CpuFeatures.h"

std::atomic<int> g_analysisResultsPending{0};

int NeedsAnalysis(const wxString&) { return 0; }
int ReleaseAnalysisResults() { return 0; }
bool TakeAnalysisStatusText(wxString*) { return false; }

int BackgroundAnalysisThreadProc(void*) {
  // The analyser runs signal processing: flush denormals on the first run.
  thread_local bool prepared = false;
  if (!prepared) {
    SetThreadDenormalMode();
    prepared = true;
  }
  return 0;
}
