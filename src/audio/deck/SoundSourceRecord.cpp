// The deck's song record, waveform file and analysis hand-off.
//
// The deck works on its own copy of the song's record (guarded by FLock) and
// remembers the record as it was read. At unload it writes back, field by
// field under the database lock, only what it owns and changed, so it never
// undoes what the background analysis or another deck on the same song
// stored meanwhile.
#include <wx/string.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/BeatMark.h"
#include "analysis/QVAudioDetection.h"
#include "analysis/KeyIndex.h"
#include "audio/deck/SoundSource.h"
#include "common/DebugLog.h"
#include "common/PathSeparator.h"
#include "common/QVAtomicFile.h"
#include "common/QVFileSystem.h"
#include "common/QVThread.h"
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
constexpr int kStripesPerBlock = 441;
// A record describes the opened file only when their durations agree this
// closely (files of one name in different folders share a record).
constexpr int kDurationToleranceMs = 1000;
constexpr float kNoEqValue = -100.0f;
constexpr int kMaxKeyIndex = 24;

int DurationMs(int frames) { return static_cast<int>(std::lrint(frames / 44.1)); }

template <class T>
void TakeChanged(T& stored, const T& mine, const T& base) {
  if (mine != base) stored = mine;
}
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
  // A folder in the waveform file's place would fail every save of the
  // waveform this deck makes: it goes aside like a damaged file.
  const wxScopedCharBuffer stripesPath = FStripesPath.utf8_str();
  if (QVFileSystem::FileExists(stripesPath.data()) && !QVFileSystem::IsRegularFile(stripesPath.data()))
    QVFileSystem::SetAsideBadFile(stripesPath.data());

  TQVSongRecord stored;
  InitSongRecord(stored);
  stored.FName = FFileName;
  const int found = GetSongRecord(FFileName, stored);
  const int length = FLength.load(std::memory_order_relaxed);
  // An older record without a duration (0 or -1) is this file's: trusted,
  // and the duration is stored with it when the deck writes it back.
  const int matches = found && (stored.FDurationMs <= 0 ||
                                std::abs(stored.FDurationMs - DurationMs(length)) <= kDurationToleranceMs);
  TQVSongRecord mine = stored;
  if (!matches) {
    InitSongRecord(mine);
    mine.FName = FFileName;
  }
  FRecordForeign.store(found && !matches ? 1 : 0, std::memory_order_relaxed);
  FLock.Lock();
  FSongRecord = mine;
  FSongRecordBase = stored;
  FLock.Unlock();

  if (!found) {
    char local[4096];
    WxToLocal(path, local, sizeof local);
    DebugLog("QVSC LoadStripes fname=%s -- NOT found in database", local);
    return 0;
  }
  if (!matches) {
    DebugLog("QVSC LoadStripes -- record of another file of that name (%d ms, this one %d ms), ignored",
             stored.FDurationMs, DurationMs(length));
    return 0;
  }

  for (int k = 0; k < kDeckSavedLoops; ++k) {
    FSavedLoops[k][0].store(mine.FLoopIn[k], std::memory_order_relaxed);
    FSavedLoops[k][1].store(mine.FLoopOut[k], std::memory_order_relaxed);
  }
  for (int k = 0; k < kSongCueCount; ++k) FCuePoints[k].store(mine.FCues[k], std::memory_order_relaxed);
  if (mine.FCueIn > 0) FCuePoints[10].store(mine.FCueIn, std::memory_order_relaxed);
  if (mine.FCueOut > 0) FCuePoints[11].store(mine.FCueOut, std::memory_order_relaxed);
  FCueSlot.store(mine.FCurrentCue >= 0 && mine.FCurrentCue < 10 ? mine.FCurrentCue : 0,
                 std::memory_order_relaxed);

  if (!mine.FPGainSet) {
    DebugLog("QVSC LoadStripes -- song GAIN not analyzed");
    return 0;
  }
  if (mine.FBpm < 1.0f) {
    DebugLog("QVSC LoadStripes -- song BPM not analyzed");
    return 0;
  }
  if (!QVFileSystem::FileExists(FStripesPath.utf8_str())) {
    DebugLog("QVSC LoadStripes -- stripe file not found");
    return 0;
  }
  FILE* file = QVFileSystem::OpenFile(FStripesPath, "rb");
  if (!file) {
    DebugLog("QVSC LoadStripes -- stripe file error on opening");
    return 0;
  }
  const int count = FStripeCount.load(std::memory_order_relaxed);
  std::vector<float> values(static_cast<std::size_t>(count));
  const std::size_t got = std::fread(values.data(), sizeof(float), values.size(), file);
  std::fclose(file);
  if (got < values.size()) {
    DebugLog("QVSC LoadStripes -- stripe file error on reading");
    return 0;
  }
  // A damaged file may hold NaN, which no clamp catches further on: it reads
  // as silence (infinities and huge values are clamped where drawn).
  for (float& value : values)
    if (std::isnan(value)) value = 0.0f;
  FLock.Lock();
  if (float* stripes = FStripes.load(std::memory_order_relaxed))
    for (int k = 0; k < count; ++k) StoreWaveValue(stripes, k, values[k]);
  FLock.Unlock();
  WaveformChanged();

  FSongBPM.store(mine.FBpm, std::memory_order_relaxed);
  const int blocks = std::min(FBlockCount.load(std::memory_order_relaxed), kDeckMaxBlocks);
  for (int i = 0; i < blocks; ++i)
    if (FCache.Block(i)) FCache.SetTempo(i, 1, mine.FBpm);
  FBlocksAnalysed.store(FBlockCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
  FAnalysisComplete.store(1, std::memory_order_relaxed);
  return 1;
}

int CSoundSource::SaveStripes() {
  const int slot = std::clamp(FCueSlot.load(std::memory_order_relaxed), 0, kDeckCueSlots - 1);
  FCuePoints[slot].store(FCue.load(std::memory_order_relaxed), std::memory_order_relaxed);

  TQVSongRecord mine, base;
  std::vector<float> values;
  FLock.LockShared();
  mine = FSongRecord;
  base = FSongRecordBase;
  if (FStripesComputed.load(std::memory_order_relaxed))
    if (const float* stripes = FStripes.load(std::memory_order_relaxed)) {
      values.resize(static_cast<std::size_t>(FStripeCount.load(std::memory_order_relaxed)));
      for (std::size_t k = 0; k < values.size(); ++k) values[k] = LoadWaveValue(stripes, static_cast<int>(k));
    }
  FLock.UnlockShared();
  if (!values.empty())
    WriteFileAtomically(FStripesPath.utf8_str(), values.data(), sizeof(float) * values.size());

  mine.FDurationMs = DurationMs(FLength.load(std::memory_order_relaxed));
  mine.FBpm = FSongBPM.load(std::memory_order_relaxed);
  for (int k = 0; k < kSongCueCount; ++k) mine.FCues[k] = FCuePoints[k].load(std::memory_order_relaxed);
  mine.FCueIn = FCuePoints[10].load(std::memory_order_relaxed);
  mine.FCueOut = FCuePoints[11].load(std::memory_order_relaxed);
  mine.FCurrentCue = slot < 10 ? slot : 0;
  for (int k = 0; k < kDeckSavedLoops; ++k) {
    mine.FLoopIn[k] = FSavedLoops[k][0].load(std::memory_order_relaxed);
    mine.FLoopOut[k] = FSavedLoops[k][1].load(std::memory_order_relaxed);
  }
  if (mine.FPitchKey < 0 || mine.FPitchKey > kMaxKeyIndex) mine.FPitchKey = 0;

  // A record of another file becomes this file's: its tempo, key and gain
  // must not outlive it under this file's duration.
  const int foreign = FRecordForeign.load(std::memory_order_relaxed);
  const int tempo = foreign || (FAnalysedHere.load(std::memory_order_relaxed) &&
                                (FStripesLoaded.load(std::memory_order_relaxed) ||
                                 FStripesComputed.load(std::memory_order_relaxed)));
  const int keyGain = foreign || FKeyGainTaken.load(std::memory_order_relaxed);
  return UpdateSongRecord(FFileName, [&](TQVSongRecord& r) {
    r.FDurationMs = mine.FDurationMs;
    if (tempo) r.FBpm = mine.FBpm;
    if (keyGain) r.FPitchKey = mine.FPitchKey;
    if (keyGain || mine.FPGain != base.FPGain || mine.FPGainSet != base.FPGainSet) {
      r.FPGain = mine.FPGain;
      r.FPGainSet = mine.FPGainSet;
    }
    if (keyGain) r.FPeak = mine.FPeak;
    TakeChanged(r.FEqLow, mine.FEqLow, base.FEqLow);
    TakeChanged(r.FEqMid, mine.FEqMid, base.FEqMid);
    TakeChanged(r.FEqHigh, mine.FEqHigh, base.FEqHigh);
    TakeChanged(r.FCurrentCue, mine.FCurrentCue, base.FCurrentCue);
    for (int k = 0; k < kSongCueCount; ++k) TakeChanged(r.FCues[k], mine.FCues[k], base.FCues[k]);
    TakeChanged(r.FCueIn, mine.FCueIn, base.FCueIn);
    TakeChanged(r.FCueOut, mine.FCueOut, base.FCueOut);
    for (int k = 0; k < kSongLoopCount; ++k)
      if (mine.FLoopIn[k] != base.FLoopIn[k] || mine.FLoopOut[k] != base.FLoopOut[k]) {
        r.FLoopIn[k] = mine.FLoopIn[k];
        r.FLoopOut[k] = mine.FLoopOut[k];
      }
  });
}

int CSoundSource::AnalysisThreadProc(void* deck) {
  SetThreadDenormalMode();
  static_cast<CSoundSource*>(deck)->FinishAnalysis();
  return 0;
}

void CSoundSource::JoinAnalysisLocked() {
  if (FAnalysisThread) FAnalysisThread->Join();
  FAnalysisThread.reset();
}

void CSoundSource::FinishAnalysis() {
  if (!FAnalyser) return;
  PostLoadState(kDeckLoadAnalysing);
  // Nothing frees or edits the stripes while this thread runs: unload and a
  // forced tempo join it first.
  float* stripes = FStripes.load(std::memory_order_acquire);
  const int count = FStripeCount.load(std::memory_order_relaxed);
  const int hint = static_cast<int>(std::lrint(FForcedBPM.load(std::memory_order_relaxed)));
  const int ok = stripes ? FAnalyser->detectAudioFeatures(stripes, count, hint) : 0;
  // The engine marked the beats in place while it ran.
  WaveformChanged();

  float bpm = 0.0f;
  FLock.Lock();
  if (ok) {
    bpm = FAnalyser->GetBPM();
    // Key and gain come from the song's one feed; an analysis run again for a
    // forced tempo keeps them.
    if (FAnalyser->WasFed() && !FKeyGainTaken.load(std::memory_order_relaxed)) {
      char key[kDetectionKeyTextSize] = {};
      FAnalyser->GetKey(key);
      FSongRecord.FPitchKey = KeyIndexFromName(key);
      FSongRecord.FPGain = FAnalyser->GetGain();
      FSongRecord.FPGainSet = 1;
      FSongRecord.FPeak = FAnalyser->GetPeak();
      FKeyGainTaken.store(1, std::memory_order_relaxed);
    }
  } else {
    DebugLog("error: detectAudioFeatures failed");
    FSongRecord.FPGain = 0.0f;
    FSongRecord.FPGainSet = 0;
    FSongRecord.FPeak = 0.0f;
    FSongRecord.FPitchKey = 0;
    FKeyGainTaken.store(1, std::memory_order_relaxed);
  }
  FLock.Unlock();

  FForcedBPM.store(0.0f, std::memory_order_relaxed);
  if (bpm < 0.0f) bpm = 0.0f;
  FSongBPM.store(bpm, std::memory_order_relaxed);
  FAnalysedHere.store(1, std::memory_order_relaxed);
  const int blocks = std::min(FBlockCount.load(std::memory_order_relaxed), kDeckMaxBlocks);
  for (int i = 0; i < blocks; ++i)
    if (FCache.Block(i)) FCache.SetTempo(i, 1, ok ? FAnalyser->GetBPMAt(i * kDeckBlockFrames) : 0.0f);
  FStripesComputed.store(1, std::memory_order_relaxed);
  ComputeAutoCues();
  FBlocksAnalysed.store(FBlockCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
  // Releases the stripes to the audio thread's repair of missing marks.
  FAnalysisComplete.store(1, std::memory_order_release);
  PostLoadState(kDeckLoadAnalysed);
}

float CSoundSource::GetAnalysisProgress() {
  if (FAnalysisComplete.load(std::memory_order_relaxed)) return 101.0f;
  const int count = FBlockCount.load(std::memory_order_relaxed);
  if (count <= 0) return 0.0f;
  return FBlocksAnalysed.load(std::memory_order_relaxed) * 100.0f / count;
}

void CSoundSource::SetForceLockBPM(float bpm) {
  DebugLog("CSoundSource::SetForceLockBPM -- value=%f", bpm);
  // The loader starts analyses under this lock; holding it, no analysis runs
  // once the last one is joined.
  const std::lock_guard<std::mutex> hold(FAnalysisThreadLock);
  JoinAnalysisLocked();
  FForcedBPM.store(bpm, std::memory_order_relaxed);
  FLock.Lock();
  if (float* stripes = FStripes.load(std::memory_order_relaxed)) {
    const int count = FStripeCount.load(std::memory_order_relaxed);
    for (int k = 0; k < count; ++k) StoreWaveValue(stripes, k, UnmarkBeat(LoadWaveValue(stripes, k)));
  }
  FLock.Unlock();
  WaveformChanged();
  FSongBPM.store(0.0f, std::memory_order_relaxed);
  const int blocks = std::min(FBlockCount.load(std::memory_order_relaxed), kDeckMaxBlocks);
  for (int i = 0; i < blocks; ++i)
    if (FCache.Block(i)) FCache.SetTempo(i, 0, 0.0f);
  FAnalyser->TempoChanged();
  FAnalysisStarted.store(0, std::memory_order_relaxed);
  FStripesLoaded.store(0, std::memory_order_relaxed);
  FStripesComputed.store(0, std::memory_order_relaxed);
  if (FLoaderThread) FLoaderThread->Wake();
}

void CSoundSource::GetSongEQ(float* low, float* mid, float* high, float* gain) {
  *low = *mid = *high = *gain = 0.0f;
  if (!FLoaded.load(std::memory_order_acquire)) return;
  FLock.LockShared();
  *low = FSongRecord.FEqLow;
  *mid = FSongRecord.FEqMid;
  *high = FSongRecord.FEqHigh;
  *gain = FSongRecord.FPGainSet ? FSongRecord.FPGain : 0.0f;
  FLock.UnlockShared();
}

void CSoundSource::StoreSongEQ(float low, float mid, float high, float gain) {
  if (!FLoaded.load(std::memory_order_acquire) || !FSongReady.load(std::memory_order_acquire)) return;
  FLock.Lock();
  if (low > kNoEqValue) FSongRecord.FEqLow = low;
  if (mid > kNoEqValue) FSongRecord.FEqMid = mid;
  if (high > kNoEqValue) FSongRecord.FEqHigh = high;
  if (gain > kNoEqValue) {
    FSongRecord.FPGain = gain;
    FSongRecord.FPGainSet = 1;
  }
  FLock.Unlock();
}

TQVSongRecord CSoundSource::GetSongRecordCopy() {
  FLock.LockShared();
  TQVSongRecord copy = FSongRecord;
  FLock.UnlockShared();
  return copy;
}

int CSoundSource::CopyStripes(float* out, int first, int count) {
  FLock.LockShared();
  const float* stripes = FStripes.load(std::memory_order_relaxed);
  const int total = FStripeCount.load(std::memory_order_relaxed);
  int n = 0;
  if (stripes && out && first >= 0 && first < total) {
    n = std::min(count, total - first);
    if (n > 0)
      for (int k = 0; k < n; ++k) out[k] = LoadWaveValue(stripes, first + k);
    else
      n = 0;
  }
  FLock.UnlockShared();
  return n;
}

void CSoundSource::SetAnalyser(std::unique_ptr<QVAudioDetection> analyser) {
  if (FLoaded.load(std::memory_order_acquire) || !analyser) return;
  FAnalyser = std::move(analyser);
}
