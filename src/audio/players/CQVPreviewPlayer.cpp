/*
 * Streams one file for listening, or in clip mode runs just a clock against the file's length.
 * ReadTick decodes through the codec chain into the ring and Render drains it; FReadPosition
 * counts the frames decoded, FPlayPosition those handed out. Render merely posts event bits, so
 * the owner has to keep calling GetPosition to receive them. In clip mode GetPosition itself ticks
 * the clock, steps the repeats and delivers the events.
 */
#include "audio/players/CQVPreviewPlayer.h"

#include <algorithm>
#include <cmath>

#include "audio/codecs/CodecChain.h"
#include "common/DebugLog.h"
#include "common/QVRingBuffer.h"
#include "common/QVThread.h"
#include "effects/CpuFeatures.h"

CQVPreviewPlayer* g_previewPlayer = nullptr;

namespace {

// The ring counts bytes, the rest of the player frames; this converts between them (8 bytes a
// frame).
constexpr int kFrameBytes = 2 * sizeof(float);  // stereo float
constexpr double kFramesPerMs = kSourceRate / 1000.0;

}  // namespace

CQVPreviewPlayer::CQVPreviewPlayer(int selfId, int autoPlay, int clipMode, int threads)
    : FSelfId(selfId),
      FAutoPlay(autoPlay ? 1 : 0),
      FClipMode(clipMode ? 1 : 0),
      FReader(std::make_unique<CQVCodecChain>(kCodecOwnerPreviewBase + selfId)),
      FFormat{kSourceRate, 2, 32, 32, 0, 0},
      FReadBuffer(new float[2 * static_cast<std::size_t>(kReadFrames)]),
      FRing(std::make_unique<QVRingBuffer>()) {
  FRing->Create(kRingFrames * kFrameBytes, 1);
  if (!FClipMode && threads) {
    FReaderThread = std::make_unique<QVPeriodicThread>();
    if (!FReaderThread->Start(ReaderThreadProc, this, kReaderPriority, kReaderPeriodMs)) {
      DebugLog("CQVPreviewPlayer -- reader thread not started, selfId=%d", FSelfId);
      FReaderThread.reset();
    }
  }
}

CQVPreviewPlayer::~CQVPreviewPlayer() {
  // The reader stops first, since ReadTick uses the chain, ring and buffer that are torn down
  // next.
  if (FReaderThread) FReaderThread->Stop();
  FReaderThread.reset();
  Close();
}

int CQVPreviewPlayer::ReaderThreadProc(void* player) {
  SetThreadDenormalMode();  // the chain converts and resamples here
  static_cast<CQVPreviewPlayer*>(player)->ReadTick();
  return 0;
}

void CQVPreviewPlayer::ReadTick() {
  std::lock_guard<std::mutex> lock(FReaderLock);
  const int length = FLength.load();
  const int position = FReadPosition.load();
  // With less than one second waiting, a block of at most one second still fits into the
  // two-second ring.
  if (!FOpen.load() || FClipMode || FRing->GetUsed() >= kReadFrames * kFrameBytes || position >= length)
    return;
  // The chain reads no fewer than its minimum; what lies past the end is cut.
  const int want = std::min(kReadFrames, length - position);
  // With length 100,000 and position 88,200, want is 11,800; a larger ask may return more, and the
  // min below drops the surplus.
  const int ask = std::max(want, CQVCodecChain::kMinReadFrames);
  const int got = std::min(FReader->Read(FReadBuffer.get(), ask, position), want);
  if (got <= 0) {
    // Moving to the end lets Render take an empty ring as the end of the file and not as an
    // under-run.
    FReadPosition.store(length);  // nothing more comes: the end is reached
    return;
  }
  // The position moves on only when the ring took the block; otherwise the next tick decodes the
  // same frames again.
  if (FRing->Write(FReadBuffer.get(), got * kFrameBytes)) FReadPosition.store(position + got);
}

int CQVPreviewPlayer::OpenFileName(const wxString& path) {
  {
    std::lock_guard<std::mutex> lock(FReaderLock);
    if (FOpen.load()) {
      // Compared before CloseLocked, which clears FPath.
      const int same = path == FPath;
      CloseLocked();
      if (same) return 1;  // asking for the open file again switches it off
    }
    FFormat = TQVAudioFormat{kSourceRate, 2, 32, 32, 0, 0};
    if (!FReader->Open(path, &FFormat, 0, 2 * kReadFrames)) {
      const wxScopedCharBuffer utf8 = path.utf8_str();
      DebugLog("CQVPreviewPlayer::OpenFileName -- file not opened '%s', selfId=%d, tag=%d", utf8.data(),
               FSelfId, FTag);
      return 0;
    }
    const int length = FFormat.LengthFramesAsInt();
    if (length <= 0) {
      // FOpen is still 0 here, so CloseLocked would return early; the chain has to be closed
      // directly.
      FReader->Close();
      FPendingEvents.store(0);
      DebugLog("CQVPreviewPlayer::OpenFileName -- file size 0");
      return 0;
    }
    FLength.store(length);
    FLengthSeconds = static_cast<double>(length) / kSourceRate;
    FRing->Reset();
    FReadPosition.store(0);
    FPlayPosition.store(0);
    FPath = path;
    FPendingEvents.store(0);
    FEventsDone.store(0);
    // Set last: Render loads FOpen with acquire, so once it sees 1 it also sees the new length and
    // positions.
    FOpen.store(1);
  }
  // Without the wake the first block could wait a whole reader period (300 ms). The lock is
  // released by now, so the reader can go straight to work.
  if (FReaderThread) FReaderThread->Wake();
  // Needs FOpen set, and zeroes the repeat count, which StartPlaying tests in clip mode.
  SetClipDuration(-1.0);
  FPlaying.store(FAutoPlay);
  if (FAutoPlay) StartPlaying();
  return 1;
}

void CQVPreviewPlayer::Close() {
  std::lock_guard<std::mutex> lock(FReaderLock);
  CloseLocked();
}

// The caller holds FReaderLock, which is not recursive; that is why OpenFileName calls this and
// not Close.
void CQVPreviewPlayer::CloseLocked() {
  if (!FOpen.load()) return;
  FPendingEvents.store(0);
  FEventsDone.store(0);
  // Cleared before the chain closes, so a later Render gives silence; Render does not wait for the
  // lock.
  FOpen.store(0);
  FPlaying.store(0);
  FReader->Close();
  FLength.store(0);
  FPath.clear();
}

wxString CQVPreviewPlayer::GetPath() {
  std::lock_guard<std::mutex> lock(FReaderLock);
  return FPath;
}

int CQVPreviewPlayer::IsPlaying() { return FOpen.load() ? FPlaying.load() : 0; }

void CQVPreviewPlayer::StartPlaying() {
  if (FClipMode) {
    RestartClock();
    if (FRepeatCount != 0) return;  // a repeat goes on counting its events
  }
  // Forgetting the delivered events lets the end and near-end events fire again for this start.
  FEventsDone.store(0);
}

void CQVPreviewPlayer::SetPlaying(int on) {
  FPlaying.store(on ? 1 : 0);
  if (on) StartPlaying();
}

void CQVPreviewPlayer::SetPosition(int frames) {
  {
    // Under the reader's lock: no block decoded at the old position can
    // reach the ring after it was emptied.
    std::lock_guard<std::mutex> lock(FReaderLock);
    FPlayPosition.store(frames);
    FReadPosition.store(frames);
    FRing->Reset();
  }
  if (FReaderThread) FReaderThread->Wake();
}

void CQVPreviewPlayer::SetClipDuration(double seconds) {
  if (!FOpen.load()) return;
  FClipDuration = seconds;
  // A 4 s file in a 10 s clip gives floor(2.5) = 2 repeats, so three passes, the last one cut when
  // the total reaches 10 s. A clip no longer than the file gives 0, as does a file without length.
  FRepeats = seconds > FLengthSeconds && FLengthSeconds > 0.0 ? static_cast<int>(std::floor(seconds / FLengthSeconds)) : 0;
  FRepeatCount = 0;
}

int CQVPreviewPlayer::GetBufferedFrames() const { return FRing->GetUsed() / kFrameBytes; }

void CQVPreviewPlayer::Render(float* out, int frames) {
  if (FOpen.load(std::memory_order_acquire) && FPlaying.load(std::memory_order_relaxed) && !FClipMode) {
    const int length = FLength.load(std::memory_order_relaxed);
    const int readPosition = FReadPosition.load(std::memory_order_relaxed);
    const int lead = FEndLead.load(std::memory_order_relaxed);
    // fetch_or returns the bits from before, so the event is posted once per start. The test uses
    // the decoded position, which runs ahead of the played one by what the ring holds: length
    // 441,000 with a lead of 44,100 fires once 396,900 frames are decoded.
    if (lead > 0 && readPosition >= length - lead && !(FEventsDone.fetch_or(kEventNearEnd) & kEventNearEnd))
      FPendingEvents.fetch_or(kEventNearEnd);
    if (FRing->Read(out, frames * kFrameBytes)) {
      FPlayPosition.fetch_add(frames, std::memory_order_relaxed);
      return;
    }
    if (readPosition < length) {
      if (FReaderThread) FReaderThread->Wake();  // under-run: this request is silent
    } else {
      // Everything is decoded and the ring cannot fill the request. Clearing FPlaying also keeps
      // the next Render from posting the end a second time.
      FPlaying.store(0);
      FPendingEvents.fetch_or(kEventEnd);
    }
  }
  // Reached when closed, paused, in clip mode, on an under-run and at the end; the buffer must not
  // keep old samples.
  std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.0f);
}

void CQVPreviewPlayer::RenderInt16(short*, int) {}
float CQVPreviewPlayer::GetBPM() { return 0.0f; }
void CQVPreviewPlayer::PrepareRender(int) {}

int CQVPreviewPlayer::GetLength() { return FOpen.load() ? FLength.load() : 0; }

void CQVPreviewPlayer::Deliver(int events) {
  // Loaded once, so the pointer tested is the pointer called even if the owner changes it
  // meanwhile.
  if (TPreviewEventCallback onEvent = FOnEvent.load()) onEvent(events, FTag, FSelfId);
}

int CQVPreviewPlayer::MarkDone(int bit) { return (FEventsDone.fetch_or(bit) & bit) == 0; }

void CQVPreviewPlayer::RestartClock() {
  FClock.Reset();
  FClock.Tick();
}

double CQVPreviewPlayer::TickClock() {
  FClock.Tick();
  return FClock.GetElapsedMs();
}

int CQVPreviewPlayer::GetPosition() {
  if (!FClipMode) {
    // The exchange takes all bits in one step; a bit Render sets just after it stays for the next
    // call.
    const int events = FPendingEvents.exchange(0);
    if (events) Deliver(events);
  }
  // Tested after the delivery, so a callback that closed the player is noticed here.
  if (!FOpen.load()) return 0;
  if (FClipMode && FPlaying.load()) {
    const double ms = TickClock();
    // 1,500 ms at 44.1 frames per ms is frame 66,150 of the current pass.
    const int position = static_cast<int>(std::lrint(ms * kFramesPerMs));
    FPlayPosition.store(position);
    // Taken before the repeat count steps up below, so the pass that just ended is counted once.
    const double seconds = ms / 1000.0 + FRepeatCount * FLengthSeconds;
    const int length = FLength.load();
    const int lead = FEndLead.load();
    if (FClipDuration > 0.0) {
      if (position >= length) {
        if (FRepeatCount < FRepeats) {
          ++FRepeatCount;
          RestartClock();
        } else {
          FPlaying.store(0);
          if (MarkDone(kEventEnd)) Deliver(kEventEnd);
        }
      }
      // The last pass may run out in the same call in which the duration does; MarkDone then keeps
      // the end from being delivered twice.
      if (seconds >= FClipDuration && MarkDone(kEventEnd)) {
        FPlaying.store(0);
        Deliver(kEventEnd);
      }
      // The lead counts back from the clip duration, not the file's end: a 10 s clip with a lead
      // of 44,100 frames fires from 9 s on.
      if (lead > 0 && seconds >= FClipDuration - static_cast<double>(lead) / kSourceRate &&
          MarkDone(kEventNearEnd))
        Deliver(kEventNearEnd);
    } else {
      if (position >= length && MarkDone(kEventEnd)) {
        FPlaying.store(0);
        Deliver(kEventEnd);
      }
      if (lead > 0 && position >= length - lead && MarkDone(kEventNearEnd)) Deliver(kEventNearEnd);
    }
  }
  return FPlayPosition.load();
}

int CQVPreviewPlayer::GetClockPosition() {
  if (!FOpen.load()) return 0;
  if (!FClipMode || !FPlaying.load()) return FPlayPosition.load();
  const int position = static_cast<int>(std::lrint(TickClock() * kFramesPerMs));
  FPlayPosition.store(position);
  // Without a clip duration the clock runs on past the length here; stopping and the end event are
  // left to GetPosition.
  if (FClipDuration > 0.0 && position >= FLength.load()) {
    if (FRepeatCount < FRepeats) {
      ++FRepeatCount;
      RestartClock();
    } else {
      FPlaying.store(0);
    }
  }
  return position;
}

// Each range setter stores both units so either getter answers without converting: 1.5 s at 44,100
// Hz is frame 66,150.
void CQVPreviewPlayer::SetRangeStartSeconds(double seconds) {
  FRangeStartSeconds.store(seconds);
  FRangeStartFrame.store(static_cast<int>(std::lrint(seconds * kSourceRate)));
}

void CQVPreviewPlayer::SetRangeEndSeconds(double seconds) {
  FRangeEndSeconds.store(seconds);
  FRangeEndFrame.store(static_cast<int>(std::lrint(seconds * kSourceRate)));
}

void CQVPreviewPlayer::SetRangeStartFrame(int frames) {
  FRangeStartFrame.store(frames);
  FRangeStartSeconds.store(static_cast<double>(frames) / kSourceRate);
}

void CQVPreviewPlayer::SetRangeEndFrame(int frames) {
  FRangeEndFrame.store(frames);
  FRangeEndSeconds.store(static_cast<double>(frames) / kSourceRate);
}

double CQVPreviewPlayer::GetRangeStartSeconds() { return FRangeStartSeconds.load(); }
double CQVPreviewPlayer::GetRangeEndSeconds() { return FRangeEndSeconds.load(); }
int CQVPreviewPlayer::GetRangeStartFrame() { return FRangeStartFrame.load(); }
int CQVPreviewPlayer::GetRangeEndFrame() { return FRangeEndFrame.load(); }
