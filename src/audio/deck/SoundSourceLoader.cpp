// The deck's block cache and its loader thread.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include "analysis/BeatMark.h"
#include "analysis/QVAudioDetection.h"
#include "audio/codecs/CodecChain.h"
#include "audio/deck/DeckReader.h"
#include "audio/deck/SoundSource.h"
#include "audio/deck/SoundSourceParts.h"
#include "common/DebugLog.h"
#include "common/QVThread.h"
#include "effects/CpuFeatures.h"

namespace {
constexpr int kDeckLargestRead = 88200;
// Counted on each side of the scratch target: with the target in block 100, EvictBlock spares
// blocks 70 to 130 unless it is forced.
constexpr int kScratchKeepBlocks = 30;
// Rates at or below this do not evict behind the position.
constexpr double kEvictRate = 0.1;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

// The division truncates towards zero, so a frame slightly below 0 still gives block 0; only a
// whole block or more before the song gives a negative number, which LoadBlock refuses.
int CSoundSource::BlockOfFrame(double frame) const {
  return static_cast<int>(std::floor(frame)) / kDeckBlockFrames;
}

// Polled between block loads so that a long sweep gives way to a new song or seek. The flag stays
// set, and the next LoaderTick acts on it.
int CSoundSource::RequestArrived() const {
  return FLoadPending.load(std::memory_order_acquire) || FSeekPending.load(std::memory_order_acquire);
}

// Decodes block i, publishes it to the readers and feeds it to the analyser. It returns 1 only for
// a newly published block; a number outside the song or a block already cached gives 0, so callers
// may ask for neighbours such as -1 without checking.
int CSoundSource::LoadBlock(int i) {
  const int count = FBlockCount.load(std::memory_order_relaxed);
  if (i < 0 || i >= count || i >= kDeckMaxBlocks || FCache.Block(i)) return 0;
  TSoundBlock* block = FCache.NewBlock();
  if (!block) {
    DebugLog("ERROR -- could not allocate block from pool or memory !");
    return 0;
  }
  const int length = FLength.load(std::memory_order_relaxed);
  // The last block may be short: a song of two full blocks plus 100 frames gives 100 for i = 2.
  const int frames = std::min(kDeckBlockFrames, length - i * kDeckBlockFrames);
  // The reader refuses reads below its minimum; the block has room for it,
  // and what lies past the song end comes back as silence.
  int got = FCodecChain->ReadBlock(block->FSamples, std::max(frames, CQVCodecChain::kMinReadFrames),
                                   i * kDeckBlockFrames);
  // A short last block may be asked for more frames than the song has left, so the result is cut
  // to the song's own frames, and a negative result counts as none.
  got = std::clamp(got, 0, frames);
  // A frame is two samples, so after 100 frames the clearing starts at sample 200. The read
  // methods below rely on this: they use any frame of a block without looking at FFramesRead.
  std::memset(block->FSamples + 2 * got, 0, sizeof(int16_t) * 2 * (kDeckBlockFrames - got));
  block->FFramesRead = got;
  if (FStripesComputed.load(std::memory_order_relaxed) || FStripesLoaded.load(std::memory_order_relaxed))
    FCache.SetTempo(i, 1, FSongBPM.load(std::memory_order_relaxed));
  else
    FCache.SetTempo(i, 0, 0.0f);
  // The first block and the last two start with one pin, which keeps them through unforced
  // eviction. With 10 blocks these are 0, 8 and 9.
  FCache.SetPins(i, (i == 0 || i == count - 1 || i == count - 2) ? 1 : 0);
  // Comes after the samples, tempo and pins are set, so that a reader who finds the block finds it
  // complete.
  FCache.Publish(i, block);

  float* stripes = FStripes.load(std::memory_order_acquire);
  // A block marked as analysed is not fed again when it is decoded another time, and nothing is
  // fed when the stripes were loaded or the analysis is complete.
  if (!FCache.Analysed(i) && !FStripesLoaded.load(std::memory_order_relaxed) &&
      !FAnalysisComplete.load(std::memory_order_relaxed) && stripes) {
    const int keyFlag = (i >= FAnalysisFirstBlock && i <= FAnalysisLastBlock) ? 1 : 0;
    // The analyser writes plain floats: it works on a copy of the block's
    // values, published value by value as the audio thread reads them.
    float values[kStripesPerBlock];
    float* own = stripes + static_cast<std::size_t>(i) * kStripesPerBlock;
    for (int k = 0; k < kStripesPerBlock; ++k) values[k] = LoadWaveValue(own, k);
    FAnalyser->FeedInt16(block->FSamples, got, 2, values, keyFlag);
    for (int k = 0; k < kStripesPerBlock; ++k) StoreWaveValue(own, k, values[k]);
    WaveformChanged();
    // The local array ends with this scope, so the analyser is given the lasting address of the
    // same values.
    FAnalyser->WaveformMoved(values, own);
    FCache.SetAnalysed(i, 1);
    // fetch_add returns the old count, hence the + 1 for the new total. An excess is only logged.
    if (FBlocksAnalysed.fetch_add(1, std::memory_order_relaxed) + 1 > count)
      DebugLog("ERROR -- reporting more blocks processed than there are!");
  }
  if (FKeepWholeSong.load(std::memory_order_relaxed)) {
    int idle = 0;
    // Replaces the state only if it is still 0, so another state waiting there is not overwritten.
    // The event bit below is set either way.
    FLoadState.compare_exchange_strong(idle, kDeckLoadBlock, std::memory_order_relaxed);
    FDeckEvents.fetch_or(kDeckLoadBlock, std::memory_order_acq_rel);
  }
  return 1;
}

// Force overrides the pins, the scratch window and the keep-whole rule, but not the range check or
// a pending seek.
void CSoundSource::EvictBlock(int i, int force) {
  const int count = FBlockCount.load(std::memory_order_relaxed);
  if (i < 0 || i >= count || i >= kDeckMaxBlocks || FSeekPending.load(std::memory_order_acquire) ||
      !FCache.Block(i))
    return;
  if (!force) {
    if (FCache.Pins(i) > 0) return;
    if (FScratching.load(std::memory_order_relaxed)) {
      const int s = BlockOfFrame(FSeekTarget.load(std::memory_order_relaxed));
      if (i >= s - kScratchKeepBlocks && i <= s + kScratchKeepBlocks) return;
    }
    if (FKeepWholeSong.load(std::memory_order_relaxed)) return;
  }
  // The block is only retired here; the loader's passes call FCache.Reclaim afterwards.
  FCache.Retire(i);
}

// Pins the block around frame and both its neighbours. UnpinBlocksAt works out the same three
// numbers again, so it must be given the same frame to undo this.
void CSoundSource::PinBlocksAt(double frame) {
  if (frame <= 0) return;
  // Taking off a half before rounding gives the frame the position lies in: 1000.7 becomes 1000.2
  // and then 1000.
  const int b = static_cast<int>(std::lrint(frame - 0.5)) / kDeckBlockFrames;
  for (int i : {b, b - 1, b + 1})
    if (FCache.Block(i)) FCache.AddPins(i, 1);
}

void CSoundSource::UnpinBlock(int i) {
  if (!FCache.Block(i)) return;
  FCache.AddPins(i, -1);
  const int count = FBlockCount.load(std::memory_order_relaxed);
  // Gives the first and last two blocks back the pin they got in LoadBlock, so releasing a
  // position near either end of the song cannot make them evictable.
  if ((i == 0 || i == count - 1 || i == count - 2) && FCache.Pins(i) < 1) FCache.SetPins(i, 1);
}

void CSoundSource::UnpinBlocksAt(double frame) {
  if (frame <= 0) return;
  const int b = static_cast<int>(std::lrint(frame - 0.5)) / kDeckBlockFrames;
  for (int i : {b, b - 1, b + 1}) UnpinBlock(i);
}

// For a song of one block, count - 2 is -1, which LoadBlock refuses.
void CSoundSource::LoadLastBlocks() {
  const int count = FBlockCount.load(std::memory_order_relaxed);
  LoadBlock(count - 1);
  LoadBlock(count - 2);
}

// Only posts the request; the loader's SeekPass moves the position. A seek that comes while
// another request is pending is dropped, so the target does not change under a seek in progress.
void CSoundSource::SeekTo(double frame) {
  if (RequestArrived() || FScratching.load(std::memory_order_relaxed) ||
      FClosing.load(std::memory_order_relaxed) || !FSongReady.load(std::memory_order_acquire))
    return;
  FSeekTarget.store(frame, std::memory_order_relaxed);
  // Stored after the target with release order: a loader that sees the flag also sees the target.
  FSeekPending.store(1, std::memory_order_release);
  if (FLoaderThread) FLoaderThread->Wake();
}

// Counts a block that is cached or already analysed, so a block evicted after its analysis still
// counts.
int CSoundSource::GetLoadedPercent() {
  const int count = FBlockCount.load(std::memory_order_relaxed);
  if (count <= 0) return 0;
  const int table = std::min(count, kDeckMaxBlocks);
  int loaded = 0;
  for (int i = 0; i < table; ++i)
    if (FCache.Block(i) || FCache.Analysed(i)) ++loaded;
  // Rounds down: 199 of 200 blocks give 99, so 100 means every block. The divisor is the full
  // count, so a song with more blocks than the table holds stays below 100.
  return static_cast<int>(static_cast<int64_t>(loaded) * 100 / count);
}

// Reads count frames in a circle around the song, unlike the float readers below, which do not
// wrap. The output is cleared first, so frames of absent blocks stay silent.
void CSoundSource::CopyFrames16(int16_t* out, int start, int count) {
  const int length = FLength.load(std::memory_order_relaxed);
  if (!out || count <= 0) return;
  std::memset(out, 0, sizeof(int16_t) * 2 * static_cast<std::size_t>(count));
  if (length <= 0) return;
  CDeckBlockCache::TReadScope scope(FCache);
  // The remainder keeps the sign of start, so the length is added and the remainder taken again:
  // with length 1000, start -5 gives 995.
  int frame = ((start % length) + length) % length;
  for (int k = 0; k < count; ++k) {
    if (const TSoundBlock* block = FCache.Block(frame / kDeckBlockFrames)) {
      const int16_t* s = block->FSamples + 2 * (frame % kDeckBlockFrames);
      out[2 * k] = s[0];
      out[2 * k + 1] = s[1];
    }
    if (++frame >= length) frame = 0;
  }
}

// Returns 0 and leaves both outputs untouched when the block is absent, which is why
// ReadFrameFloat starts from its own zeros. Frames past the song end but inside the last block
// read as silence.
int CSoundSource::ReadFrame16(int frame, int16_t* left, int16_t* right) {
  if (frame < 0) return 0;  // before the song: nothing to read
  CDeckBlockCache::TReadScope scope(FCache);
  const TSoundBlock* block = FCache.Block(frame / kDeckBlockFrames);
  if (!block) return 0;
  const int k = frame % kDeckBlockFrames;
  *left = block->FSamples[2 * k];
  *right = block->FSamples[2 * k + 1];
  return 1;
}

int CSoundSource::ReadFrameFloat(int frame, float* left, float* right) {
  int16_t l = 0, r = 0;
  if (!ReadFrame16(frame, &l, &r)) return 0;
  *left = l * kDeckSampleScale;
  *right = r * kDeckSampleScale;
  return 1;
}

namespace {
// Calls put(at, samples, frames) for each run of frames from song frame start
// that lies in one block: at is the run's first index in the request,
// samples its interleaved 16-bit frames, null where the block is absent.
template <typename Put>
void ForEachBlockRun(const CDeckBlockCache& cache, int start, int count, Put put) {
  for (int k = 0; k < count;) {
    const int frame = start + k;
    if (frame < 0) {
      // Frames before the song form one absent run: start -10 with count 30 gives 10 such frames,
      // and the next run begins at song frame 0.
      const int n = std::min(count - k, -frame);
      put(k, nullptr, n);
      k += n;
      continue;
    }
    const int offset = frame % kDeckBlockFrames;
    // A run stops at the end of the request or of the block, whichever comes first: 100 frames
    // starting 30 before a block's end split into 30 and, if the next block is long enough, 70.
    const int n = std::min(count - k, kDeckBlockFrames - offset);
    const TSoundBlock* block = cache.Block(frame / kDeckBlockFrames);
    put(k, block ? block->FSamples + 2 * offset : nullptr, n);
    k += n;
  }
}
}  // namespace

// Fills all 2 * count floats whatever is cached: runs before the song or in absent blocks become
// zeros.
void CSoundSource::ReadFramesFloat(int start, int count, float* out) {
  if (!out || count <= 0) return;
  CDeckBlockCache::TReadScope scope(FCache);
  ForEachBlockRun(FCache, start, count, [out](int at, const int16_t* s, int n) {
    float* o = out + 2 * at;
    if (!s) {
      std::fill(o, o + 2 * n, 0.0f);
      return;
    }
    for (int i = 0; i < 2 * n; ++i) o[i] = s[i] * kDeckSampleScale;
  });
}

void CSoundSource::ReadFramesPlanar(int start, int count, float* left, float* right) {
  if (!left || !right || count <= 0) return;
  CDeckBlockCache::TReadScope scope(FCache);
  ForEachBlockRun(FCache, start, count, [left, right](int at, const int16_t* s, int n) {
    float* l = left + at;
    float* r = right + at;
    if (!s) {
      std::fill(l, l + n, 0.0f);
      std::fill(r, r + n, 0.0f);
      return;
    }
    for (int i = 0; i < n; ++i) {
      l[i] = s[2 * i] * kDeckSampleScale;
      r[i] = s[2 * i + 1] * kDeckSampleScale;
    }
  });
}

int CSoundSource::LoaderThreadProc(void* deck) {
  // The denormal mode belongs to the thread, so it is set once for each thread that runs this, not
  // once per tick or deck.
  static thread_local bool prepared = false;
  if (!prepared) {
    SetThreadDenormalMode();
    prepared = true;
  }
  static_cast<CSoundSource*>(deck)->LoaderTick();
  return 0;
}

// One turn of the loader. A pending song is opened first, then either the seek pass or the normal
// pass runs, and retired blocks are reclaimed at the end.
void CSoundSource::LoaderTick() {
  // A nonzero old value means another tick is still running, and this one leaves. The release
  // stores of 0 below pair with this acquire.
  if (FLoaderBusy.exchange(1, std::memory_order_acquire)) return;
  if (FLoadPending.load(std::memory_order_acquire)) {
    const int opened = OpenSong();
    // Cleared only after OpenSong returns, so SeekTo refuses targets while the song is being
    // replaced.
    FLoadPending.store(0, std::memory_order_release);
    // Only a song that opened is started.
    if (FPlayAfterLoad.exchange(0, std::memory_order_relaxed) && opened) PlayPause(1);
  }
  if (!FLoaded.load(std::memory_order_acquire)) {
    FCache.Reclaim();
    FLoaderBusy.store(0, std::memory_order_release);
    return;
  }
  // A seek still pending when scratching starts waits here. The normal pass runs meanwhile, and
  // its sweeps stop early because RequestArrived stays true.
  if (FSeekPending.load(std::memory_order_acquire) && !FScratching.load(std::memory_order_relaxed) &&
      FSongReady.load(std::memory_order_acquire) && !FLoadPending.load(std::memory_order_acquire))
    SeekPass();
  else
    NormalPass();
  if (FClosing.load(std::memory_order_acquire)) return;  // busy stays set: no later tick runs
  FCache.Reclaim();
  FLoaderBusy.store(0, std::memory_order_release);
}

void CSoundSource::NormalPass() {
  const int c = BlockOfFrame(FPosition.load(std::memory_order_relaxed));
  // The block under the position comes before all others, as the sweeps below can take many
  // decodes.
  LoadBlock(c);
  if (FClosing.load(std::memory_order_acquire)) return;
  if (!FKeepWholeSong.load(std::memory_order_relaxed)) {
    // Too long to keep: only the window around the position stays, whether
    // playing or paused, and each block is decoded once more at most to
    // feed the analysis engine.
    if (KeepWindow(c)) FeedSweep();
    return;
  }
  // Kept whole: nothing is ever evicted, so the sweeps only fill the gaps,
  // nearest to the position first.
  LoadBlock(FTargetRate.load(std::memory_order_relaxed) > 0 ? c + 1 : c - 1);
  const int count = std::min(FBlockCount.load(std::memory_order_relaxed), kDeckMaxBlocks);
  // Returns false when it was interrupted, so that the analysis is not started on a partly filled
  // cache. Requests are polled only after a missing block was tried; passing over cached blocks is
  // quick.
  auto sweep = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      if (FClosing.load(std::memory_order_acquire)) return false;
      if (!FCache.Block(i)) {
        LoadBlock(i);
        if (RequestArrived()) return false;
      }
    }
    return true;
  };
  // With the position in block 5 of 20, this fills 5 to 19 and then 0 to 4. The min keeps the
  // second sweep inside the table.
  if (!sweep(c, count) || !sweep(0, std::min(c, count))) return;
  StartAnalysisWhenCached();
}

// The longer or shorter side follows the play direction, and a rate of 0 counts as forward. If the
// window were 3 ahead and 1 behind, block 10 would keep 9 to 13 forward and 7 to 11 in reverse.
int CSoundSource::InWindow(int i, int p) const {
  const int dir = FTargetRate.load(std::memory_order_relaxed) < 0 ? -1 : 1;
  const int lo = dir > 0 ? p - kDeckWindowBehind : p - kDeckWindowAhead;
  const int hi = dir > 0 ? p + kDeckWindowAhead : p + kDeckWindowBehind;
  return i >= lo && i <= hi;
}

// Returns 0 when a request or closing interrupts it. Nothing is evicted then, and NormalPass skips
// the feed sweep.
int CSoundSource::KeepWindow(int p) {
  const int dir = FTargetRate.load(std::memory_order_relaxed) < 0 ? -1 : 1;
  // Nearest first: p + d, p - d, p + 2d, ... within the window.
  for (int step = 1; step <= std::max(kDeckWindowAhead, kDeckWindowBehind); ++step) {
    if (FClosing.load(std::memory_order_acquire) || RequestArrived()) return 0;
    if (step <= kDeckWindowAhead) LoadBlock(p + dir * step);
    if (step <= kDeckWindowBehind) LoadBlock(p - dir * step);
  }
  EvictOutsideWindow(p);
  return 1;
}

void CSoundSource::EvictOutsideWindow(int p) {
  const int count = std::min(FBlockCount.load(std::memory_order_relaxed), kDeckMaxBlocks);
  // A jump may have moved the position since p was taken: keep its window too.
  const int now = BlockOfFrame(FPosition.load(std::memory_order_relaxed));
  for (int i = 0; i < count && FCache.Resident() > 0; ++i)
    if (!InWindow(i, p) && !InWindow(i, now)) EvictBlock(i, 0);
  FCache.Reclaim();
}

// Decodes the blocks outside the window one at a time to feed the analyser through LoadBlock, and
// lets each go again at once, so that a long song never has to be cached whole.
void CSoundSource::FeedSweep() {
  if (FStripesLoaded.load(std::memory_order_relaxed) || FAnalysisComplete.load(std::memory_order_relaxed))
    return;
  const int count = std::min(FBlockCount.load(std::memory_order_relaxed), kDeckMaxBlocks);
  for (int i = 0; i < count; ++i) {
    if (FClosing.load(std::memory_order_acquire) || RequestArrived()) return;
    // A cached block was already offered to the analyser when LoadBlock brought it in.
    if (FCache.Analysed(i) || FCache.Block(i)) continue;
    LoadBlock(i);
    // Read anew for every block, since playback moves on during the decoding.
    const int p = BlockOfFrame(FPosition.load(std::memory_order_relaxed));
    if (!InWindow(i, p)) {
      EvictBlock(i, 0);
      FCache.Reclaim();
    }
    // The position has left the cached window: the next tick starts around it.
    if ((p < count && !FCache.Block(p)) || (p + 1 < count && !FCache.Block(p + 1))) return;
  }
}

// Starts the analysis thread once every block is in. The flags are tested first without the lock,
// which keeps repeated ticks cheap, and again under it, as they may have changed in between.
void CSoundSource::StartAnalysisWhenCached() {
  if (FStripesComputed.load(std::memory_order_relaxed) || RequestArrived() || GetLoadedPercent() < 100 ||
      FAnalysisStarted.load(std::memory_order_relaxed))
    return;
  // A forced tempo changes these flags under the same lock once the previous
  // analysis has ended.
  const std::lock_guard<std::mutex> hold(FAnalysisThreadLock);
  if (FStripesComputed.load(std::memory_order_relaxed) || FAnalysisStarted.load(std::memory_order_relaxed))
    return;
  // Stripes that were loaded need no analysis thread: the song is marked as computed and reported
  // as analysed directly.
  if (FStripesLoaded.load(std::memory_order_relaxed)) {
    FStripesComputed.store(1, std::memory_order_relaxed);
    PostLoadState(kDeckLoadAnalysed);
    return;
  }
  FAnalysisStarted.store(1, std::memory_order_relaxed);
  if (FClosing.load(std::memory_order_acquire)) return;
  // The previous thread has to end before the next line replaces its object.
  JoinAnalysisLocked();
  FAnalysisThread = std::make_unique<QVThread>();
  FAnalysisThread->Start(&CSoundSource::AnalysisThreadProc, this, 1);
}

// Decodes the target block and its neighbour in play direction before it moves the position, so
// that the samples are there when the render arrives.
void CSoundSource::SeekPass() {
  const double target = FSeekTarget.load(std::memory_order_relaxed);
  const int t = BlockOfFrame(target);
  LoadBlock(t);
  if (FClosing.load(std::memory_order_acquire)) return;
  LoadBlock(FTargetRate.load(std::memory_order_relaxed) > 0 ? t + 1 : t - 1);
  // The loop is left before the position moves; an active loop would make the render pull a
  // position outside it back to one of its ends.
  ExitLoop(1);
  // A target at or past the song end leaves the position alone, but the request still counts as
  // done.
  if (target < FLength.load(std::memory_order_relaxed)) {
    StorePosition(target);
    FCodecChain->SyncPosition(static_cast<int>(std::lrint(target)), 0);
  }
  // Cleared before the eviction below, because EvictBlock refuses to work while a seek is pending.
  FSeekPending.store(0, std::memory_order_release);
  SleepMs(5);
  if (!FKeepWholeSong.load(std::memory_order_relaxed))
    EvictOutsideWindow(BlockOfFrame(FPosition.load(std::memory_order_relaxed)));
}

// Replaces the current song and returns 1 only if the new one opened and has frames. All state is
// reset before FLoaded and FSongReady are set, so new per-song state must be reset above those two
// stores.
int CSoundSource::OpenSong() {
  Unload();
  FPlayedOnce.store(0, std::memory_order_relaxed);
  TQVAudioFormat format = FFormat;
  format.FLengthFrames = 0;
  if (!FCodecChain->Open(FPath, &format, kDeckLargestRead)) {
    PostLoadState(kDeckLoadFailed);
    FLength.store(0, std::memory_order_relaxed);
    return 0;
  }
  FTimecodeTarget.store(-1.0, std::memory_order_relaxed);
  const int length = format.LengthFramesAsInt();
  if (length <= 0) {
    // Nothing to play: closed again without touching any record.
    FCodecChain->Close();
    FLength.store(0, std::memory_order_relaxed);
    PostLoadState(kDeckLoadFailed);
    return 0;
  }
  FLength.store(length, std::memory_order_relaxed);
  // Rounds up, so one frame beyond two full blocks gives 3. The sum is 64-bit because it could
  // exceed an int near the largest length.
  const int count = static_cast<int>((static_cast<int64_t>(length) + kDeckBlockFrames - 1) / kDeckBlockFrames);
  FBlockCount.store(count, std::memory_order_relaxed);

  FKeepWholeSong.store(length <= kDeckKeepWholeFrames ? 1 : 0, std::memory_order_relaxed);
  // Every song starts without a tempo until its record or analysis gives one.
  FSongBPM.store(0.0f, std::memory_order_relaxed);
  FForcedBPM.store(0.0f, std::memory_order_relaxed);
  FAnalysedHere.store(0, std::memory_order_relaxed);
  FKeyGainTaken.store(0, std::memory_order_relaxed);
  SetUpAnalysis();

  // Stripes only for blocks the table can hold.
  const int stripeBlocks = std::min(count, kDeckMaxBlocks);
  FCachedFrames.store(stripeBlocks * kDeckBlockFrames, std::memory_order_relaxed);
  const int stripeCount = stripeBlocks * 441;
  FStripeCount.store(stripeCount, std::memory_order_relaxed);
  FStripesComputed.store(0, std::memory_order_relaxed);
  FAnalysisStarted.store(0, std::memory_order_relaxed);
  FAnalysisComplete.store(0, std::memory_order_relaxed);
  FBlocksAnalysed.store(0, std::memory_order_relaxed);
  FLock.Lock();
  // If the memory is refused, FStripes stays null; LoadBlock tests for that and decodes without
  // analysing.
  float* stripes = new (std::nothrow) float[static_cast<std::size_t>(stripeCount) + 1];
  if (stripes) std::memset(stripes, 0, sizeof(float) * (static_cast<std::size_t>(stripeCount) + 1));
  FStripes.store(stripes, std::memory_order_release);
  FLock.Unlock();
  WaveformChanged();

  FCueSlot.store(0, std::memory_order_relaxed);
  for (int k = 0; k < 11; ++k) FCuePoints[k].store(0, std::memory_order_relaxed);
  // The cue-out stays 0 until the record or the waveform scan gives one, so
  // the scan can run; readers take the song end while it is not set.
  FCuePoints[11].store(0, std::memory_order_relaxed);
  for (auto& loop : FSavedLoops)
    for (auto& end : loop) end.store(-1, std::memory_order_relaxed);
  FCueHoldPlay.store(0, std::memory_order_relaxed);
  // Comes after the cue reset, which would wipe a cue-out given by the record, and before the
  // first LoadBlock, which checks FStripesLoaded.
  FStripesLoaded.store(LoadStripes(FPath), std::memory_order_relaxed);
  if (FStripesLoaded.load(std::memory_order_relaxed)) ComputeAutoCues();

  // Must precede LoadBlock(0) below, which sets the tempo, pins and analysed flag of block 0.
  FCache.ClearBlockState();

  // The exchange makes sure the stop event is raised only if the deck was playing.
  if (FPlaying.exchange(0, std::memory_order_acq_rel)) RaiseEvent(0);
  StorePosition(0.0);
  FSyncRequest.store(0, std::memory_order_relaxed);
  FScratching.store(0, std::memory_order_relaxed);
  LeaveLoopNow();  // every loop flag, the pass count and a pending edit
  FLastLoopLength.store(-1, std::memory_order_relaxed);
  FBrake.store(0, std::memory_order_relaxed);
  FThrowRamp.store(0, std::memory_order_relaxed);
  FScratchFromStop.store(0, std::memory_order_relaxed);
  FReturnToCue.store(0, std::memory_order_relaxed);

  if (!FAutoCueing.load(std::memory_order_relaxed)) FCueToAutoIn.store(0, std::memory_order_relaxed);
  if (FCueToAutoIn.load(std::memory_order_relaxed)) {
    FCue.store(FCuePoints[10].load(std::memory_order_relaxed), std::memory_order_relaxed);
    FReturnToCue.store(1, std::memory_order_relaxed);
  } else {
    const int slot = FCueSlot.load(std::memory_order_relaxed);
    FCue.store(FCuePoints[std::clamp(slot, 0, kDeckCueSlots - 1)].load(std::memory_order_relaxed),
               std::memory_order_relaxed);
  }

  FCueScratched.store(0, std::memory_order_relaxed);
  FScratchMode.store(0, std::memory_order_relaxed);
  FJogSearchAccum.store(0, std::memory_order_relaxed);
  FPlayDirection.store(1, std::memory_order_relaxed);
  FPitch.store(0, std::memory_order_relaxed);
  ResetKeyLock(-1);  // both rings, key shift back to 0
  for (auto* rate : {&FTargetRate, &FRampTarget, &FRate, &FNominalRate, &FKLRate, &FKLRateApplied,
                     &FKLPitch, &FKLPitchApplied, &FKLRenderPitch})
    rate->store(1.0, std::memory_order_relaxed);
  FRateStep.store(0.0, std::memory_order_relaxed);

  // Decoded before the ready flags are set, so the start of the song is normally there as soon as
  // the deck can play.
  LoadBlock(0);

  FLevel.store(kDeckLevelSteps, std::memory_order_relaxed);
  // Release order here and below: a thread that reads either flag as 1 with acquire sees
  // everything set up above.
  FLoaded.store(1, std::memory_order_release);
  FSongReady.store(1, std::memory_order_release);
  PostLoadState(kDeckLoadOpened);
  // Long songs are not analysed.
  if (!FKeepWholeSong.load(std::memory_order_relaxed)) PostLoadState(kDeckLoadAnalysed);
  if (TDeckCallback callback = FLoadCallback.load(std::memory_order_acquire)) callback(1, this);
  return 1;
}

// Does nothing when no song is loaded, so OpenSong can call it every time.
void CSoundSource::Unload() {
  if (!FLoaded.load(std::memory_order_acquire)) return;
  ExitLoop(1);
  // A running analysis ends first, so what it found is written back.
  {
    const std::lock_guard<std::mutex> hold(FAnalysisThreadLock);
    JoinAnalysisLocked();
  }
  // Needs the stripes, so it runs before FreeStripes and after the analysis thread has ended.
  SaveStripes();
  FLoaded.store(0, std::memory_order_release);
  FCodecChain->Close();
  const int count = std::min(FBlockCount.load(std::memory_order_relaxed), kDeckMaxBlocks);
  // Retires directly rather than through EvictBlock, which would spare pinned blocks, those of a
  // song kept whole, and all of them during a pending seek.
  for (int i = 0; i < count; ++i) FCache.Retire(i);
  FCache.Reclaim();
  FBlockCount.store(0, std::memory_order_relaxed);
  FLength.store(0, std::memory_order_relaxed);
  FPlayedOnce.store(0, std::memory_order_relaxed);
  FreeStripes();
  if (TDeckCallback callback = FLoadCallback.load(std::memory_order_acquire)) callback(0, this);
}

void CSoundSource::FreeStripes() {
  FLock.Lock();
  // The pointer is taken away first, then the readers are waited for, and only then is the array
  // deleted. This holds as long as a reader counts itself in FStripeReaders before it loads the
  // pointer.
  float* stripes = FStripes.exchange(nullptr, std::memory_order_seq_cst);
  // The beat phase reads the stripes on the audio thread without the lock:
  // a reader that saw the old array finishes first (it never waits).
  while (FStripeReaders.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
  delete[] stripes;
  FStripeCount.store(0, std::memory_order_relaxed);
  FCachedFrames.store(0, std::memory_order_relaxed);
  FLock.Unlock();
  WaveformChanged();
}
