// The deck's loops and beat jumps.
//
// The GUI thread makes and edits loops; the render adopts edits and exits on
// the audio thread once the passes through the loop add up to whole beats, so
// that the music stays on the beat. The active loop is published by storing
// its ends before FLoopActive (release); an edit by storing the edited ends
// before FLoopEditPending.
#include <wx/string.h>

#include <algorithm>
#include <cmath>

#include "analysis/BeatMark.h"
#include "effects/LevelHelpers.h"
#include "audio/deck/SoundSource.h"
#include "audio/deck/SoundSourceParts.h"

namespace {
constexpr int kMinLoopBeats64 = 4;     // loops never get shorter than 4/64 beat
constexpr int kMinReloopFrames = 44;   // a remembered loop must be at least this long
constexpr int kShiftedLoopSlack = 50;  // a start moved this close to a length is a shift
constexpr int kBeatsPerBar = 4;
constexpr int kLoopSlotCount = kDeckSavedLoops;
}  // namespace

// --- lengths and texts ---

int CSoundSource::LoopBeats64(int frames) {
  const float beat = GetBeatLength();
  FBeatFrames.store(static_cast<int>(std::lrint(beat)), std::memory_order_relaxed);
  if (beat <= 0.0f || frames <= 0) return 0;
  const int e = static_cast<int>(std::lrint(FastLog2(frames / (beat / 64.0f))));
  // Under 1/64 beat is not a beat loop (a negative power would shift into
  // the sign bit); 2^31 64ths cannot occur in a song.
  if (e < 0 || e > 30) return 0;
  return 1 << e;
}

int CSoundSource::GetLoopLength() {
  return FLoopActive.load(std::memory_order_acquire) ? FLoopLength.load(std::memory_order_relaxed) : -1;
}

int CSoundSource::GetLoopBeats64() {
  return LoopBeats64(FLoopActive.load(std::memory_order_acquire) ? FLoopLength.load(std::memory_order_relaxed)
                                                                   : -1);
}

int CSoundSource::GetLoopText(const wxString& noLoopText, wxString& text) {
  if (text.empty()) return 0;
  if (!FLoopActive.load(std::memory_order_acquire)) {
    text = noLoopText;
    return 0;
  }
  const int n = std::max(1, GetLoopBeats64());
  const int passes = FLoopPassCount.load(std::memory_order_relaxed);
  if (n >= 64)
    text = wxString::Format("%d  #%d", n / 64, passes);
  else
    text = wxString::Format("1/%d  #%d", 64 / n, passes);
  return 1;
}

// --- making loops ---

void CSoundSource::MakeLoopActive(int start, int end) {
  FLoopPassCount.store(0, std::memory_order_relaxed);
  FLoopInSet.store(0, std::memory_order_relaxed);
  FLoopEditPending.store(0, std::memory_order_relaxed);
  FLoopExitPending.store(0, std::memory_order_relaxed);
  for (auto* v : {&FLoopStart, &FNewLoopStart}) v->store(start, std::memory_order_relaxed);
  for (auto* v : {&FLoopEnd, &FNewLoopEnd}) v->store(end, std::memory_order_relaxed);
  for (auto* v : {&FLoopLength, &FNewLoopLength}) v->store(end - start + 1, std::memory_order_relaxed);
  FLoopActive.store(1, std::memory_order_release);
  FLoopChanged.store(1, std::memory_order_relaxed);
}

int CSoundSource::SnapToBeatMark(int window) {
  const int length = FLength.load(std::memory_order_relaxed);
  if (!IsReady() || length <= 0) return 0;
  const double position = FPosition.load(std::memory_order_relaxed);
  const int p = static_cast<int>(std::lrint(position - 0.5));
  int found = -1;
  FLock.LockShared();
  if (const float* stripes = FStripes.load(std::memory_order_relaxed)) {
    const int count = FStripeCount.load(std::memory_order_relaxed);
    const int last = std::min({length / kDeckStripeFrames, std::max(0, (p + window) / kDeckStripeFrames), count});
    for (int j = std::max(0, (p - window) / kDeckStripeFrames); j < last; ++j)
      if (IsBeatMark(LoadWaveValue(stripes, j))) {
        found = std::clamp(j * kDeckStripeFrames, 0, length - 1);
        break;
      }
  }
  FLock.UnlockShared();
  return found >= 0 ? found : static_cast<int>(std::floor(position));
}

int CSoundSource::LoopInOut() {
  if (!IsReady() || !FLoaded.load(std::memory_order_acquire)) return 0;
  if (FLoopActive.load(std::memory_order_acquire)) {
    ResizeLoop(-FLoopLength.load(std::memory_order_relaxed) / 2);
    return 1;
  }
  const int b = static_cast<int>(std::lrint(GetBeatLength()));
  FBeatFrames.store(b, std::memory_order_relaxed);
  if (!FLoopInSet.load(std::memory_order_relaxed)) {
    FLoopPassCount.store(0, std::memory_order_relaxed);
    const int start = SnapToBeatMark(b * 3 / 4);
    FNewLoopStart.store(start, std::memory_order_relaxed);
    FLoopStart.store(start, std::memory_order_relaxed);
    FLoopInSet.store(1, std::memory_order_relaxed);
    return 1;
  }
  FLoopInSet.store(0, std::memory_order_relaxed);
  const int start = FNewLoopStart.load(std::memory_order_relaxed);
  const double position = FPosition.load(std::memory_order_relaxed);
  // The length in sixteenth beats, to the power of two below; a loop-out
  // right at the loop-in counts as one sixteenth (log2 of 0 has no meaning).
  const double s = std::max(1.0, std::rint(std::fabs(position - start) / (b * 0.0625) - 0.5));
  const int e = static_cast<int>(std::rint(FastLog2(static_cast<float>(s)) - 0.5)) + 1;
  const double length = std::ldexp(1.0, e) * FBeatFrames.load(std::memory_order_relaxed) / 16.0;
  if (std::rint(start + length) >= FLength.load(std::memory_order_relaxed)) {
    FNewLoopEnd.store(0, std::memory_order_relaxed);
    return 0;
  }
  MakeLoopActive(start, static_cast<int>(std::rint(start + length - 1)));
  return 1;
}

int CSoundSource::LeaveSameLoop(int n, int immediate) {
  const int current = GetLoopBeats64();
  if (current <= 0 || current != n) return 0;
  ExitLoop(immediate);
  return 1;
}

int CSoundSource::LoopNormal64ths(int n) {
  if (!IsReady() || !FLoaded.load(std::memory_order_acquire) || n < 1) return 0;
  if (LeaveSameLoop(n, 0)) return 1;
  FLoopInSet.store(0, std::memory_order_relaxed);
  const int b = static_cast<int>(std::lrint(GetBeatLength()));
  const int active = FLoopActive.load(std::memory_order_acquire);
  const int start =
      active ? FNewLoopStart.load(std::memory_order_relaxed)
             : static_cast<int>(std::lrint(FPosition.load(std::memory_order_relaxed) - 0.5));
  const int64_t end = start + static_cast<int64_t>(n) * b / 64;
  if (end >= FLength.load(std::memory_order_relaxed)) {
    if (!active) FNewLoopEnd.store(0, std::memory_order_relaxed);
    return 0;
  }
  const int e = static_cast<int>(end - 1);
  if (!active) {
    MakeLoopActive(start, e);
    return 1;
  }
  // The render adopts the new length at the next whole beat of passes.
  FNewLoopEnd.store(e, std::memory_order_relaxed);
  FNewLoopLength.store(e - start + 1, std::memory_order_relaxed);
  FLoopEditPending.store(1, std::memory_order_release);
  FLoopChanged.store(1, std::memory_order_relaxed);
  return 1;
}

int CSoundSource::LoopInstant64ths(int n) {
  if (!IsReady() || !FLoaded.load(std::memory_order_acquire) || n < 1) return 0;
  if (LeaveSameLoop(n, 1)) return 1;
  const int b = static_cast<int>(std::lrint(GetBeatLength()));
  const int end = std::max(0, static_cast<int>(std::lrint(FPosition.load(std::memory_order_relaxed) - 0.5)));
  const int start = static_cast<int>(std::max<int64_t>(0, end - static_cast<int64_t>(n) * b / 64));
  // The position stands at the loop end: the render wraps to the start at once.
  MakeLoopActive(start, end);
  return 1;
}

void CSoundSource::Reloop() {
  if (!IsReady() || !FLoaded.load(std::memory_order_acquire)) return;
  if (FLastLoopLength.load(std::memory_order_relaxed) < kMinReloopFrames) return;
  MakeLoopActive(FLastLoopStart.load(std::memory_order_relaxed), FLastLoopEnd.load(std::memory_order_relaxed));
}

// --- edits ---

// Applies a pending edit at once on a paused deck whose position lies
// strictly inside the edited loop.
static bool InsideEdited(double position, int start, int end) { return start < position && position < end; }

int CSoundSource::ResizeLoop(int delta) {
  if (!FLoopActive.load(std::memory_order_acquire) || !IsReady() ||
      FLoopEditPending.load(std::memory_order_acquire))
    return 0;
  const int newLength = FNewLoopLength.load(std::memory_order_relaxed) + delta;
  if (LoopBeats64(newLength) < kMinLoopBeats64) return 0;
  const int newEnd = FNewLoopEnd.load(std::memory_order_relaxed) + delta;
  if (newEnd > FLength.load(std::memory_order_relaxed) - 1) return 0;
  FNewLoopEnd.store(newEnd, std::memory_order_relaxed);
  FNewLoopLength.store(newEnd - FLoopStart.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  FLoopEditPending.store(1, std::memory_order_release);
  if (!FPlaying.load(std::memory_order_relaxed) &&
      InsideEdited(FPosition.load(std::memory_order_relaxed), FNewLoopStart.load(std::memory_order_relaxed),
                   newEnd))
    AdoptEditedLoop();
  return 1;
}

int CSoundSource::ShiftLoop(int delta) {
  if (!FLoopActive.load(std::memory_order_acquire) || !IsReady() ||
      FLoopEditPending.load(std::memory_order_acquire))
    return 0;
  const int start = FLoopStart.load(std::memory_order_relaxed);
  const int end = FLoopEnd.load(std::memory_order_relaxed);
  if (FNewLoopStart.load(std::memory_order_relaxed) != start || FNewLoopEnd.load(std::memory_order_relaxed) != end)
    return 0;
  if (static_cast<int64_t>(end) + delta > FLength.load(std::memory_order_relaxed) - 1 ||
      static_cast<int64_t>(start) + delta < 0)
    return 0;
  FNewLoopStart.store(start + delta, std::memory_order_relaxed);
  FNewLoopEnd.store(end + delta, std::memory_order_relaxed);
  FLoopEditPending.store(1, std::memory_order_release);
  if (!FPlaying.load(std::memory_order_relaxed) &&
      InsideEdited(FPosition.load(std::memory_order_relaxed), start + delta, end + delta))
    AdoptEditedLoop();
  return 1;
}

void CSoundSource::AdoptEditedLoop() {
  const int start = FNewLoopStart.load(std::memory_order_relaxed);
  const int end = FNewLoopEnd.load(std::memory_order_relaxed);
  FLoopStart.store(start, std::memory_order_relaxed);
  FLoopEnd.store(end, std::memory_order_relaxed);
  FLoopLength.store(end - start + 1, std::memory_order_relaxed);
  FNewLoopLength.store(end - start + 1, std::memory_order_relaxed);
  FLoopPassCount.store(0, std::memory_order_relaxed);
  FLoopEditPending.store(0, std::memory_order_release);
  FLoopChanged.store(1, std::memory_order_relaxed);
}

// --- leaving ---

void CSoundSource::LeaveLoopNow() {
  FNewLoopEnd.store(0, std::memory_order_relaxed);
  FLoopInSet.store(0, std::memory_order_relaxed);
  FLoopActive.store(0, std::memory_order_release);
  FLoopPassCount.store(0, std::memory_order_relaxed);
  FLoopExitPending.store(0, std::memory_order_relaxed);
  // An edit that never got adopted would refuse every later edit.
  FLoopEditPending.store(0, std::memory_order_relaxed);
  FLoopChanged.store(1, std::memory_order_relaxed);
}

int CSoundSource::ExitLoop(int immediate) {
  const int active = FLoopActive.load(std::memory_order_acquire);
  if (active) {
    FLastLoopStart.store(FLoopStart.load(std::memory_order_relaxed), std::memory_order_relaxed);
    FLastLoopEnd.store(FLoopEnd.load(std::memory_order_relaxed), std::memory_order_relaxed);
    FLastLoopLength.store(FLoopLength.load(std::memory_order_relaxed), std::memory_order_relaxed);
  } else if (!FLoopInSet.load(std::memory_order_relaxed)) {
    return 0;
  }
  const int n = active ? LoopBeats64(FLoopLength.load(std::memory_order_relaxed)) : 0;
  int result = n;
  if (n >= 1 && n <= 63 && !immediate) {
    const int q = 64 / n;
    const int passes = FLoopPassCount.load(std::memory_order_relaxed);
    if (passes % q != 0) {
      FLoopExitPending.store(1, std::memory_order_release);
      return passes / q;
    }
    result = passes / q;
  }
  LeaveLoopNow();
  return result;
}

// --- saved loops ---

void CSoundSource::UseLoopSlot(int slot) {
  if (slot < 0 || slot >= kLoopSlotCount || !IsReady() || !FLoaded.load(std::memory_order_acquire)) return;
  const int in = FSavedLoops[slot][0].load(std::memory_order_relaxed);
  const int out = FSavedLoops[slot][1].load(std::memory_order_relaxed);
  if (in >= 0 && out >= 0) {
    // A slot that does not fit this song is not played.
    if (out < in || out >= FLength.load(std::memory_order_relaxed)) return;
    MakeLoopActive(in, out);
    PlayPause(1);
    return;
  }
  if (FLoopActive.load(std::memory_order_acquire)) {
    FSavedLoops[slot][0].store(FLoopStart.load(std::memory_order_relaxed), std::memory_order_relaxed);
    FSavedLoops[slot][1].store(FLoopEnd.load(std::memory_order_relaxed), std::memory_order_relaxed);
  }
}

int CSoundSource::ClearLoopSlot(int slot) {
  if (slot >= 0 && slot < kLoopSlotCount && IsReady() && FLoaded.load(std::memory_order_acquire))
    for (auto& end : FSavedLoops[slot]) end.store(-1, std::memory_order_relaxed);
  return slot;
}

int CSoundSource::IsLoopSlotEmpty(int slot) {
  if (slot < 0 || slot >= kLoopSlotCount || !IsReady() || !FLoaded.load(std::memory_order_acquire)) return 1;
  return FSavedLoops[slot][0].load(std::memory_order_relaxed) < 0 ? 1 : 0;
}

void CSoundSource::GetLoopSlot(int slot, int* in, int* out) {
  const bool ok = slot >= 0 && slot < kLoopSlotCount;
  *in = ok ? FSavedLoops[slot][0].load(std::memory_order_relaxed) : -1;
  *out = ok ? FSavedLoops[slot][1].load(std::memory_order_relaxed) : -1;
}

// --- beat and bar jumps ---

void CSoundSource::SkipBeat(int sign) {
  if (!IsReady() || FLoopInSet.load(std::memory_order_relaxed) || !FLoaded.load(std::memory_order_acquire) ||
      FScratching.load(std::memory_order_relaxed))
    return;
  const int b = static_cast<int>(std::lrint(GetBeatLength()));
  FBeatFrames.store(b, std::memory_order_relaxed);
  // Back is towards the song start in forward play, towards its end in reverse.
  const double d = FTargetRate.load(std::memory_order_relaxed) >= 0 ? sign * b : -sign * b;
  const int looping = FLoopActive.load(std::memory_order_acquire);
  const int start = FLoopStart.load(std::memory_order_relaxed);
  const int end = FLoopEnd.load(std::memory_order_relaxed);
  if (looping && b >= FLoopLength.load(std::memory_order_relaxed)) return;
  // Read, add and store in one compare-exchange: the render's advance made
  // meanwhile is kept, not rewound.
  double position = FPosition.load(std::memory_order_relaxed);
  double target;
  do {
    const double p = position + d;
    if (!looping) {
      if (p < 0 || p >= FLength.load(std::memory_order_relaxed)) return;
      target = p;
    } else if (d < 0) {
      // Inside a loop the jump wraps around it.
      target = p >= start ? p : end - (start - p);
    } else {
      target = p < end ? p : p - end + start;
    }
  } while (!FPosition.compare_exchange_weak(position, target, std::memory_order_relaxed));
}

void CSoundSource::SkipBeatBack() { SkipBeat(-1); }
void CSoundSource::SkipBeatForward() { SkipBeat(1); }

void CSoundSource::SkipBarBack() {
  for (int k = 0; k < kBeatsPerBar; ++k) SkipBeat(-1);
}

void CSoundSource::SkipBarForward() {
  for (int k = 0; k < kBeatsPerBar; ++k) SkipBeat(1);
}

// --- the render side (audio thread) ---

int CSoundSource::WholeBeatOfPasses() {
  const int n = LoopBeats64(FLoopLength.load(std::memory_order_relaxed));
  if (n < 1 || n > 63) return 1;
  return FLoopPassCount.load(std::memory_order_relaxed) % (64 / n) == 0;
}

// Steps 1 and 2 of a loop in the render: a pending edit and a pending exit
// at a whole beat of passes; 0 once the loop has been left. reach < 0: the
// direct path, which takes a loop shifted by about its length when the
// position has left the old one; else the key-lock path, which takes it
// within reach frames of the old start or end.
int CSoundSource::ApplyPendingLoopChanges(double position, double reach) {
  if (FLoopEditPending.load(std::memory_order_acquire) && WholeBeatOfPasses()) {
    const int start = FLoopStart.load(std::memory_order_relaxed);
    const int end = FLoopEnd.load(std::memory_order_relaxed);
    const int newStart = FNewLoopStart.load(std::memory_order_relaxed);
    const int newEnd = FNewLoopEnd.load(std::memory_order_relaxed);
    FLoopPassCount.store(0, std::memory_order_relaxed);
    const bool shifted = std::abs(newStart - start) > FLoopLength.load(std::memory_order_relaxed) - kShiftedLoopSlack;
    const bool left = reach < 0 ? position < start || position > end
                                : std::fabs(position - start) <= reach || std::fabs(position - end) <= reach;
    if (newStart == start && newEnd == end)
      FLoopEditPending.store(0, std::memory_order_relaxed);
    else if ((newStart < position && position < newEnd) || (shifted && left))
      AdoptEditedLoop();
  }
  if (FLoopExitPending.load(std::memory_order_acquire) && WholeBeatOfPasses()) {
    LeaveLoopNow();
    return 0;
  }
  return 1;
}

int CSoundSource::StepLoop(double& position) {
  if (!FLoopActive.load(std::memory_order_acquire) || !ApplyPendingLoopChanges(position, -1.0)) return 0;
  const int start = FLoopStart.load(std::memory_order_relaxed);
  const int end = FLoopEnd.load(std::memory_order_relaxed);
  if (position > end) {
    position = start;
  } else if (position < start) {
    position = end;
  } else {
    return 1;
  }
  // The reader belongs to the loader; its seek pass keeps the chain in step.
  FLoopPassCount.fetch_add(1, std::memory_order_relaxed);
  return 1;
}

int CSoundSource::StepLoopKeyLock(double& position, int frames) {
  if (!FLoopActive.load(std::memory_order_acquire)) return 0;
  // One call covers a whole buffer.
  const double reach = frames * std::max(std::fabs(FRate.load(std::memory_order_relaxed)), 1.0);
  if (!ApplyPendingLoopChanges(position, reach)) return 0;
  const int start = FLoopStart.load(std::memory_order_relaxed);
  const int end = FLoopEnd.load(std::memory_order_relaxed);
  if (position > end || position < start) {
    position = position > end ? start : end;
    FLoopPassCount.fetch_add(1, std::memory_order_relaxed);
  }
  return 1;
}
