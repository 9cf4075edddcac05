// The deck's song record, waveform file and analysis hand-off. The record
// and waveform file steps are placeholders for now: a song opens without a
// record or waveform file, nothing is written back at unload, and the
// analysis thread only marks the analysis finished.
#include <cmath>

#include "analysis/QVAudioDetection.h"
#include "audio/SoundSource.h"
#include "common/PathSeparator.h"
#include "common/WxText.h"
#include "effects/CpuFeatures.h"

namespace {
// Start and length fractions of the key-detection window by song length.
struct TAnalysisWindow {
  double FOverSeconds;
  double FStart;
  double FLength;
};
constexpr TAnalysisWindow kAnalysisWindows[] = {
    {900.0, 0.05, 0.15}, {600.0, 0.3, 0.3}, {360.0, 0.25, 0.45}, {240.0, 0.2, 0.6},
    {120.0, 0.1, 0.75},  {60.0, 0.0, 0.9},
};
}  // namespace

void CSoundSource::SetUpAnalysis() {
  const int length = FLength.load(std::memory_order_relaxed);
  const int count = FBlockCount.load(std::memory_order_relaxed);
  const double seconds = static_cast<double>(length) / kSourceRate;
  double s = 0.0, f = 1.0;
  for (const TAnalysisWindow& w : kAnalysisWindows)
    if (seconds > w.FOverSeconds) {
      s = w.FStart;
      f = w.FLength;
      break;
    }
  FAnalysisFirstBlock = static_cast<int>(std::floor(count * s));
  FAnalysisLastBlock = FAnalysisFirstBlock - 1 + static_cast<int>(std::lrint(count * f));
  FAnalyser->Start(length, static_cast<int>(std::lrint(length * f)));
}

int CSoundSource::LoadStripes(const wxString& path) {
  GetFullFileName(path, FFileName);
  FStripesPath = FUserFolder + "Stripes" + wxString(kPathSeparator) + FFileName + ".zs2";
  return 0;
}

int CSoundSource::SaveStripes() { return 0; }

int CSoundSource::AnalysisThreadProc(void* deck) {
  SetThreadDenormalMode();
  static_cast<CSoundSource*>(deck)->FinishAnalysis();
  return 0;
}

void CSoundSource::FinishAnalysis() {
  if (!FAnalyser) return;
  FLoadState.store(kDeckLoadAnalysing, std::memory_order_relaxed);
  FBlocksAnalysed.store(FBlockCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
  FAnalysisComplete.store(1, std::memory_order_relaxed);
  FLoadState.store(kDeckLoadAnalysed, std::memory_order_relaxed);
}

float CSoundSource::GetAnalysisProgress() {
  if (FAnalysisComplete.load(std::memory_order_relaxed)) return 101.0f;
  const int count = FBlockCount.load(std::memory_order_relaxed);
  if (count <= 0) return 0.0f;
  return FBlocksAnalysed.load(std::memory_order_relaxed) * 100.0f / count;
}
