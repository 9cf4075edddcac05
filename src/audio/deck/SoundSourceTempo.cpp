// The deck's tempo model and everything that moves it by hand: beat phase and
// phase sync (audio thread, before each device buffer), tempo matching, pitch
// bends, mouse scratch, jog wheels and the scratch follow-up of the deck
// updater thread. The render only chases FTargetRate; these set it.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "analysis/BeatMark.h"
#include "audio/deck/SoundSource.h"
#include "audio/deck/SoundSourceParts.h"

namespace {
constexpr float kBeatFramesPerMinute = 2646000.0f;  // 60 s x 44,100
constexpr int kDefaultBeatFrames = 22050;
constexpr int kMaxPitchChange = 5000;  // tempo matching never goes beyond 50 %
constexpr int kBendRange = 10000;
constexpr float kBendFirstStep = 20.0f;
constexpr float kBendGrowth = 1.02f;
constexpr float kBendKick = 25.0f;
constexpr int kJogBendStep = 200;
constexpr int kJogBendTicks = 4;
constexpr double kMouseFollowFrames = 2250.0;
constexpr double kJogFollowFrames = 1890.0;
constexpr int kPixelFrames = 31;
constexpr float kJogFrames = 41.0f;
constexpr float kDefaultJogSpeed = 10.0f;
constexpr int kJogTicksFollow = 5;
constexpr int kJogValueFollow = 3;
constexpr int kSignedTicks = -100;
constexpr double kJogSearchTurn = 0.04;
constexpr int kHoldBeats = 8;                // beats averaged per check of a held sync
constexpr double kHoldDeadBand = 44.1;       // output frames: 1 ms
constexpr double kHoldLargestDrift = 882.0;  // 20 ms: beyond it the decks were moved apart

}  // namespace

// --- tempo and beat phase ---

float CSoundSource::GetBeatLength() {
  if (!IsReady()) return 0.0f;
  const float bpm = GetBPM();
  return bpm > 1.0f ? kBeatFramesPerMinute / bpm : static_cast<float>(kDefaultBeatFrames);
}

int CSoundSource::AnalysisRunning() const {
  // Until the analysis thread is done: after the tempo it still reads the
  // marks for the automatic cues. The acquire pairs with its last store.
  return FAnalysisStarted.load(std::memory_order_relaxed) && !FAnalysisComplete.load(std::memory_order_acquire);
}

void CSoundSource::ComputeBeatPhase() {
  const int length = FLength.load(std::memory_order_relaxed);
  if (!IsReady() || !FLoaded.load(std::memory_order_acquire) || length <= 0) {
    FBeatPos.store(0, std::memory_order_relaxed);
    FBeatLen.store(kDefaultBeatFrames, std::memory_order_relaxed);
    FBeatPhase.store(0.0f, std::memory_order_relaxed);
    FBeatIndex.store(-1, std::memory_order_relaxed);
    FBeatMarkAhead.store(-1, std::memory_order_relaxed);
    return;
  }
  const int pos = static_cast<int>(std::lrint(FPosition.load(std::memory_order_relaxed) - 0.5));
  const float bpm = GetBPM();
  const int beatLen = bpm == 0.0f ? kDefaultBeatFrames : static_cast<int>(std::lrint(kBeatFramesPerMinute / bpm));
  FBeatPos.store(pos, std::memory_order_relaxed);
  FBeatLen.store(beatLen, std::memory_order_relaxed);

  // In waveform values (one per 100 frames): the first beat mark from the
  // value under the position up to 4/3 beat ahead gives the next beat.
  const int b = beatLen / kDeckStripeFrames;
  float phase = 0.0f;
  int markAhead = -1;
  if (b >= 1) {
    FStripeReaders.fetch_add(1, std::memory_order_seq_cst);
    float* stripes = FStripes.load(std::memory_order_seq_cst);
    const int count = FStripeCount.load(std::memory_order_relaxed);
    const int n = std::min(length / kDeckStripeFrames, count - 1);
    const int g = std::min(n, std::max(0, pos / kDeckStripeFrames));
    const int w = 4 * b / 3;
    const int i = std::min(n, std::max(0, g + w));
    auto value = [&](int j) { return LoadWaveValue(stripes, j); };
    int e = -1;
    for (int j = g; stripes && j <= i && e < 0; ++j)
      if (IsBeatMark(value(j))) e = j;
    if (e < 0 && stripes) {
      const int last = std::min(n, std::max(0, i + w));
      for (int j = i; j <= last; ++j)
        if (IsBeatMark(value(j))) {
          // The beat before this one is missing: mark it. Not while an
          // analysis is marking the same values (a doubled mark could never
          // be taken off again).
          e = j - b;
          if (e >= 0 && !AnalysisRunning()) {
            StoreWaveValue(stripes, e, LoadWaveValue(stripes, e) + kBeatMark);
            WaveformChanged();
          }
          break;
        }
    }
    FStripeReaders.fetch_sub(1, std::memory_order_seq_cst);
    markAhead = e;
    if (e < 0) e = g;
    phase = std::clamp(1.0f - static_cast<float>(e - g) / b, 0.0f, 1.0f);
    if (FRate.load(std::memory_order_relaxed) < 0) phase = 1.0f - phase;
  }
  FBeatPhase.store(phase, std::memory_order_relaxed);
  FBeatMarkAhead.store(markAhead, std::memory_order_relaxed);

  // The beat within the bar, counted from the song start.
  const int L = beatLen;
  if (L < 1) {
    FBeatIndex.store(-1, std::memory_order_relaxed);
    return;
  }
  const int o = pos - pos % L;
  int v = pos - static_cast<int>(std::lrint(L * phase));
  // The offset of the beat grid within a beat, 0 included: a beat lying
  // exactly on the grid must not count one beat less.
  v = o <= v ? v - o : v + L - o;
  FBeatIndex.store((((pos - v) / L) % 4 + 4) % 4, std::memory_order_relaxed);
}

void CSoundSource::GetBeatPhase(int* position, int* beatLength, float* phase, int* beatIndex) {
  if (position) *position = FBeatPos.load(std::memory_order_relaxed);
  if (beatLength) *beatLength = FBeatLen.load(std::memory_order_relaxed);
  if (phase) *phase = FBeatPhase.load(std::memory_order_relaxed);
  if (beatIndex) *beatIndex = FBeatIndex.load(std::memory_order_relaxed);
}

void CSoundSource::NudgePosition(float frames) {
  if (!IsReady()) return;
  const int looping = FLoopActive.load(std::memory_order_acquire);
  const int start = FLoopStart.load(std::memory_order_relaxed);
  const int end = FLoopEnd.load(std::memory_order_relaxed);
  const int beat = FBeatFrames.load(std::memory_order_relaxed);
  // A compare-exchange: the render's advance made meanwhile is kept.
  double position = FPosition.load(std::memory_order_relaxed);
  double target;
  do {
    const double c = position + frames;
    if (!looping) {
      if (c < 0 || c > FLength.load(std::memory_order_relaxed)) return;
      target = c;
    } else if (c >= start && c <= end) {
      target = c;
    } else {
      // Outside the loop: move by the rest of a beat the other way.
      target = c < start ? position + frames + beat : position - (beat - frames);
      if (target < start || target > end) return;
    }
  } while (!FPosition.compare_exchange_weak(position, target, std::memory_order_relaxed));
}

void CSoundSource::ApplyPhaseSync(int force) {
  CSoundSource* partner = FSyncPartner.load(std::memory_order_acquire);
  if (!partner) {
    FSyncRequest.store(0, std::memory_order_relaxed);
    return;
  }
  if (!force) {
    // Wait for the tempo ramp to finish: compare with the rate the render
    // actually moves to (the key-lock path plays rates below 0.5 as 0.5).
    const double target =
        FKeyLockPath ? KeyLockTargetRate() : FTargetRate.load(std::memory_order_relaxed);
    if (FRate.load(std::memory_order_relaxed) != target) return;
  }
  float d = FBeatPhase.load(std::memory_order_relaxed) - partner->FBeatPhase.load(std::memory_order_relaxed);
  if (std::fabs(d) > 0.5f) d = d > 0 ? d - 1.0f : d + 1.0f;
  const int s = DeckRateSign(FTargetRate.load(std::memory_order_relaxed));
  NudgePosition(-d * s * FBeatLen.load(std::memory_order_relaxed));
  FSyncRequest.store(0, std::memory_order_relaxed);
  StartPhaseHold(partner);
}

void CSoundSource::StepPhaseSync() {
  if (FSyncRequest.load(std::memory_order_acquire))
    ApplyPhaseSync(0);
  else if (FSyncHold.load(std::memory_order_relaxed))
    HoldPhaseSync();
}

void CSoundSource::StartPhaseHold(CSoundSource* partner) {
  FHoldRate = FTargetRate.load(std::memory_order_relaxed);
  FHoldPartnerRate = partner->FTargetRate.load(std::memory_order_relaxed);
  FHoldDrift = 0.0;
  FHoldBeats = 0;
  FHoldLastMark = -1;
  FSyncHold.store(1, std::memory_order_relaxed);
}

// Matched tempi still differ by the pitch's 0.01 % steps and the tempi's own
// error, and the first alignment is only as fine as the beat marks: a few
// milliseconds a minute, an audible flam within minutes. Once per beat the
// time to each deck's next beat mark is compared; the mean over several beats
// (a single mark is off by up to half a waveform value) is nudged away when
// it exceeds a millisecond. Any change of either deck's rate, a stop, or a
// drift too large to be drift (a jump) ends the hold.
void CSoundSource::HoldPhaseSync() {
  CSoundSource* partner = FSyncPartner.load(std::memory_order_acquire);
  const double rate = FRate.load(std::memory_order_relaxed);
  const double partnerRate = partner ? partner->FRate.load(std::memory_order_relaxed) : 0.0;
  if (!partner || !FPlaying.load(std::memory_order_relaxed) || !partner->FPlaying.load(std::memory_order_relaxed) ||
      FTargetRate.load(std::memory_order_relaxed) != FHoldRate ||
      partner->FTargetRate.load(std::memory_order_relaxed) != FHoldPartnerRate || rate != FHoldRate ||
      partnerRate != FHoldPartnerRate || rate <= 0.0 || partnerRate <= 0.0) {
    FSyncHold.store(0, std::memory_order_relaxed);
    return;
  }
  const int mark = FBeatMarkAhead.load(std::memory_order_relaxed);
  const int partnerMark = partner->FBeatMarkAhead.load(std::memory_order_relaxed);
  if (mark < 0 || partnerMark < 0 || mark == FHoldLastMark) return;
  FHoldLastMark = mark;
  // Output frames until each deck's next beat; a mark stands for the middle
  // of its value.
  auto untilBeat = [](int m, double position, double r) {
    return ((m + 0.5) * kDeckStripeFrames - position) / r;
  };
  const double beat = FBeatLen.load(std::memory_order_relaxed) / rate;
  double drift = untilBeat(mark, FPosition.load(std::memory_order_relaxed), rate) -
                 untilBeat(partnerMark, partner->FPosition.load(std::memory_order_relaxed), partnerRate);
  drift -= beat * std::nearbyint(drift / beat);
  FHoldDrift += drift;
  if (++FHoldBeats < kHoldBeats) return;
  const double mean = FHoldDrift / FHoldBeats;
  FHoldDrift = 0.0;
  FHoldBeats = 0;
  if (std::fabs(mean) > kHoldLargestDrift) {
    FSyncHold.store(0, std::memory_order_relaxed);
    return;
  }
  // Later beats here: this deck is behind and moves on.
  if (std::fabs(mean) > kHoldDeadBand) NudgePosition(static_cast<float>(mean * rate));
}

// The pitch that brings this deck's tempo to the partner's; 0 when either
// tempo is unknown.
static int MatchingPitch(CSoundSource* self, CSoundSource* partner, int* pitch) {
  const float a = self->GetBPM();
  const float b = partner ? partner->GetBPM() : 0.0f;
  if (a == 0.0f || b == 0.0f) return 0;
  *pitch = static_cast<int>(std::lrint(((partner->GetPitch() / 10000.0 + 1) * b / a - 1) * 10000.0));
  return 1;
}

int CSoundSource::MatchTempo(CSoundSource* partner) {
  if (!IsReady()) return 0;
  int p = 0;
  if (!MatchingPitch(this, partner, &p) || std::abs(p) > kMaxPitchChange) return 0;
  if (p != GetPitch()) SetPitch(p);
  return 1;
}

int CSoundSource::SyncTo(CSoundSource* partner) {
  if (!IsReady() || !partner || partner == this) return 0;
  if (!FPlaying.load(std::memory_order_relaxed)) PlayPause(1);
  int p = 0;
  // Without a tempo on both sides there are no beats to line up.
  if (!MatchingPitch(this, partner, &p) || std::abs(p) > kMaxPitchChange) return 0;
  if (p != GetPitch()) SetPitch(p);
  FSyncPartner.store(partner, std::memory_order_release);
  FSyncRequest.store(1, std::memory_order_release);
  return 1;
}

// --- pitch bends (GUI thread) ---

void CSoundSource::BeginBendDown() {
  if (FBendDown.load(std::memory_order_relaxed) || FBendUp.load(std::memory_order_relaxed)) return;
  FBendSavedRate.store(FNominalRate.load(std::memory_order_relaxed), std::memory_order_relaxed);
  const int saved = GetPitch();
  FBendSavedPitch.store(saved, std::memory_order_relaxed);
  FBendLimit.store(saved + kBendRange, std::memory_order_relaxed);
  FBendStep.store(-kBendFirstStep, std::memory_order_relaxed);
  FBendDown.store(1, std::memory_order_relaxed);
}

void CSoundSource::BeginBendUp() {
  if (FBendDown.load(std::memory_order_relaxed) || FBendUp.load(std::memory_order_relaxed)) return;
  FBendSavedRate.store(FNominalRate.load(std::memory_order_relaxed), std::memory_order_relaxed);
  const int saved = GetPitch();
  FBendSavedPitch.store(saved, std::memory_order_relaxed);
  FBendLimit.store(kBendRange - saved, std::memory_order_relaxed);
  FBendStep.store(kBendFirstStep, std::memory_order_relaxed);
  FBendUp.store(1, std::memory_order_relaxed);
}

void CSoundSource::EndBendDown() {
  if (!FBendDown.exchange(0, std::memory_order_relaxed)) return;
  SetPitch(FBendSavedPitch.load(std::memory_order_relaxed));
  FJogBend.store(0, std::memory_order_relaxed);
}

void CSoundSource::EndBendUp() {
  if (!FBendUp.exchange(0, std::memory_order_relaxed)) return;
  SetPitch(FBendSavedPitch.load(std::memory_order_relaxed));
  FJogBend.store(0, std::memory_order_relaxed);
}

void CSoundSource::UpdatePitchBend() {
  const int down = FBendDown.load(std::memory_order_relaxed);
  if (down || FBendUp.load(std::memory_order_relaxed)) {
    const int direction = down ? -1 : 1;
    int step;
    if (FJogBend.load(std::memory_order_relaxed)) {
      step = direction * kJogBendStep;
    } else {
      // An accelerating ramp: 2 % more each tick, and a kick while small.
      const float limit = static_cast<float>(FBendLimit.load(std::memory_order_relaxed));
      const float current = FBendStep.load(std::memory_order_relaxed);
      float s = current * kBendGrowth;
      if (std::fabs(current) <= limit / 3) s += direction * kBendKick;
      s = std::clamp(s, -std::fabs(limit), std::fabs(limit));
      FBendStep.store(s, std::memory_order_relaxed);
      step = static_cast<int>(std::lrint(s));
    }
    SetPitch(FBendSavedPitch.load(std::memory_order_relaxed) + step);
  }
  // Jog bends end a few ticks after the last movement.
  struct TJogBend {
    std::atomic<int>& ticks;
    void (CSoundSource::*begin)();
    void (CSoundSource::*end)();
  };
  for (const TJogBend& j : {TJogBend{FJogBendDownTicks, &CSoundSource::BeginBendDown, &CSoundSource::EndBendDown},
                            TJogBend{FJogBendUpTicks, &CSoundSource::BeginBendUp, &CSoundSource::EndBendUp}}) {
    const int ticks = j.ticks.load(std::memory_order_relaxed);
    if (ticks == 0) {
      (this->*j.end)();
      j.ticks.store(-1, std::memory_order_relaxed);
    } else if (ticks > 0) {
      if (!FBendDown.load(std::memory_order_relaxed) && !FBendUp.load(std::memory_order_relaxed)) (this->*j.begin)();
      j.ticks.store(ticks - 1, std::memory_order_relaxed);
    }
  }
}

// --- mouse scratch (GUI thread; the updater follows up) ---

void CSoundSource::BeginScratch(int input, int relative) {
  const std::lock_guard<std::mutex> hold(FScratchLock);
  // A second press while scratching would take the scratch's own play state
  // as the one to restore.
  if (FJogScratch.load(std::memory_order_relaxed) || FScratching.load(std::memory_order_relaxed) ||
      FLoadPending.load(std::memory_order_acquire) || FSeekPending.load(std::memory_order_acquire))
    return;
  FScratchRelative.store(relative, std::memory_order_relaxed);
  FScratchTotal.store(0, std::memory_order_relaxed);
  FScratchStartInput.store(input, std::memory_order_relaxed);
  FScratchLastInput.store(input, std::memory_order_relaxed);
  FScratchStartPos.store(static_cast<int>(std::lrint(FPosition.load(std::memory_order_relaxed) - 0.5)),
                         std::memory_order_relaxed);
  const int playing = FPlaying.load(std::memory_order_relaxed);
  FScratchSavedPlay.store(playing, std::memory_order_relaxed);
  FThrowRamp.store(0, std::memory_order_relaxed);
  FScratchDelta.store(0, std::memory_order_relaxed);
  if (!playing) FScratchFromStop.store(1, std::memory_order_relaxed);
  FPlaying.store(1, std::memory_order_relaxed);
  FTargetRate.store(0.0, std::memory_order_relaxed);
  FScratching.store(1, std::memory_order_release);
}

void CSoundSource::ScratchMove(int input) {
  const std::lock_guard<std::mutex> hold(FScratchLock);
  if (!FScratching.load(std::memory_order_relaxed) || FJogScratch.load(std::memory_order_relaxed)) return;
  int64_t target;
  if (FScratchRelative.load(std::memory_order_relaxed)) {
    const int total = FScratchTotal.load(std::memory_order_relaxed) + input;
    FScratchTotal.store(total, std::memory_order_relaxed);
    FScratchDelta.store(0, std::memory_order_relaxed);
    target = static_cast<int64_t>(FScratchStartPos.load(std::memory_order_relaxed)) + total;
  } else {
    FScratchDelta.store(FScratchLastInput.load(std::memory_order_relaxed) - input, std::memory_order_relaxed);
    FScratchLastInput.store(input, std::memory_order_relaxed);
    // Moving towards smaller coordinates plays forwards.
    target = FScratchStartPos.load(std::memory_order_relaxed) +
             static_cast<int64_t>(FScratchStartInput.load(std::memory_order_relaxed) - input) * kPixelFrames;
  }
  target = std::clamp<int64_t>(target, 0, std::max(0, FLength.load(std::memory_order_relaxed) - 1));
  FTargetRate.store((target - FPosition.load(std::memory_order_relaxed)) / kMouseFollowFrames,
                    std::memory_order_relaxed);
}

void CSoundSource::ReleaseScratch() {
  const std::lock_guard<std::mutex> hold(FScratchLock);
  if (!FScratching.load(std::memory_order_relaxed) || FJogScratch.load(std::memory_order_relaxed)) return;
  const double rate = std::fabs(FTargetRate.load(std::memory_order_relaxed));
  const int delta = std::abs(FScratchDelta.load(std::memory_order_relaxed));
  const int keyLock = FKeyLock.load(std::memory_order_relaxed);
  if (FScratchSavedPlay.load(std::memory_order_relaxed)) {
    if (rate > 1.5 && delta > 14 && !keyLock) FThrowRamp.store(1, std::memory_order_relaxed);
  } else if (rate > 0.25 && delta > 20) {
    // A flick starts a paused deck.
    if (!keyLock) FThrowRamp.store(1, std::memory_order_relaxed);
    FScratchSavedPlay.store(1, std::memory_order_relaxed);
  }
  FTargetRate.store(FNominalRate.load(std::memory_order_relaxed), std::memory_order_relaxed);
  FScratching.store(0, std::memory_order_release);
  FPlaying.store(FScratchSavedPlay.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void CSoundSource::UpdateScratch(int maxFollowTicks) {
  const std::lock_guard<std::mutex> hold(FScratchLock);
  if (!FScratching.load(std::memory_order_relaxed)) return;
  const int last = std::max(0, FLength.load(std::memory_order_relaxed) - 1);
  const double position = FPosition.load(std::memory_order_relaxed);
  if (!FJogScratch.load(std::memory_order_relaxed)) {
    // The deck keeps moving towards the hand while the mouse stands still.
    const int64_t start = FScratchStartPos.load(std::memory_order_relaxed);
    const int64_t target = std::clamp<int64_t>(
        FScratchRelative.load(std::memory_order_relaxed)
            ? start + FScratchTotal.load(std::memory_order_relaxed)
            : start + static_cast<int64_t>(FScratchStartInput.load(std::memory_order_relaxed) -
                                           FScratchLastInput.load(std::memory_order_relaxed)) *
                          kPixelFrames,
        0, last);
    FTargetRate.store((target - position) / kMouseFollowFrames, std::memory_order_relaxed);
    return;
  }
  const double target = std::clamp<double>(
      std::rint(FJogAccum.load(std::memory_order_relaxed) * kJogFrames + FScratchStartPos.load(std::memory_order_relaxed)),
      0, last);
  const int follow = FJogFollow.fetch_add(1, std::memory_order_relaxed) + 1;
  FTargetRate.store((target - position) / kJogFollowFrames, std::memory_order_relaxed);
  if (follow > maxFollowTicks && !FJogTouch.load(std::memory_order_relaxed)) {
    EndJogScratchLocked();
    FJogFollow.store(0, std::memory_order_relaxed);
  }
}

// --- jog wheels (GUI thread) ---

void CSoundSource::BeginJogScratch() {
  const std::lock_guard<std::mutex> hold(FScratchLock);
  BeginJogScratchLocked();
}

void CSoundSource::EndJogScratch() {
  const std::lock_guard<std::mutex> hold(FScratchLock);
  EndJogScratchLocked();
}

void CSoundSource::BeginJogScratchLocked() {
  if (FScratching.load(std::memory_order_relaxed)) return;
  FJogScratch.store(1, std::memory_order_relaxed);
  FJogSearchAccum.store(0, std::memory_order_relaxed);
  FJogFollow.store(0, std::memory_order_relaxed);
  FScratchStartInput.store(0, std::memory_order_relaxed);
  FScratchStartPos.store(static_cast<int>(std::floor(FPosition.load(std::memory_order_relaxed))),
                         std::memory_order_relaxed);
  const int playing = FPlaying.load(std::memory_order_relaxed);
  FScratchSavedPlay.store(playing, std::memory_order_relaxed);
  FThrowRamp.store(0, std::memory_order_relaxed);
  if (!playing) FScratchFromStop.store(1, std::memory_order_relaxed);
  FPlaying.store(1, std::memory_order_relaxed);
  FTargetRate.store(0.0, std::memory_order_relaxed);
  FJogDir.store(-1, std::memory_order_relaxed);
  FScratching.store(1, std::memory_order_release);
}

void CSoundSource::EndJogScratchLocked() {
  if (!FJogScratch.load(std::memory_order_relaxed)) return;
  FTargetRate.store(FNominalRate.load(std::memory_order_relaxed), std::memory_order_relaxed);
  FPlaying.store(FScratchSavedPlay.load(std::memory_order_relaxed), std::memory_order_relaxed);
  FScratching.store(0, std::memory_order_release);
  FJogScratch.store(0, std::memory_order_relaxed);
  FJogAccum.store(0.0f, std::memory_order_relaxed);
  FJogSearchAccum.store(0, std::memory_order_relaxed);
}

void CSoundSource::JogHold(int touched) {
  const std::lock_guard<std::mutex> hold(FScratchLock);
  FJogTouch.store(touched, std::memory_order_relaxed);
  if (touched)
    BeginJogScratchLocked();
  else
    EndJogScratchLocked();
}

void CSoundSource::JogSearch(int ticks, int ticksPerTurn) {
  int sum = FJogSearchAccum.load(std::memory_order_relaxed);
  if (DeckRateSign(sum) != DeckRateSign(ticks)) sum = 0;
  sum += ticks;
  // A wheel that reports no resolution counts one tick per turn.
  if (std::fabs(static_cast<double>(sum) / std::max(ticksPerTurn, 1)) > kJogSearchTurn) {
    if (sum < 0)
      SkipBarBack();
    else
      SkipBarForward();
    sum = 0;
  }
  FJogSearchAccum.store(sum, std::memory_order_relaxed);
}

void CSoundSource::JogMove(int value, int previous, int encoderType, int forceScratch, int ticksPerTurn) {
  if (FLoadPending.load(std::memory_order_acquire) || FSeekPending.load(std::memory_order_acquire)) return;
  const std::lock_guard<std::mutex> hold(FScratchLock);
  FJogSearchAccum.store(0, std::memory_order_relaxed);
  int dir = 0;  // 1: backwards
  int v = 0;
  if (previous == kSignedTicks) {
    dir = value < 0;
    v = std::max(1, std::abs(value) * 22 * 88 / std::max(ticksPerTurn, 4));
    FJogDir.store(dir, std::memory_order_relaxed);
  } else if (encoderType == 0x2) {
    dir = value < 64;
    v = value < 64 ? (64 - value) * 10 : value * 10 - 640;
  } else if (encoderType == 0x8000) {
    dir = value < 64;
    v = std::abs(value - 64) * 3;
  } else if (encoderType == 0x10000 || encoderType == 0x100000) {
    dir = value < 64;
    v = value < 64 ? (64 - value) * 6 : value * 6 - 384;
  } else {
    // An absolute 7-bit position: a step of more than 96 wrapped around.
    const int diff = value - previous;
    dir = (diff < 0 && -diff <= 96) || diff > 96;
    if (diff != 0 && std::abs(diff) < 70) {
      v = std::abs(diff) * 6;
    } else if (diff == 0) {
      if (value == 64) {
        dir = 1;
        v = 10;
      } else if (value == 65) {
        dir = 0;
        v = 10;
      } else {
        dir = FJogDir.load(std::memory_order_relaxed) != 0;
      }
    }
  }

  if (FJogScratch.load(std::memory_order_relaxed)) {
    const float speed = v > 0 ? static_cast<float>(v) : kDefaultJogSpeed;
    FJogSpeed.store(speed, std::memory_order_relaxed);
    const float accum = FJogAccum.load(std::memory_order_relaxed) + (dir ? -speed : speed);
    FJogAccum.store(accum, std::memory_order_relaxed);
    const double target = std::clamp<double>(std::rint(accum * kJogFrames + FScratchStartPos.load(std::memory_order_relaxed)),
                                             0, std::max(0, FLength.load(std::memory_order_relaxed) - 1));
    FJogFollow.store(previous == kSignedTicks ? kJogTicksFollow : kJogValueFollow, std::memory_order_relaxed);
    FTargetRate.store((target - FPosition.load(std::memory_order_relaxed)) / kJogFollowFrames,
                      std::memory_order_relaxed);
    return;
  }
  if (!FPlaying.load(std::memory_order_relaxed) || FScratchMode.load(std::memory_order_relaxed) || forceScratch) {
    BeginJogScratchLocked();
    FJogFollow.store(kJogValueFollow, std::memory_order_relaxed);
    return;
  }
  // Playing outside scratch mode: the jog bends the pitch for a few GUI ticks.
  std::atomic<int>& other = dir ? FJogBendUpTicks : FJogBendDownTicks;
  std::atomic<int>& mine = dir ? FJogBendDownTicks : FJogBendUpTicks;
  if (other.load(std::memory_order_relaxed) > 0) other.store(1, std::memory_order_relaxed);
  mine.store(kJogBendTicks, std::memory_order_relaxed);
  FJogBend.store(1, std::memory_order_relaxed);
}
