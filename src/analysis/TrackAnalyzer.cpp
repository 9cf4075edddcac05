#include "analysis/TrackAnalyzer.h"

#include <wx/string.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/AnalysisResultQueue.h"
#include "analysis/QVAudioDetectionPexla.h"
#include "audio/codecs/CodecChain.h"
#include "analysis/KeyIndex.h"
#include "audio/codecs/StripesFolder.h"
#include "common/DebugLog.h"
#include "common/QVAtomicFile.h"
#include "common/QVFileSystem.h"
#include "common/SongDatabase.h"
#include "common/WxText.h"
#include "effects/CpuFeatures.h"
#include "effects/ReplayGainAnalyzer.h"

namespace {

constexpr int kChannels = 2;
constexpr int kValuesPerBlock = kDetectionMaxBlock / kDetectionFramesPerValue;  // 441
constexpr int kKeyTextSize = 128;

// 44,100 Hz stereo 32-bit float; Open fills in the length.
TQVAudioFormat RequestedFormat() { return TQVAudioFormat{kDetectionRate, kChannels, 32, 32, 0, 0}; }

int RoundFloat(float x) { return static_cast<int>(std::rint(x)); }

}  // namespace

TKeyWindow KeyWindowForDuration(float seconds) {
  // Longer tracks listen to a shorter stretch, past the intro.
  struct TRow {
    float FAbove;
    TKeyWindow FWindow;
  };
  static constexpr TRow kRows[] = {{60.0f, {0.0f, 0.9f}},   {120.0f, {0.1f, 0.75f}},
                                   {240.0f, {0.2f, 0.6f}},  {360.0f, {0.25f, 0.45f}},
                                   {600.0f, {0.3f, 0.3f}},  {900.0f, {0.05f, 0.15f}}};
  TKeyWindow window{0.0f, 1.0f};
  for (const TRow& row : kRows)
    if (seconds > row.FAbove) window = row.FWindow;
  return window;
}

CTrackAnalyzer::CTrackAnalyzer() : CTrackAnalyzer(std::make_unique<QVAudioDetectionPexla>()) {}

CTrackAnalyzer::CTrackAnalyzer(std::unique_ptr<QVAudioDetection> engine)
    : FFormat(RequestedFormat()),
      FCodecChain(std::make_unique<CQVCodecChain>(kCodecOwnerAnalyzer)),
      FEngine(std::move(engine)) {
  if (FEngine) FEngine->SetBeatOffsets(55.0f, 65.0f);
}

CTrackAnalyzer::~CTrackAnalyzer() { Release(); }

void CTrackAnalyzer::Release() {
  FEngine.reset();
  FCodecChain.reset();
}

void CTrackAnalyzer::AnalyzeFile(const wxString& path) {
  if (!FEngine || !FCodecChain) return;
  // The loudness filters decay into denormal numbers in quiet passages.
  SetThreadDenormalMode();

  FFormat = RequestedFormat();
  if (!FCodecChain->Open(path, &FFormat, 0, 2 * kDetectionMaxBlock)) return;
  const int total = FFormat.LengthFramesAsInt();
  const int seconds = total / kDetectionRate;
  if (total <= 0 || seconds > kAnalyzerMaxSeconds) {
    FCodecChain->Close();
    return;
  }
  const int blocks = seconds + (total % kDetectionRate > 0 ? 1 : 0);
  const int count = blocks * kValuesPerBlock;

  std::vector<int16_t> block(static_cast<std::size_t>(kDetectionMaxBlock) * kChannels);
  std::vector<float> waveform(static_cast<std::size_t>(count) + 1, 0.0f);

  const TKeyWindow window = KeyWindowForDuration(static_cast<float>(total) / kDetectionRate);
  const int first = static_cast<int>(std::floor(static_cast<float>(blocks) * window.FStart));
  const int last = first + RoundFloat(static_cast<float>(blocks) * window.FLength) - 1;
  const int keyFrames = RoundFloat(static_cast<float>(total) * window.FLength);

  FEngine->Start(total, keyFrames);
  for (int i = 0; i < blocks; ++i) {
    if (FStop && FStop->load()) {
      FCodecChain->Close();
      return;
    }
    const int position = kDetectionRate * i;
    const int frames =
        std::max(0, FCodecChain->ReadBlock(block.data(), std::min(kDetectionRate, total - position), position));
    FEngine->FeedInt16(block.data(), frames, kChannels, waveform.data() + kValuesPerBlock * i,
                       i >= first && i <= last ? 1 : 0);
  }
  FCodecChain->Close();

  if (!FEngine->detectAudioFeatures(waveform.data(), count, 0)) return;
  // A stop raised while the features were detected still stores nothing.
  if (FStop && FStop->load()) return;
  const float bpm = FEngine->GetBPM();
  char key[kKeyTextSize] = "";
  FEngine->GetKey(key);
  const float gain = FEngine->GetGain();
  const float peak = FEngine->GetPeak();

  wxString name;
  GetFullFileName(path, name);
  const int durationMs = static_cast<int>(std::rint(total / 44.1));
  int bpmBits;
  std::memcpy(&bpmBits, &bpm, sizeof bpmBits);
  QueueAnalysisResult(name, path, bpmBits, durationMs, -1, key);

  // Without a Stripes folder the name alone would land in the working folder.
  const wxString folder = GetStripesFolder();
  const wxString stripe = folder + name + ".zs2";
  // A folder in the waveform file's place goes aside, or no save could ever
  // replace it.
  const wxScopedCharBuffer stripePath = stripe.utf8_str();
  if (!folder.empty() && QVFileSystem::FileExists(stripePath.data()) && !QVFileSystem::IsRegularFile(stripePath.data()))
    QVFileSystem::SetAsideBadFile(stripePath.data());
  if (folder.empty() ||
      !WriteFileAtomically(stripe.utf8_str(), waveform.data(), static_cast<std::size_t>(count) * sizeof(float)))
    DebugLog("can not write stripe");

  // Field by field, so the cues and loops a deck stored stay as they are.
  const int keyIndex = KeyIndexFromName(key);
  // No full loudness window means no gain, not a gain of -24,601 dB.
  const int gainSet = gain != kReplayGainNotEnoughSamples ? 1 : 0;
  UpdateSongRecord(name, [&](TQVSongRecord& record) {
    record.FBpm = bpm;
    record.FPGain = gainSet ? gain : 0.0f;
    record.FPGainSet = gainSet;
    record.FPeak = gainSet ? peak : 0.0f;
    record.FDurationMs = durationMs;
    record.FPitchKey = keyIndex;
  });
}
