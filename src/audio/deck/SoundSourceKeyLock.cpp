// Key lock through Rubber Band: the deck's key-lock thread stretches the
// cached song ahead of the play position into one of two rings of stereo
// float frames; the audio thread only copies from them. The stretcher's
// output goes straight into the ring's slots past the published range
// (pending frames) and enters the range a chunk at a time.
//
// Rings: one producer (the key-lock thread, under FMutex) and one consumer
// (the audio thread, no lock). A ring's range (start, end, read, fill, ratio,
// pitch) is published through a sequence counter, so the consumer always sees
// one consistent range. The producer writes only slots outside the published
// range; before it overwrites slots of the range (oldest frames when the ring
// is full, or a reset) it first publishes a range without them and then waits
// until the consumer is not inside a copy (FReading).
#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "audio/deck/SoundSource.h"
#include "audio/deck/SoundSourceParts.h"
#include "common/DebugLog.h"
#include "common/QVThread.h"
#include "effects/CpuFeatures.h"

namespace {
constexpr int kChunkFrames = 22050;
// Pending frames never exceed one second; with them the ring still holds
// 16 s of published frames before it drops the oldest.
constexpr int kPendingFrames = 44100;
constexpr int kRingCap = 705600 + kPendingFrames - kChunkFrames;  // stereo frames
constexpr int kWorkFrames = 8820;
constexpr int kAheadFrames = 44100;
constexpr int kRingFadeFrames = 88;
constexpr double kSlowestRatio = 0.5;
// The position advances by frames x ratio in doubles, so the ring offset it
// gives may land a hair below a whole frame; within this it is that frame.
constexpr double kOffsetSlack = 1e-4;

// The ring frame that plays song frame songFrame, start and ratio those of
// the ring's range.
int RingOffset(double songFrame, double start, double ratio) {
  const double q = (songFrame - start) / ratio;
  const double whole = std::nearbyint(q);
  return static_cast<int>(std::fabs(q - whole) < kOffsetSlack ? whole : std::floor(q));
}

// frames of the seam's cross-fade from old into out, done of total frames
// faded before; the weights add up to one.
void SeamFade(float* out, const float* old, int frames, int done, int total) {
  for (int j = 0; j < frames; ++j) {
    const double s = std::sin((done + j) * M_PI / (2.0 * total));
    const float wNew = static_cast<float>(s * s);
    out[2 * j] = wNew * out[2 * j] + (1 - wNew) * old[2 * j];
    out[2 * j + 1] = wNew * out[2 * j + 1] + (1 - wNew) * old[2 * j + 1];
  }
}
}  // namespace

struct CSoundSource::TKeyLockState {
  struct TRing {
    std::unique_ptr<float[]> FStretchBuf;  // kRingCap stereo frames
    std::atomic<unsigned> FSeq{0};         // odd while the range changes
    std::atomic<double> FRingStart{0.0};
    std::atomic<double> FRingEnd{0.0};
    std::atomic<int> FRingRead{0};
    std::atomic<int> FRingFill{0};
    std::atomic<double> FRingRatio{1.0};
    std::atomic<double> FRingPitch{0.0};
    int FRingFeed = 0;  // key-lock thread only
    // Frames stretched into the slots right after the range, not published
    // yet; under FMutex.
    int FPending = 0;
  };
  struct TRange {
    double start = 0.0, end = 0.0;
    int read = 0, fill = 0;
    double ratio = 1.0, pitch = 0.0;
  };

  std::unique_ptr<RubberBand::RubberBandStretcher> FStretcher;
  // Held by the tick for its whole body and by ResetKeyLock: a song open
  // never resets the stretcher or a ring under a running tick.
  std::mutex FMutex;
  TRing FRings[2];
  std::atomic<int> FRingCur{0};
  std::atomic<int> FReading{0};  // the audio thread is inside a ring copy
  // Key-lock thread: output frames still to drop after a restart (the
  // stretcher's start delay) and the work arrays.
  int FDiscard = 0;
  float FLeft[kWorkFrames];
  float FRight[kWorkFrames];
  // Audio thread only.
  int FRingLast = 0;
  float FOld[2 * kSourceMaxFrames];
  // Loop seam: frames of the cross-fade still to play, its length, where the
  // play would have gone on past the loop end relative to the position, and
  // the frames read from there.
  int FSeamLeft = 0;
  int FSeamFrames = kDeckLoopSeamFrames;
  double FSeamOffset = 0.0;
  float FSeam[2 * kSourceMaxFrames];

  // The range as the consumer sees it: ok is false while it changes.
  static TRange Load(const TRing& r, bool* ok) {
    const unsigned s1 = r.FSeq.load(std::memory_order_seq_cst);
    const TRange v = Current(r);
    std::atomic_thread_fence(std::memory_order_acquire);
    *ok = !(s1 & 1u) && s1 == r.FSeq.load(std::memory_order_relaxed);
    return v;
  }

  // The range as last published; on the producer side always consistent.
  static TRange Current(const TRing& r) {
    TRange v;
    v.start = r.FRingStart.load(std::memory_order_relaxed);
    v.end = r.FRingEnd.load(std::memory_order_relaxed);
    v.read = r.FRingRead.load(std::memory_order_relaxed);
    v.fill = r.FRingFill.load(std::memory_order_relaxed);
    v.ratio = r.FRingRatio.load(std::memory_order_relaxed);
    v.pitch = r.FRingPitch.load(std::memory_order_relaxed);
    return v;
  }

  static void Publish(TRing& r, const TRange& v) {
    const unsigned s = r.FSeq.load(std::memory_order_relaxed);
    r.FSeq.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    r.FRingStart.store(v.start, std::memory_order_relaxed);
    r.FRingEnd.store(v.end, std::memory_order_relaxed);
    r.FRingRead.store(v.read, std::memory_order_relaxed);
    r.FRingFill.store(v.fill, std::memory_order_relaxed);
    r.FRingRatio.store(v.ratio, std::memory_order_relaxed);
    r.FRingPitch.store(v.pitch, std::memory_order_relaxed);
    r.FSeq.store(s + 2, std::memory_order_seq_cst);
  }

  // After a Publish that took slots out of the range: once the consumer is
  // outside a copy, no copy can still use them.
  void WaitForReader() const {
    while (FReading.load(std::memory_order_seq_cst)) std::this_thread::yield();
  }
};

void CSoundSource::TKeyLockStateDeleter::operator()(TKeyLockState* state) const { delete state; }

void CSoundSource::InitKeyLock() {
  auto state = std::make_unique<TKeyLockState>();
  using RB = RubberBand::RubberBandStretcher;
  state->FStretcher = std::make_unique<RB>(
      kSourceRate, 2,
      RB::OptionProcessRealTime | RB::OptionStretchPrecise | RB::OptionThreadingNever | RB::OptionChannelsTogether,
      1.0, 1.0);
  state->FStretcher->setMaxProcessSize(kWorkFrames);
  for (auto& ring : state->FRings) {
    // Slots are written before they enter a ring's range, so the pages are
    // only touched once the key lock is used.
    ring.FStretchBuf.reset(new float[2 * static_cast<std::size_t>(kRingCap)]);
  }
  FKeyLockState.reset(state.release());
}

int CSoundSource::KeyLockThreadProc(void* deck) {
  static thread_local bool prepared = false;
  if (!prepared) {
    SetThreadDenormalMode();
    prepared = true;
  }
  static_cast<CSoundSource*>(deck)->KeyLockTick();
  return 0;
}

int CSoundSource::SetHighQualityTimeStretch(int on) {
  on = on ? 1 : 0;
  if (FHighQuality.exchange(on, std::memory_order_relaxed) != on && on && FKeyLockThread) FKeyLockThread->Wake();
  return on;
}

void CSoundSource::SetKeyShift(int cents) {
  FKeyShift.store(cents, std::memory_order_relaxed);
  FKLPitch.store(std::pow(2.0, cents / 1200.0), std::memory_order_relaxed);
}

int CSoundSource::GetSongKey() {
  // The loader and the analysis write the record under the deck lock.
  FLock.LockShared();
  const int key = FSongRecord.FPitchKey;
  FLock.UnlockShared();
  return key >= 0 && key <= 24 ? key : 0;
}

int CSoundSource::GetShiftedKey() { return ShiftedKey(GetSongKey(), FKeyShift.load(std::memory_order_relaxed)); }

int CSoundSource::ShiftedKey(int songKey, int cents) {
  if (songKey < 1 || songKey > 24) return 0;
  const int semitones = static_cast<int>(std::lrint(cents / 100.0));
  const int s = (((songKey - 1) % 12 + semitones) % 12 + 12) % 12;
  return s + 12 * ((songKey - 1) / 12) + 1;
}

int CSoundSource::GetKeyLockRing() const { return FKeyLockState->FRingCur.load(std::memory_order_acquire); }

void CSoundSource::GetRingRange(int ring, double* start, double* end) const {
  bool ok = false;
  TKeyLockState::TRange v;
  do v = FKeyLockState->Load(FKeyLockState->FRings[ring & 1], &ok);
  while (!ok);
  *start = v.start;
  *end = v.end;
}

void CSoundSource::ResetKeyLock(int ring) {
  TKeyLockState& s = *FKeyLockState;
  std::lock_guard<std::mutex> lock(s.FMutex);
  ResetRingLocked(ring);
}

void CSoundSource::ResetRingLocked(int ring) {
  TKeyLockState& s = *FKeyLockState;
  s.FStretcher->reset();
  for (int t = 0; t < 2; ++t) {
    if (ring != -1 && ring != t) continue;
    TKeyLockState::TRing& r = s.FRings[t];
    TKeyLockState::Publish(r, TKeyLockState::TRange{});
    r.FRingFeed = 0;
    r.FPending = 0;
  }
  s.WaitForReader();
  if (ring != -1) return;
  FKLRate.store(1.0, std::memory_order_relaxed);
  FKLRateApplied.store(1.0, std::memory_order_relaxed);
  FKLPitch.store(1.0, std::memory_order_relaxed);
  FKLPitchApplied.store(1.0, std::memory_order_relaxed);
  FKeyShift.store(0, std::memory_order_relaxed);
  s.FRingCur.store(0, std::memory_order_release);
  s.FStretcher->setPitchScale(1.0);
  s.FStretcher->setTimeRatio(1.0);
}

void CSoundSource::KeyLockTick() {
  TKeyLockState& s = *FKeyLockState;
  std::lock_guard<std::mutex> lock(s.FMutex);
  if (!FHighQuality.load(std::memory_order_relaxed) || FLength.load(std::memory_order_relaxed) <= 0 ||
      !FLoaded.load(std::memory_order_acquire) || !FSongReady.load(std::memory_order_acquire) ||
      FLoadPending.load(std::memory_order_acquire))
    return;
  const int a = s.FRingCur.load(std::memory_order_relaxed);
  const int b = 1 - a;
  const double pos = FPosition.load(std::memory_order_relaxed);
  // Slower rates are stretched as half speed.
  const double ratio = std::max(std::fabs(FKLRate.load(std::memory_order_relaxed)), kSlowestRatio);
  const double pitch = FKLPitch.load(std::memory_order_relaxed);
  int t = a;
  const bool switching = FKLRateApplied.load(std::memory_order_relaxed) != ratio ||
                         FKLPitchApplied.load(std::memory_order_relaxed) != pitch;
  if (switching) {
    t = b;
  } else {
    const TKeyLockState::TRange cur = TKeyLockState::Current(s.FRings[a]);
    if (cur.start <= pos && pos + kAheadFrames <= cur.end) return;
  }
  TKeyLockState::TRing& r = s.FRings[t];
  TKeyLockState::TRange v = TKeyLockState::Current(r);
  const bool restart = switching || v.fill == 0 || pos < v.start || pos > v.end + kChunkFrames;
  if (restart) {
    ResetRingLocked(t);
    // A quarter chunk before the position.
    v = TKeyLockState::TRange{};
    v.start = v.end = std::floor(std::max(0.0, pos - ratio * kChunkFrames * 0.25));
    v.ratio = ratio;
    v.pitch = pitch;
    TKeyLockState::Publish(r, v);
    FKLRateApplied.store(ratio, std::memory_order_relaxed);
    FKLPitchApplied.store(pitch, std::memory_order_relaxed);
    s.FStretcher->setTimeRatio(1.0 / ratio);
    s.FStretcher->setPitchScale(pitch);
  }
  // A full ring drops its oldest frames to make room for the pending ones;
  // they leave the range before they are overwritten.
  const int drop = std::max(0, v.fill + kPendingFrames - kRingCap);
  if (drop > 0) {
    v.read = (v.read + drop) % kRingCap;
    v.fill -= drop;
    v.start += v.ratio * drop;
    TKeyLockState::Publish(r, v);
    s.WaitForReader();
  }
  StretchChunk(t, kChunkFrames, restart, static_cast<int>(v.end));
  if (r.FPending < kChunkFrames) {
    // The stretcher gave too little: a switch is built again next tick.
    if (switching) FKLRateApplied.store(-1.0, std::memory_order_relaxed);
    return;
  }
  // The range advances with the ratio the ring was made with.
  r.FPending -= kChunkFrames;
  v.fill += kChunkFrames;
  v.end += v.ratio * kChunkFrames;
  TKeyLockState::Publish(r, v);
  if (switching) s.FRingCur.store(t, std::memory_order_release);
}

void CSoundSource::StretchChunk(int t, int frames, int reset, int feedFrom) {
  TKeyLockState& s = *FKeyLockState;
  TKeyLockState::TRing& r = s.FRings[t & 1];
  RubberBand::RubberBandStretcher& rb = *s.FStretcher;
  float* channels[2] = {s.FLeft, s.FRight};
  if (reset) {
    r.FRingFeed = feedFrom;
    rb.reset();
    r.FPending = 0;
    // Real-time mode leaves the start alignment to the caller: silence
    // ahead of the input and the start delay dropped from the output keep
    // output frame 0 on input frame feedFrom.
    std::fill(s.FLeft, s.FLeft + kWorkFrames, 0.0f);
    std::fill(s.FRight, s.FRight + kWorkFrames, 0.0f);
    for (int pad = static_cast<int>(rb.getPreferredStartPad()); pad > 0; pad -= kWorkFrames)
      rb.process(channels, static_cast<std::size_t>(std::min(pad, kWorkFrames)), false);
    s.FDiscard = static_cast<int>(rb.getStartDelay());
  }
  const int length = FLength.load(std::memory_order_relaxed);
  // Each pass either feeds or takes output; the bound only guards against a
  // stretcher that does neither.
  float* buf = r.FStretchBuf.get();
  const TKeyLockState::TRange v = TKeyLockState::Current(r);
  for (int pass = 0; r.FPending < frames && pass < 100000; ++pass) {
    const int required = static_cast<int>(std::min<std::size_t>(rb.getSamplesRequired(), kWorkFrames));
    if (required > 0) {
      const int inSong = std::clamp(length - r.FRingFeed, 0, required);
      ReadFramesPlanar(r.FRingFeed, inSong, s.FLeft, s.FRight);
      std::fill(s.FLeft + inSong, s.FLeft + required, 0.0f);
      std::fill(s.FRight + inSong, s.FRight + required, 0.0f);
      r.FRingFeed += required;
      rb.process(channels, static_cast<std::size_t>(required), false);
    }
    const int available = rb.available();
    if (available <= 0) {
      if (required <= 0) break;
      continue;
    }
    const int room = kPendingFrames - r.FPending;
    const int take = std::min({available, kWorkFrames, room});
    if (take <= 0) break;
    const int got = static_cast<int>(rb.retrieve(channels, static_cast<std::size_t>(take)));
    const int skip = std::min(got, s.FDiscard);
    s.FDiscard -= skip;
    // Interleaved into the slots after the range and the pending frames.
    int at = (v.read + v.fill + r.FPending) % kRingCap;
    for (int k = skip; k < got;) {
      const int n = std::min(got - k, kRingCap - at);
      float* o = buf + 2 * static_cast<std::size_t>(at);
      const float* left = s.FLeft + k;
      const float* right = s.FRight + k;
      for (int i = 0; i < n; ++i) {
        o[2 * i] = left[i];
        o[2 * i + 1] = right[i];
      }
      k += n;
      at = (at + n) % kRingCap;
    }
    r.FPending += got - skip;
  }
}

// --- audio thread ---

double CSoundSource::KeyLockTargetRate() const {
  const int direction = FPlayDirection.load(std::memory_order_relaxed) < 0 ? -1 : 1;
  return direction * std::max(std::fabs(FKLRate.load(std::memory_order_relaxed)), kSlowestRatio);
}

int CSoundSource::ReadRing(float* out, int frames, double songFrame, int ring) {
  double ratio = 0.0;
  return ReadRingAt(out, frames, songFrame, ring, &ratio);
}

int CSoundSource::ReadRingAt(float* out, int frames, double songFrame, int ring, double* ratio) {
  TKeyLockState& s = *FKeyLockState;
  const TKeyLockState::TRing& r = s.FRings[ring & 1];
  if (frames <= 0) return 0;
  s.FReading.store(1, std::memory_order_seq_cst);
  bool ok = false;
  const TKeyLockState::TRange v = s.Load(r, &ok);
  // The frames read reach frames x ratio song frames past songFrame.
  ok = ok && v.fill > 0 && songFrame >= v.start && songFrame + frames * v.ratio < v.end;
  const int offset = ok ? RingOffset(songFrame, v.start, v.ratio) : 0;
  ok = ok && offset + frames <= v.fill;
  if (ok) {
    const float* buf = r.FStretchBuf.get();
    const int at = (v.read + offset) % kRingCap;
    const int first = std::min(frames, kRingCap - at);
    std::memcpy(out, buf + 2 * static_cast<std::size_t>(at), sizeof(float) * 2 * first);
    if (first < frames) std::memcpy(out + 2 * first, buf, sizeof(float) * 2 * (frames - first));
    *ratio = v.ratio;
  }
  s.FReading.store(0, std::memory_order_release);
  return ok ? 1 : 0;
}

double CSoundSource::ReadStretched(float* out, int n, int advance) {
  const TPositionRead read = ReadPosition();
  double pos = read.at;
  const double ratio = ReadStretchedAt(out, n, advance, pos);
  if (advance) CommitPosition(read, pos);
  return ratio;
}

double CSoundSource::ReadStretchedAt(float* out, int n, int advance, double& pos) {
  TKeyLockState& s = *FKeyLockState;
  const int c = s.FRingCur.load(std::memory_order_acquire);
  const TKeyLockState::TRing& ring = s.FRings[c];
  double ratio = ring.FRingRatio.load(std::memory_order_relaxed);
  const int direction = FPlayDirection.load(std::memory_order_relaxed) < 0 ? -1 : 1;
  if (advance) {
    FRate.store(direction * ratio, std::memory_order_relaxed);
    FRampTarget.store(direction * ratio, std::memory_order_relaxed);
    FKLRenderPitch.store(ring.FRingPitch.load(std::memory_order_relaxed), std::memory_order_relaxed);
  }
  const std::size_t bytes = sizeof(float) * 2 * static_cast<std::size_t>(n);
  if (direction < 0) {
    if (!ReadRingAt(out, n, pos - n, c, &ratio)) std::memset(out, 0, bytes);
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
      std::swap(out[2 * i], out[2 * j]);
      std::swap(out[2 * i + 1], out[2 * j + 1]);
    }
    if (advance) pos -= ratio * n;
    s.FRingLast = c;
    return ratio;
  }
  int ok;
  if (c == s.FRingLast) {
    ok = ReadRingAt(out, n, pos, c, &ratio);
    if (!ok) {
      DebugLog("dsp thread wake now");
      std::memset(out, 0, bytes);
      if (FKeyLockThread) FKeyLockThread->Wake();
    }
  } else {
    // The ring changed (new rate or key): fade from the old one.
    double old = 0.0;
    if (!ReadRingAt(s.FOld, n, pos, s.FRingLast, &old)) std::memset(s.FOld, 0, bytes);
    ok = ReadRingAt(out, n, pos, c, &ratio);
    if (!ok) std::memset(out, 0, bytes);
    const int m = std::min(n, kRingFadeFrames);
    for (int v = 0; v < 2 * m; ++v) {
      const float w = static_cast<float>(v) / (2 * m);
      out[v] = w * out[v] + (1 - w) * s.FOld[v];
    }
  }
  if (advance && ok) pos += n * ratio;
  s.FRingLast = c;
  return ratio;
}

void CSoundSource::BlendKeyLockSeam(float* out, int n, double start) {
  TKeyLockState& s = *FKeyLockState;
  if (s.FSeamLeft <= 0) return;
  const int m = std::min(n, s.FSeamLeft);
  double ratio = 0.0;
  // Without the frames past the loop end (a ring switch) the fade ends.
  if (!ReadRingAt(s.FSeam, m, start + s.FSeamOffset, s.FRingCur.load(std::memory_order_acquire), &ratio)) {
    s.FSeamLeft = 0;
    return;
  }
  SeamFade(out, s.FSeam, m, s.FSeamFrames - s.FSeamLeft, s.FSeamFrames);
  s.FSeamLeft -= m;
}

void CSoundSource::WrapKeyLockSeam(float* out, int n, int k, double continuation, int loopStart, int loopLength) {
  TKeyLockState& s = *FKeyLockState;
  // The last k frames went on past the loop end: they fade into the loop
  // start, the rest of the fade follows in the next calls.
  s.FSeamOffset = continuation - loopStart;
  s.FSeamFrames = std::max(1, std::min(kDeckLoopSeamFrames, loopLength / 2));
  s.FSeamLeft = s.FSeamFrames;
  if (k <= 0) return;
  float* tail = out + 2 * (n - k);
  double ratio = 0.0;
  if (!ReadRingAt(s.FOld, k, loopStart, s.FRingCur.load(std::memory_order_acquire), &ratio))
    std::memset(s.FOld, 0, sizeof(float) * 2 * static_cast<std::size_t>(k));
  std::memcpy(s.FSeam, tail, sizeof(float) * 2 * static_cast<std::size_t>(k));
  std::memcpy(tail, s.FOld, sizeof(float) * 2 * static_cast<std::size_t>(k));
  const int m = std::min(k, s.FSeamFrames);
  SeamFade(tail, s.FSeam, m, 0, s.FSeamFrames);
  s.FSeamLeft -= m;
}

void CSoundSource::RenderKeyLock(float* out, int n, int advance) {
  if (n <= 0) return;
  const std::size_t bytes = sizeof(float) * 2 * static_cast<std::size_t>(n);
  if (n > kSourceMaxFrames) {
    std::memset(out, 0, bytes);
    return;
  }
  // The render's own copy of the position; a jump stored meanwhile wins.
  const TPositionRead read = ReadPosition();
  double pos = read.at;
  const double timecode = FTimecodeTarget.exchange(-1.0, std::memory_order_relaxed);
  if (timecode >= 0) pos = timecode;
  const double p0 = pos;
  const int length = FLoaded.load(std::memory_order_acquire) ? FLength.load(std::memory_order_relaxed) : 0;
  if (length <= 0 || !FPlaying.load(std::memory_order_relaxed) || p0 >= length - 1) {
    std::memset(out, 0, bytes);
    if (length > 0 && p0 >= length - 1) {
      pos = length - 1;
      FPlaying.store(0, std::memory_order_relaxed);
    }
    CommitPosition(read, pos);
    return;
  }
  TKeyLockState& s = *FKeyLockState;
  // A render that does not advance leaves the seam as it was.
  const int seamLeft = s.FSeamLeft, seamFrames = s.FSeamFrames;
  const double seamOffset = s.FSeamOffset;
  // Loop: pending edits and exits first, then a position outside the loop
  // wraps into it.
  if (FScratching.load(std::memory_order_relaxed) || !StepLoopKeyLock(pos, n)) {
    const double start = pos;
    ReadStretchedAt(out, n, advance, pos);
    if (advance) BlendKeyLockSeam(out, n, start);
  } else {
    const int loopStart = FLoopStart.load(std::memory_order_relaxed);
    const int loopEnd = FLoopEnd.load(std::memory_order_relaxed);
    const double start = pos;
    const double r = ReadStretchedAt(out, n, advance, pos);
    if (advance) BlendKeyLockSeam(out, n, start);
    const double pe = start + n * r;
    if (pe > loopEnd && r > 0) {
      const int k = std::min(n - 1, static_cast<int>(std::lrint((pe - loopEnd) / r)));
      WrapKeyLockSeam(out, n, std::max(k, 0), start + (n - std::max(k, 0)) * r, loopStart,
                      FLoopLength.load(std::memory_order_relaxed));
      // The frames from the loop start have been played already.
      pos = loopStart + std::max(k, 0) * r;
      FLoopPassCount.fetch_add(1, std::memory_order_relaxed);
    }
  }
  if (!advance) {
    s.FSeamLeft = seamLeft;
    s.FSeamFrames = seamFrames;
    s.FSeamOffset = seamOffset;
    CommitPosition(read, p0);
  } else if (!CommitPosition(read, pos)) {
    s.FSeamLeft = 0;
  }
}
