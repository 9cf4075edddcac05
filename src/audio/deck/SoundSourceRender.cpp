// The deck's render, on the audio device thread: no allocation, no lock, no
// logging. Block pointers are looked up once per block and kept for the call;
// a block found during a call stays allocated until the call ends.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/deck/SoundSource.h"
#include "audio/deck/SoundSourceParts.h"
#include "common/QVThread.h"

namespace {

// Turns the song position into stereo output, as floats or as 16-bit values, and moves the
// position on. Render picks the key-lock or the direct path and blends the two on the call where
// the choice changes. RenderDirectPath copies the shared atomics into a TRenderState, steps rate,
// position and loop once per output frame, samples the cached blocks, then writes the state back.
// The position goes back through CommitPosition, so a jump made by another thread during the call
// is kept.
constexpr int kPathFadeFrames = 44;
// A grain lasts 3528 output frames, 80 ms at 44,100 Hz. Its last 400 frames, grain positions 3128
// to 3527, fade over to the place where the next grain starts.
constexpr int kGrainFrames = 3528;
constexpr int kGrainFade = 400;
// The coarse lag search walks -148 to 148 in steps of 4; the fine search of 3 either side then
// reaches the lags in between.
constexpr int kLagRange = 150;
constexpr int kFineLag = 3;
// Rate ramps: frames per unit of rate change.
constexpr double kThrowDivisor = 75000.0;
// The step is the whole rate difference divided by this, so a brake takes 62500 frames from any
// starting rate.
constexpr double kBrakeDivisor = 62500.0;
constexpr double kExternalDivisor = 1000.0;


// Frame indices wrap into [0, length) from either side.
int WrapFrame(int64_t frame, int length) {
  // The remainder takes the sign of the frame: with a length of 100, frame -3 gives -3 and becomes
  // 97. The length must be above 0.
  const int64_t m = frame % length;
  return static_cast<int>(m < 0 ? m + length : m);
}

// Cubic between y1 at t = 0 and y2 at t = 1; the slopes there are half the difference of the
// neighbours on either side, which makes successive segments join without a kink.
float CatmullRom(float y0, float y1, float y2, float y3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return y1 * (2 * t3 - 3 * t2 + 1) + y2 * (3 * t2 - 2 * t3) + (y2 - y0) * 0.5f * (t3 - 2 * t2 + t) +
         (y3 - y1) * 0.5f * (t3 - t2);
}

float Linear(float a, float b, float t) { return (1.0f - t) * a + t * b; }

// FadeIn and FadeOut are sine and cosine squared, so they sum to 1 for the same x: at 0.25 they
// give about 0.146 and 0.854. Similar material therefore keeps its level through a fade.
float FadeIn(double x) {
  const double s = std::sin(x * M_PI / 2);
  return static_cast<float>(s * s);
}

float FadeOut(double x) {
  const double c = std::cos(x * M_PI / 2);
  return static_cast<float>(c * c);
}

// Reads frames of one render call through the cache, remembering the block
// last used.
class TFrameReader {
 public:
  TFrameReader(const CDeckBlockCache& cache, int length) : FCache(cache), FLength(length) {}
  // Raw 16-bit values; 0 outside the song or for an absent block.
  void Get(int frame, int16_t& left, int16_t& right) {
    left = right = 0;
    if (frame < 0 || frame >= FLength) return;
    const int index = frame / kDeckBlockFrames;
    // An absent block is remembered as well, so its lookup is not repeated for each frame. The
    // starting index -1 matches no valid frame and forces the first lookup.
    if (index != FIndex) {
      FIndex = index;
      FBlock = FCache.Block(index);
    }
    if (!FBlock) return;
    const int16_t* s = FBlock->FSamples + 2 * (frame % kDeckBlockFrames);
    left = s[0];
    right = s[1];
  }
  void GetFloat(int frame, float& left, float& right) {
    int16_t l, r;
    Get(frame, l, r);
    left = l * kDeckSampleScale;
    right = r * kDeckSampleScale;
  }
  int Length() const { return FLength; }

 private:
  const CDeckBlockCache& FCache;
  int FLength;
  int FIndex = -1;
  const TSoundBlock* FBlock = nullptr;
};

// Ends the render in the cache on each return path. It must be created before the first block
// lookup and outlive the last use of a block pointer.
struct TRenderScope {
  explicit TRenderScope(CDeckBlockCache& cache) : FCache(cache) { FCache.BeginRender(); }
  ~TRenderScope() { FCache.EndRender(); }
  CDeckBlockCache& FCache;
};

}  // namespace

static_assert(kSourceMaxFrames >= kPathFadeFrames, "the path cross-fade fits in one call");

// Step 0 refreshes this deck's beat phase and step 1 compares it with the partner's, so step 0 has
// to run on both decks before step 1 runs on either.
void CSoundSource::PrepareRender(int step) {
  if (step == 0)
    ComputeBeatPhase();
  else if (step == 1)
    StepPhaseSync();
}

// ComputeBeatPhase and ApplyPhaseSync live with the tempo, StepLoop with the
// loops.

// RenderKeyLock, the stretched-audio path, lives with the key lock.

void CSoundSource::Render(float* out, int frames) {
  // The stretched path serves steady forward playing only. Scratch, throw, brake, cue return,
  // external control or a reverse direction all force the direct path.
  const int useKeyLock =
      FHighQuality.load(std::memory_order_relaxed) && FKeyLock.load(std::memory_order_relaxed) &&
      !FScratching.load(std::memory_order_relaxed) && !FScratchFromStop.load(std::memory_order_relaxed) &&
      !FThrowRamp.load(std::memory_order_relaxed) && !FReturnToCue.load(std::memory_order_relaxed) &&
      !FBrake.load(std::memory_order_relaxed) && !FExternalControl.load(std::memory_order_relaxed) &&
      FPlayDirection.load(std::memory_order_relaxed) >= 0;
  // On the call where the path changes, both paths render the same stretch. The outgoing one goes
  // to the scratch buffer with advance 0, so that only the new path moves the position.
  if (useKeyLock != FKeyLockPath && FHighQuality.load(std::memory_order_relaxed) && frames > 0 &&
      frames <= kSourceMaxFrames) {
    float* scratch = FPathScratch.get();
    if (useKeyLock) {
      RenderDirectPath<TRenderMode::Cubic>(scratch, nullptr, frames, 0);
      RenderKeyLock(out, frames, 1);
    } else {
      RenderKeyLock(scratch, frames, 0);
      RenderDirect(out, frames);
    }
    const int m = std::min(frames, kPathFadeFrames);
    for (int v = 0; v < 2 * m; ++v) {
      // The weight grows per sample, not per frame: with 44 frames it runs from 0 to 87/88 over 88
      // interleaved values, starting wholly on the old path.
      const float w = static_cast<float>(v) / (2 * m);
      out[v] = w * out[v] + (1 - w) * scratch[v];
    }
    FKeyLockPath = useKeyLock;
    return;
  }
  if (useKeyLock)
    RenderKeyLock(out, frames, 1);
  else
    RenderDirect(out, frames);
}

void CSoundSource::RenderDirect(float* out, int frames) {
  RenderDirectPath<TRenderMode::Cubic>(out, nullptr, frames, 1);
}

void CSoundSource::RenderDirectLinear(float* out, int frames) {
  RenderDirectPath<TRenderMode::Linear>(out, nullptr, frames, 1);
}

void CSoundSource::RenderInt16(short* out, int frames) {
  RenderDirectPath<TRenderMode::Int16>(nullptr, out, frames, 1);
}

CSoundSource::TPositionRead CSoundSource::ReadPosition() const {
  TPositionRead read;
  // The counter is read before the position. In the other order, a jump landing between the two
  // reads would go unnoticed, and CommitPosition would take it for a nudge.
  read.jumps = FJumps.load(std::memory_order_seq_cst);
  read.at = FPosition.load(std::memory_order_seq_cst);
  return read;
}

// Stores the position a render reached and returns 1, or returns 0 if a jump takes precedence.
// Read at 1000 and rendered to 1512, with a nudge to 1300 in between, the result is 1812. The
// counter is consulted only when the exchange fails.
int CSoundSource::CommitPosition(const TPositionRead& read, double to) {
  double from = read.at, seen = read.at;
  while (!FPosition.compare_exchange_weak(seen, to, std::memory_order_seq_cst)) {
    // An odd counter means the read fell inside a StorePosition, so it is unknown whether the
    // position was the old or the new one.
    if ((read.jumps & 1) || FJumps.load(std::memory_order_seq_cst) != read.jumps) return 0;
    // A beat jump or nudge: the played frames stay played, the move applies.
    to += seen - from;
    // A further failed exchange must add only the movement since this one. A spurious failure adds
    // 0.
    from = seen;
  }
  return 1;
}

void CSoundSource::StorePosition(double frame) {
  // Writers take turns, so the counter is odd exactly while one store is under way; two
  // overlapping stores could make it look even.
  std::lock_guard<std::mutex> hold(FJumpLock);
  FJumps.fetch_add(1, std::memory_order_seq_cst);
  FPosition.store(frame, std::memory_order_seq_cst);
  FJumps.fetch_add(1, std::memory_order_seq_cst);
}

// Sums the products of a stretch and the same stretch shifted by lag, over both channels.
// Out-of-song ranges and absent blocks give 0, which never beats the search's starting best of 0.
// The bounds use 64 bits so that start plus lag cannot overflow.
double CSoundSource::Correlate(int start, int count, int lag) {
  const int length = FLength.load(std::memory_order_relaxed);
  const int64_t first = std::min<int64_t>(start, static_cast<int64_t>(start) + lag);
  const int64_t last = std::max<int64_t>(start, static_cast<int64_t>(start) + lag) + count - 1;
  if (count <= 0 || first < 0 || last >= length) return 0.0;
  // Only the first and last frame of each stretch are checked, which is enough as long as a
  // stretch touches no more than two blocks.
  for (int64_t end : {static_cast<int64_t>(start), static_cast<int64_t>(start) + count - 1,
                      static_cast<int64_t>(start) + lag, static_cast<int64_t>(start) + lag + count - 1})
    if (!FCache.Block(static_cast<int>(end / kDeckBlockFrames))) return 0.0;
  // Each reader remembers one block. Two readers keep the stretches from evicting each other's
  // block when they lie in different ones.
  TFrameReader a(FCache, length), b(FCache, length);
  double sum = 0.0;
  for (int k = start; k < start + count; ++k) {
    float l1, r1, l2, r2;
    a.GetFloat(k, l1, r1);
    b.GetFloat(k + lag, l2, r2);
    sum += l1 * l2 + r1 * r2;
  }
  return sum;
}

// Above a rate of 0.6 normal playing has full level. Slower playing, and scratch, brake or
// external control at any rate, scale the level with the rate up to 1: a rate of 0.5 gives half
// the steps.
int CSoundSource::LevelFor(const TRenderState& s, double rate) {
  if (!s.scratching && !s.brake && std::fabs(rate) > 0.6 && !s.external) return kDeckLevelSteps;
  return static_cast<int>(std::lrint(std::min(std::fabs(rate), 1.0) * kDeckLevelSteps));
}

void CSoundSource::StepBrakeAndThrow(TRenderState& s) {
  // The plain load keeps the per-frame cost low; the exchange then consumes the request, so a
  // scratch from standstill starts once from rate 0 and silence.
  if (FScratchFromStop.load(std::memory_order_relaxed) && FScratchFromStop.exchange(0, std::memory_order_relaxed)) {
    s.rampTarget = 0.0;
    s.rate = 0.0;
    s.levelSteps = 0;
    s.level = 0.0f;
  }
  if (s.throwRamp) {
    s.rate = std::clamp(s.rate, -4.0, 4.0);
    s.levelSteps = LevelFor(s, s.rate);
    s.level = static_cast<float>(s.levelSteps) / kDeckLevelSteps;
  }
  // A brake cancels a throw and pulls the target to 0 before StepRateRamp looks at it. External
  // control overrides the brake.
  if (s.brake && !s.external) {
    s.throwRamp = 0;
    s.targetRate = 0.0;
  }
}

void CSoundSource::StepRateRamp(TRenderState& s) {
  // Normally the step is computed once per new target, which gives a straight ramp. During a throw
  // it is computed anew each frame from what remains, so the rate closes in ever more slowly.
  if (s.targetRate != s.rampTarget || s.throwRamp) {
    s.rampTarget = s.targetRate;
    const double d = s.targetRate - s.rate;
    s.rateStep = d;
    const bool inside = s.pos > 0 && s.pos < s.length - 1;
    if (!s.brake && !s.external && s.throwRamp) {
      if (inside) s.rateStep = d / kThrowDivisor;
    } else if (!s.brake && !s.external) {
      // The ramp lasts 500 to 2000 frames depending on the target: 500 towards 0, 1250 towards
      // 0.5, 2000 towards 1. At either end of the song the full difference is applied in one step.
      if (d != 0 && inside) s.rateStep = d / (std::clamp(10.0 * std::fabs(s.targetRate), 2.0, 8.0) * 250.0);
    } else if (s.brake && !s.external) {
      s.rateStep = d / kBrakeDivisor;
    } else {
      s.rateStep = d / kExternalDivisor;
    }
  }
  if (s.rampTarget != s.rate) {
    s.rate += s.rateStep;
    // The last step may pass the target; landing on it exactly ends the ramp and lets code that
    // compares rate and target see them equal.
    if ((s.rateStep > 0 && s.rate > s.rampTarget) || (s.rateStep < 0 && s.rate < s.rampTarget)) s.rate = s.rampTarget;
    // The shrinking throw steps would take very long to arrive, so the last 0.01 is skipped and
    // the throw ends here.
    if (s.throwRamp && std::fabs(s.rate - s.rampTarget) < 0.01) {
      s.rate = s.rampTarget;
      s.throwRamp = 0;
    }
    s.levelSteps = LevelFor(s, s.rate);
    s.level = static_cast<float>(s.levelSteps) / kDeckLevelSteps;
  }
}

// Keeps the pitch by moving one frame per output frame whatever the rate, and makes up the tempo
// by a skip at each grain end. The skip applied now was chosen one grain earlier, and sampleAt has
// already faded to its destination.
void CSoundSource::StepGrainKeyLock(TRenderState& s) {
  const int direction = DeckRateSign(s.rate);
  s.pos += direction;
  if (++FGrainPos >= kGrainFrames) {
    s.pos += FGrainSkip * direction;
    FGrainPos = 0;
    FBestLag = 0;
    double best = 0.0;
    // Frames the rate gains or loses over one grain: at 1.1 that is 353, at 0.9 it is -353.
    const int drift = static_cast<int>(std::lrint((std::fabs(s.rate) - 1) * kGrainFrames));
    const int s0 = drift - FPrevLag;
    FGrainSkip = s0;
    FSearchCentre = static_cast<int>(std::lrint(s.pos)) + kGrainFrames + kGrainFade * DeckRateSign(s0);
    for (int lag = -(kLagRange / 4) * 4; lag <= kLagRange; lag += 4) {
      const double c = Correlate(FSearchCentre, kGrainFade, lag - s0);
      if (c > best) best = c, FBestLag = lag;
    }
    // The centre is kept apart because FBestLag can change inside the fine search, which would
    // move the loop's end.
    FLagSearchCentre = FBestLag;
    for (int lag = FBestLag - kFineLag; lag <= FLagSearchCentre + kFineLag; ++lag) {
      const double c = Correlate(FSearchCentre, kGrainFade, lag - s0);
      if (c > best) best = c, FBestLag = lag;
    }
    // The shift needs the old FPrevLag, so it comes first. With drift 353, a previous best lag of
    // 20 and a new one of -12, the shift is 32 and the skip 385. Each grain takes back the
    // previous lag, so the corrections do not add up and the tempo holds.
    FLagShift = -(FPrevLag + FBestLag);
    FPrevLag = -FBestLag;
    FGrainSkip = FLagShift + drift;
  }
}

int CSoundSource::StopAtSongEnd(TRenderState& s) {
  if (s.pos <= s.length - 1 && s.pos >= 0) return 0;
  s.pos = s.pos < 0 ? 0.0 : s.length - 1;
  return 1;
}

int CSoundSource::StepLoopWrap(TRenderState& s) {
  const double before = s.pos;
  const int active = StepLoop(s.pos);
  // If the loop moved the position, the offset leads back to where playing would have gone on, so
  // the old material can fade out under the new. Capping the fade at half the loop suits short
  // loops, and the minimum of 1 keeps the later division valid.
  if (s.pos != before) {
    FSeamOffset = before - s.pos;
    FSeamFrames = std::max(1, std::min(kDeckLoopSeamFrames, FLoopLength.load(std::memory_order_relaxed) / 2));
    FSeamLeft = FSeamFrames;
  }
  return active;
}

void CSoundSource::ReturnToCue(double& pos, int length) {
  if (!FReturnToCue.exchange(0, std::memory_order_relaxed)) return;
  if (FPlaying.exchange(0, std::memory_order_acq_rel)) RaiseEvent(0);
  FScratchMode.store(0, std::memory_order_relaxed);
  FJogSearchAccum.store(0, std::memory_order_relaxed);
  ExitLoop(1);
  // This return uses the cue as it stands; the slot's cue replaces it only afterwards and counts
  // from the next return. A cue at or past the song's length leaves the position alone.
  const int cue = FCue.load(std::memory_order_relaxed);
  if (cue < length) pos = cue;
  FSongReady.store(1, std::memory_order_release);
  if (FCueToAutoIn.exchange(0, std::memory_order_relaxed)) {
    const int slot = std::clamp(FCueSlot.load(std::memory_order_relaxed), 0, kDeckCueSlots - 1);
    FCue.store(FCuePoints[slot].load(std::memory_order_relaxed), std::memory_order_relaxed);
  }
}

template <CSoundSource::TRenderMode Mode>
void CSoundSource::RenderDirectPath(float* out, int16_t* out16, int n, int advance) {
  constexpr bool kInt16 = Mode == TRenderMode::Int16;
  if (n <= 0) return;
  auto silence = [&](int from) {
    if (kInt16)
      std::memset(out16 + 2 * from, 0, sizeof(int16_t) * 2 * static_cast<std::size_t>(n - from));
    else
      std::memset(out + 2 * from, 0, sizeof(float) * 2 * static_cast<std::size_t>(n - from));
  };
  auto write = [&](int k, float left, float right) {
    if constexpr (kInt16) {
      out16[2 * k] = static_cast<int16_t>(std::clamp(std::lrint(left), -32768L, 32767L));
      out16[2 * k + 1] = static_cast<int16_t>(std::clamp(std::lrint(right), -32768L, 32767L));
    } else {
      out[2 * k] = left;
      out[2 * k + 1] = right;
    }
  };
  if (n > kSourceMaxFrames || !FLoaded.load(std::memory_order_acquire)) {
    silence(0);
    return;
  }
  TRenderScope scope(FCache);
  const int length = FLength.load(std::memory_order_relaxed);
  if (length <= 0) {
    silence(0);
    return;
  }
  const TPositionRead read = ReadPosition();
  double pos = read.at;
  double rate = FRate.load(std::memory_order_relaxed);
  double rampTarget = FRampTarget.load(std::memory_order_relaxed);
  // At the song start a leftover backward rate would run straight out of the song and stop a deck
  // meant to play forwards, so the ramp's target is taken at once.
  if (Mode == TRenderMode::Cubic && pos <= 0 && rate < 0 && FPlayDirection.load(std::memory_order_relaxed) > 0)
    rate = rampTarget;

  ReturnToCue(pos, length);
  const int scratching = FScratching.load(std::memory_order_relaxed);
  if (scratching && !FScratchSavedPlay.load(std::memory_order_relaxed))
    FCueScratched.store(1, std::memory_order_relaxed);
  const double timecode = FTimecodeTarget.exchange(-1.0, std::memory_order_relaxed);
  if (timecode >= 0) pos = timecode;
  // Where a render that does not advance leaves the position.
  const double unmoved = pos;
  const int seamLeft = FSeamLeft;

  int playing = FPlaying.load(std::memory_order_relaxed);
  // Every block the call may touch must be there.
  {
    // The span covers both directions plus 10 spare frames: 512 frames at rate 1 from 100000 check
    // 99478 to 100522. A negative rate swaps the ends, hence the min and max below.
    const double reach = (n + 10) * rate;
    const int lo = static_cast<int>(std::clamp<double>(std::rint(pos - reach), 0, length - 1));
    const int hi = static_cast<int>(std::clamp<double>(std::rint(pos + reach), 0, length - 1));
    const int count = FBlockCount.load(std::memory_order_relaxed);
    const int b0 = std::clamp(std::min(lo, hi) / kDeckBlockFrames, 0, std::max(count - 1, 0));
    const int b1 = std::clamp(std::max(lo, hi) / kDeckBlockFrames, 0, std::max(count - 1, 0));
    bool missing = b1 >= kDeckMaxBlocks;
    const bool loading = FLoadPending.load(std::memory_order_acquire);
    for (int b = b0; !missing && b <= b1; ++b) missing = loading || !FCache.Block(b);
    if (missing) {
      silence(0);
      // Clears the held value so that a later tail does not bring back sound from before the gap.
      FLastLeft = FLastRight = 0.0f;
      // A playing deck keeps its time through a missing block and moves on in silence. While a
      // load is pending it stays where it is.
      if (b1 < kDeckMaxBlocks && playing && !loading && FSongReady.load(std::memory_order_acquire) &&
          !FScratchFromStop.load(std::memory_order_relaxed))
        pos += n * rate;
      CommitPosition(read, advance ? pos : unmoved);
      FRate.store(rate, std::memory_order_relaxed);
      if (FLoaderThread) FLoaderThread->Wake();
      return;
    }
  }

  TRenderState st;
  st.pos = pos;
  st.rate = rate;
  st.rampTarget = rampTarget;
  st.length = length;
  st.scratching = scratching;
  st.brake = FBrake.load(std::memory_order_relaxed);
  st.external = FExternalControl.load(std::memory_order_relaxed);
  st.targetRate = FTargetRate.load(std::memory_order_relaxed);
  st.rateStep = FRateStep.load(std::memory_order_relaxed);
  st.throwRamp = FThrowRamp.load(std::memory_order_relaxed);
  const int keyLock = Mode == TRenderMode::Cubic && FKeyLock.load(std::memory_order_relaxed) && !scratching && !st.brake;
  int loopActive = FLoopActive.load(std::memory_order_acquire);
  st.levelSteps = FLevel.load(std::memory_order_relaxed);
  // A stopped deck keeps the stored level, so a tail cut off by the end of one call carries on in
  // the next.
  if (playing) st.levelSteps = LevelFor(st, st.rate);
  st.level = static_cast<float>(st.levelSteps) / kDeckLevelSteps;
  // A reference, because the step methods change the level inside st while the loop below uses it.
  float& level = st.level;
  const float unit = kInt16 ? 1.0f : kDeckSampleScale;
  TFrameReader reader(FCache, length);
  auto frameAt = [&](int64_t frame, float& left, float& right) {
    int16_t l, r;
    reader.Get(frame >= 0 && frame < length ? static_cast<int>(frame) : WrapFrame(frame, length), l, r);
    left = l * unit;
    right = r * unit;
  };

  // One output frame at song position p in the path's interpolation.
  auto sampleAt = [&](double p, float& left, float& right) {
    // Floor, not truncation, keeps t from 0 up to 1 before the song start too: -0.25 gives frame
    // -1 and t = 0.75.
    const int64_t i = static_cast<int64_t>(std::floor(p));
    const float t = static_cast<float>(p - i);
    const int direction = DeckRateSign(st.rate);
    if (keyLock) {
      float al, ar, bl, br;
      frameAt(i, al, ar);
      frameAt(i + static_cast<int64_t>(FGrainSkip) * direction, bl, br);
      FFadeDir = kGrainFade * DeckRateSign(FGrainSkip);
      // Negative until the grain's last 400 frames: grain position 3128 gives 0 and 3527 gives
      // 399.
      FFadePos = std::abs(FFadeDir) + FGrainPos - kGrainFrames;
      if (FFadePos >= 0 && FGrainSkip != 0) {
        const double x = static_cast<double>(FFadePos) / kGrainFade;
        const float wa = FadeOut(x), wb = FadeIn(x);
        left = wa * al + wb * bl;
        right = wa * ar + wb * br;
      } else {
        left = al;
        right = ar;
      }
    } else if constexpr (Mode == TRenderMode::Cubic) {
      float y[4][2];
      // Frames i - 2 to i + 1, so the curve runs from frame i - 1 at t = 0 towards frame i.
      for (int j = 0; j < 4; ++j) frameAt(i - 2 + j, y[j][0], y[j][1]);
      left = CatmullRom(y[0][0], y[1][0], y[2][0], y[3][0], t);
      right = CatmullRom(y[0][1], y[1][1], y[2][1], y[3][1], t);
    } else if constexpr (Mode == TRenderMode::Linear) {
      const int64_t kk = std::clamp<int64_t>(i, 1, length - 1);
      const float tk = static_cast<float>(p - kk);
      float al, ar, bl, br;
      frameAt(kk - 1, al, ar);
      frameAt(kk, bl, br);
      left = Linear(al, bl, tk);
      right = Linear(ar, br, tk);
    } else {
      float al, ar, bl, br;
      frameAt(i, al, ar);
      frameAt(i + 1, bl, br);
      left = Linear(al, bl, t);
      right = Linear(ar, br, t);
    }
  };

  int k = 0;
  for (; k < n; ++k) {
    if (!playing) {
      write(k, FLastLeft * level, FLastRight * level);
      ++k;
      break;
    }
    // The order matters: the brake sets the target, the ramp turns it into a rate, and only then
    // does the position move by that rate.
    StepBrakeAndThrow(st);
    StepRateRamp(st);
    if (keyLock)
      StepGrainKeyLock(st);
    else
      st.pos += st.rate;
    // Song ends: the deck holds the last frame there and fades it out.
    if (!loopActive || scratching) {
      if (StopAtSongEnd(st)) {
        write(k, FLastLeft * level, FLastRight * level);
        ++k;
        break;
      }
    } else {
      loopActive = StepLoopWrap(st);
    }
    float left, right;
    sampleAt(st.pos, left, right);
    if (FSeamLeft > 0) {
      float oldLeft, oldRight;
      sampleAt(st.pos + FSeamOffset, oldLeft, oldRight);
      // Starts at 0, wholly on the old material, and rises by one part in FSeamFrames per output
      // frame.
      const double x = static_cast<double>(FSeamFrames - FSeamLeft) / FSeamFrames;
      const float wNew = FadeIn(x), wOld = FadeOut(x);
      left = wNew * left + wOld * oldLeft;
      right = wNew * right + wOld * oldRight;
      --FSeamLeft;
    }
    left *= level;
    right *= level;
    write(k, left, right);
    FLastLeft = left;
    FLastRight = right;
  }
  // Tail: the last value decays linearly to silence over 441 frames.
  for (; k < n; ++k) {
    write(k, FLastLeft * level, FLastRight * level);
    if (st.levelSteps >= 1) {
      --st.levelSteps;
      level = static_cast<float>(st.levelSteps) / kDeckLevelSteps;
    } else {
      FLastLeft = FLastRight = 0.0f;
    }
  }
  // A jump stored meanwhile wins; the seam's fade belonged to the old place.
  if (!CommitPosition(read, advance ? st.pos : unmoved) && advance) FSeamLeft = 0;
  // A render for the path cross-fade must not use up the seam fade that the advancing render still
  // needs.
  if (!advance) FSeamLeft = seamLeft;
  FRate.store(st.rate, std::memory_order_relaxed);
  FRampTarget.store(st.rampTarget, std::memory_order_relaxed);
  FRateStep.store(st.rateStep, std::memory_order_relaxed);
  FThrowRamp.store(st.throwRamp, std::memory_order_relaxed);
  FLevel.store(st.levelSteps, std::memory_order_relaxed);
  // Keeps the deck at a standstill after the brake is let go, until something sets a new target
  // rate.
  if (st.brake && !st.external) FTargetRate.store(0.0, std::memory_order_relaxed);
}
