/*
 * Plays a short stereo sample held whole in memory, once or looped, at a variable rate in either
 * direction, and can match its tempo and beat to a deck. LoadSample and SetSampleData build the
 * sample aside; Publish resets the transport and swaps it in through an atomic pointer that Render
 * reads without a lock. SyncToDeck sets the rate and leaves a phase correction pending, which
 * PrepareRender carries out before it refreshes the rate that follows the deck. Render counts its
 * start and its end in FRenderCount, so a replaced sample is freed only when no render can still
 * read it.
 */
#include "audio/players/CSamplerPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "audio/codecs/CodecChain.h"
#include "audio/deck/DeckReader.h"
#include "audio/deck/SoundSource.h"
#include "common/DebugLog.h"
#include "common/LanguageTexts.h"
#include "common/QVDialogGateway.h"
#include "common/SongDatabase.h"
#include "common/WxText.h"

CSamplerPlayer* g_samplers[kSamplerCount] = {};

namespace {

constexpr int kReadFrames = 44100;  // largest piece read at once
constexpr double kFramesPerMinute = 2646000.0;  // 44,100 x 60
constexpr float kSamplerDefaultBeatFrames = 22050.0f;
constexpr int kMaxSyncPitch = 5000;  // +-50 %
// The pad aims this many frames (22 ms) ahead of the deck's beat.
constexpr float kSyncLeadFrames = 970.2f;
constexpr float kSampleScale = 1.0f / 32768.0f;

std::atomic<const TSamplerDeckHooks*> g_samplerDeckHooks{nullptr};

int SignOf(double v) { return (v > 0.0) - (v < 0.0); }

// Phase 0 just after a beat, 1 on the next; mirrored while playing backwards.
float PhaseAt(int position, int beatLength, int backwards) {
  float phase = 0.0f;
  if (beatLength > 0) {
    int into = position % beatLength;
    // A C++ remainder keeps the sign of the position: -100 in a beat of 22,050 becomes 21,950.
    if (into < 0) into += beatLength;
    phase = std::clamp(1.0f - static_cast<float>(into) / static_cast<float>(beatLength), 0.0f, 1.0f);
  }
  return backwards ? 1.0f - phase : phase;
}

// The deck's beat phase from its hook (tests), else from the deck itself.
void DeckBeatPhase(CSoundSource* deck, int* position, int* beatLength, float* phase) {
  const TSamplerDeckHooks* hooks = g_samplerDeckHooks.load(std::memory_order_acquire);
  int index = -1;
  if (hooks && hooks->BeatPhase) {
    hooks->BeatPhase(deck, position, beatLength, phase, &index);
    return;
  }
  deck->GetBeatPhase(position, beatLength, phase, &index);
}

}  // namespace

// Only the pointer is kept, so the table has to stay alive while it is installed. The release
// pairs with the acquire loads, which makes its fields visible to the reading thread.
void SetSamplerDeckHooks(const TSamplerDeckHooks* hooks) {
  g_samplerDeckHooks.store(hooks, std::memory_order_release);
}

CSamplerPlayer::CSamplerPlayer(int padIndex)
    : CSamplerPlayer(padIndex, MakeCodecChainDeckReader(kCodecOwnerSampler)) {}

// Takes ownership of the reader. With a null reader LoadSample fails, while SetSampleData still
// works.
CSamplerPlayer::CSamplerPlayer(int padIndex, std::unique_ptr<CDeckReader> reader)
    : FReader(std::move(reader)), FFormat{kSourceRate, 2, 32, 32, 0, 0}, FPadIndex(padIndex) {}

CSamplerPlayer::~CSamplerPlayer() { Unload(); }

void CSamplerPlayer::ReplaceSample(TSample* next) {
  // This exchange and the count load below must stay sequentially consistent, like their
  // counterparts in Render: either the render sees the new pointer, or this thread sees the odd
  // count.
  TSample* old = FSample.exchange(next);
  if (!old) return;
  // A render that began before the exchange may still read the old frames:
  // wait for it to end. One that begins later sees the new pointer.
  const unsigned count = FRenderCount.load();
  // An odd count means a render is running. Waiting for any change is enough: 7 becoming 8 ends
  // the render that could hold the old frames, and later renders do not prolong the wait.
  if (count & 1u)
    while (FRenderCount.load() == count) std::this_thread::yield();
  delete old;
}

void CSamplerPlayer::Unload() {
  if (!IsLoaded()) return;
  // A render already past its test of FPlaying finishes on the old frames; ReplaceSample waits for
  // it before they are freed.
  FPlaying.store(0);
  FLength.store(0);
  FBeats.store(0);
  FPitch.store(0);
  FFileName.clear();
  ReplaceSample(nullptr);
}

// Takes ownership of the sample. Position, rates and length are set before the pointer is swapped,
// so a render that finds the new frames starts them at 0, forwards and at normal speed.
void CSamplerPlayer::Publish(TSample* sample) {
  FPosition.store(0.0);
  FTargetRate.store(1.0);
  FRate.store(1.0);
  FAppliedRate.store(1.0);
  FRateDirection.store(1);
  FPitch.store(0);
  FSyncPending.store(0);
  FLength.store(sample->FLength);
  ReplaceSample(sample);
}

// Returns the frames read, fewer than count when the file ends early. A count of 100,000 is read
// as 44,100, 44,100 and 11,800.
int CSamplerPlayer::ReadFrames(int16_t* sample, int start, int count) {
  // The chain reads no fewer than kMinReadFrames at once: a shorter tail is
  // read into a piece of its own and only its part copied.
  int16_t tail[2 * CQVCodecChain::kMinReadFrames];
  int done = 0;
  while (done < count) {
    const int want = std::min(kReadFrames, count - done);
    int got;
    // A minimum-size read of a shorter rest straight into the sample would write past the end of
    // its buffer.
    if (want >= CQVCodecChain::kMinReadFrames) {
      got = FReader->ReadBlock(sample + 2 * static_cast<std::size_t>(done), want, start + done);
    } else {
      std::memset(tail, 0, sizeof tail);
      got = FReader->ReadBlock(tail, CQVCodecChain::kMinReadFrames, start + done);
      got = std::min(got, want);
      if (got > 0) std::memcpy(sample + 2 * static_cast<std::size_t>(done), tail, sizeof(int16_t) * 2 * got);
    }
    if (got <= 0) break;
    // Capped at want, so done cannot pass count whatever the reader reports.
    done += std::min(got, want);
  }
  return done;
}

int CSamplerPlayer::LoadSample(const wxString& path) {
  Unload();
  // Set after Unload, which clears the name. When the load fails from here on, the pad stays empty
  // but keeps this path.
  FFileName = path;
  FFormat = TQVAudioFormat{kSourceRate, 2, 32, 32, 0, 0};
  if (!FReader || !FReader->Open(path, &FFormat, kReadFrames)) return 0;
  const int fileLength = FFormat.LengthFramesAsInt();
  if (fileLength < 1 || fileLength > kSamplerMaxFrames) {
    FLength.store(0);
    FReader->Close();
    return 0;
  }
  // The stored cue range, only when it lies inside the file in order.
  int start = 0;
  int length = fileLength;
  wxString name;
  GetFullFileName(path, name);
  TQVSongRecord record;
  InitSongRecord(record);
  if (GetSongRecord(name, record) && record.FCueIn > 0 && record.FCueIn < record.FCueOut &&
      record.FCueOut < fileLength && record.FCueOut - record.FCueIn + 1 <= kSamplerMaxFrames) {
    // Both cue points belong to the range: in 1,000 and out 1,999 give 1,000 frames.
    start = record.FCueIn;
    length = record.FCueOut - record.FCueIn + 1;
  }
  auto sample = std::make_unique<TSample>();
  // Zeroed: whatever a decoder leaves unwritten plays as silence.
  sample->FFrames.reset(new (std::nothrow) int16_t[2 * static_cast<std::size_t>(length)]());
  // A failed allocation counts as nothing read and leaves through the same exit below.
  const int got = sample->FFrames ? ReadFrames(sample->FFrames.get(), start, length) : 0;
  // Playback needs only the frames in memory, so the reader is released whether or not anything
  // was read.
  FReader->Close();
  if (got < 1) {
    const wxScopedCharBuffer utf8 = path.utf8_str();
    DebugLog("CSamplerPlayer::LoadSample -- nothing read from '%s'", utf8.data());
    return 0;
  }
  if (got < length) {
    const wxScopedCharBuffer utf8 = path.utf8_str();
    DebugLog("CSamplerPlayer::LoadSample -- '%s' ended after %d of %d frames", utf8.data(), got, length);
  }
  // The length is what was really read, so a file that breaks off plays and loops without a silent
  // rest.
  sample->FLength = got;
  Publish(sample.release());
  return 1;
}

int CSamplerPlayer::SetSampleData(const int16_t* frames, int count) {
  // The old sample goes even when the new data is refused; null frames or a count out of range
  // leave the pad empty.
  Unload();
  FFileName.clear();
  if (!frames || count <= 0 || count > kSamplerMaxFrames) {
    FLength.store(0);
    return 0;
  }
  auto sample = std::make_unique<TSample>();
  sample->FFrames.reset(new (std::nothrow) int16_t[2 * static_cast<std::size_t>(count)]);
  if (!sample->FFrames) return 0;
  // The frames are copied, so the caller keeps its own buffer and may free it at once.
  std::memcpy(sample->FFrames.get(), frames, sizeof(int16_t) * 2 * static_cast<std::size_t>(count));
  sample->FLength = count;
  Publish(sample.release());
  return 1;
}

void CSamplerPlayer::SetPitch(int pitch) {
  FPitch.store(pitch);
  // Pitch is in 1/10,000: 500 gives a rate of 1.05 forwards and -1.05 backwards. Render uses this
  // rate while FFollowRate is 0.
  FTargetRate.store(FRateDirection.load() * (1.0 + pitch / 10000.0));
}

void CSamplerPlayer::SetPosition(double frames) {
  if (IsLoaded()) FPosition.store(frames);
}

void CSamplerPlayer::Play(int on) {
  const int loaded = IsLoaded();
  // Switching off rewinds the pad, and so does starting one that does not loop; a looping pad
  // starts from where its position stands.
  if (!on || !FLoop.load()) {
    if (!loaded) return;
    FPosition.store(0.0);
  }
  if (!loaded) return;
  if (on && FAutoSync.load()) {
    const TSamplerDeckHooks* hooks = g_samplerDeckHooks.load(std::memory_order_acquire);
    // Without a leading deck SyncToDeck does nothing and the pad simply starts at its own rate.
    SyncToDeck(hooks && hooks->LeadingDeck ? hooks->LeadingDeck() : nullptr);
  }
  FPlaying.store(on ? 1 : 0);
}

void CSamplerPlayer::SyncToDeck(CSoundSource* deck) {
  if (!deck || !IsLoaded()) return;
  // Set before the tempo checks, so a pad that cannot be matched still plays, at the rate it had.
  FPlaying.store(1);
  const float padBpm = GetBPM();
  if (padBpm <= 0.0f) {
    GetDialogGateway().Message(GetLanguageText(kTextPleaseSetBpmFirst), wxString("Message"));
    return;
  }
  const float deckBpm = deck->GetBPM();
  if (deckBpm <= 0.0f) return;
  // A deck of 120 BPM at pitch 500 runs at 126; a pad of 100 BPM then needs 1.26 times its speed,
  // a pitch of 2,600.
  const long pitch = std::lrint(((deck->GetPitch() / 10000.0 + 1.0) * deckBpm / padBpm - 1.0) * 10000.0);
  // Only ratios from 0.5 to 1.5 are accepted: a 60 BPM pad against a 120 BPM deck would need
  // 10,000 and keeps its old rate.
  if (std::labs(pitch) > kMaxSyncPitch) return;
  FPitch.store(static_cast<int>(pitch));
  // The pad does not own the deck but calls it again in later renders, so the deck has to outlive
  // that use.
  FSyncDeck.store(deck);
  FTargetRate.store(FRateDirection.load() * (1.0 + pitch / 10000.0));
  FSyncPending.store(1);  // last: the audio thread finds the deck set
}

void CSamplerPlayer::Render(float* out, int frames) {
  FRenderCount.fetch_add(1);  // odd: this render may hold the sample
  // Loaded after the count went odd; in the other order ReplaceSample could see an even count and
  // free the frames while this render reads them.
  const TSample* sample = FSample.load();
  int done = 0;
  if (sample && FPlaying.load(std::memory_order_relaxed)) {
    // A rate change takes effect at once, without a glide.
    const double follow = FFollowRate.load(std::memory_order_relaxed);
    const double target = follow != 0.0 ? follow : FTargetRate.load(std::memory_order_relaxed);
    if (target != FRate.load(std::memory_order_relaxed)) FRate.store(target, std::memory_order_relaxed);
    const double rate = FRate.load(std::memory_order_relaxed);
    if (rate != FAppliedRate.load(std::memory_order_relaxed)) FAppliedRate.store(rate, std::memory_order_relaxed);
    const int16_t* s = sample->FFrames.get();
    const int last = sample->FLength - 1;
    const int loop = FLoop.load(std::memory_order_relaxed);
    // Remembered for the compare-exchange below, which stores the new position only if nobody
    // moved it since.
    const double start = FPosition.load(std::memory_order_relaxed);
    double position = start;
    int ended = 0;
    for (; done < frames; ++done) {
      // The step comes before the read, so a pad started at 0 with rate 1 gives frame 1 first.
      position += rate;
      if (position > last || position < 0.0) {
        const int forwards = position > last;
        if (!loop) {
          // The overshoot is dropped. A finished pad is left at the end it would start from in its
          // direction, and the break leaves the rest of the buffer to be filled with silence.
          position = forwards ? 0.0 : last;
          ended = 1;
          break;
        }
        position = forwards ? 0.0 : last;
      }
      const int i = static_cast<int>(position);
      // A position beyond last was already caught above, so i equals last only with a fraction of
      // 0; index 0 then adds nothing and just stays in range.
      const int j = i == last ? 0 : i + 1;
      const float f = static_cast<float>(position - i);
      // Linear interpolation: position 10.25 mixes three quarters of frame 10 with one quarter of
      // frame 11.
      out[2 * done] = (f * s[2 * j] + (1.0f - f) * s[2 * i]) * kSampleScale;
      out[2 * done + 1] = (f * s[2 * j + 1] + (1.0f - f) * s[2 * i + 1]) * kSampleScale;
    }
    // A position the GUI set meanwhile wins over the render's.
    double expected = start;
    FPosition.compare_exchange_strong(expected, position, std::memory_order_relaxed);
    if (ended) {
      FPlaying.store(0, std::memory_order_relaxed);
      // The callback runs while the render count is odd. It must not load or unload this pad,
      // because ReplaceSample would wait for the very render that called it.
      if (TSamplerEndCallback onEnd = FOnEnd.load(std::memory_order_relaxed)) onEnd(0, FPadIndex, -1);
    }
  }
  std::fill(out + 2 * static_cast<std::size_t>(done), out + 2 * static_cast<std::size_t>(frames), 0.0f);
  FRenderCount.fetch_add(1);
}

void CSamplerPlayer::RenderInt16(short*, int) {}

float CSamplerPlayer::GetBPM() {
  const int beats = FBeats.load(std::memory_order_relaxed);
  if (!IsLoaded() || beats <= 0) return 0.0f;
  // The beats are spread evenly over the whole sample: 88,200 frames with 4 beats are 22,050 a
  // beat, or 120 BPM.
  const double perBeat = static_cast<double>(FLength.load(std::memory_order_relaxed)) / beats;
  if (perBeat < 1.0) return 0.0f;
  return static_cast<float>(kFramesPerMinute / perBeat);
}

int CSamplerPlayer::GetPosition() {
  return IsLoaded() ? static_cast<int>(std::lrint(FPosition.load(std::memory_order_relaxed))) : 0;
}

int CSamplerPlayer::GetLength() { return IsLoaded() ? FLength.load(std::memory_order_relaxed) : 0; }

void CSamplerPlayer::PrepareRender(int step) {
  // Other steps return at once, so phase and rate are worked out only in step 1. The phase goes
  // first, so it is corrected before the rate is refreshed.
  if (step != 1) return;
  if (FSyncPending.load()) SyncPhase();
  FollowDeck();
}

void CSamplerPlayer::FollowDeck() {
  CSoundSource* deck = FSyncDeck.load(std::memory_order_relaxed);
  // 0 is stored when there is nothing to follow or the pitch is out of range; Render then falls
  // back to FTargetRate.
  double rate = 0.0;
  if (deck && FAutoSync.load(std::memory_order_relaxed) && FPlaying.load(std::memory_order_relaxed)) {
    const float padBpm = GetBPM();
    const float deckBpm = deck->GetBPM();
    if (padBpm > 0.0f && deckBpm > 0.0f) {
      // SyncToDeck's pitch, kept as a fraction instead of whole 1/100 %.
      const double pitch = (deck->GetPitch() / 10000.0 + 1.0) * deckBpm / padBpm - 1.0;
      if (std::fabs(pitch) <= kMaxSyncPitch / 10000.0)
        rate = FRateDirection.load(std::memory_order_relaxed) * (1.0 + pitch);
    }
  }
  FFollowRate.store(rate, std::memory_order_relaxed);
}

float CSamplerPlayer::GetBeatLength() {
  if (!IsLoaded()) return 0.0f;
  const float bpm = GetBPM();
  // An unknown tempo counts as 120 BPM, so a loaded pad has a beat length even before its beats
  // are set.
  return bpm > 1.0f ? static_cast<float>(kFramesPerMinute / bpm) : kSamplerDefaultBeatFrames;
}

void CSamplerPlayer::GetBeatPhase(int* position, int* beatLength, float* phase, int* index) {
  // The outputs stay untouched on an empty pad, so callers set them beforehand, as SyncPhase does.
  if (!IsLoaded()) return;
  *position = static_cast<int>(std::lrint(FPosition.load(std::memory_order_relaxed) - 0.5));
  *beatLength = static_cast<int>(GetBeatLength());
  *phase = PhaseAt(*position, *beatLength, FAppliedRate.load(std::memory_order_relaxed) < 0.0);
  *index = -1;
}

void CSamplerPlayer::NudgePosition(float frames) {
  if (!IsLoaded() || GetBeatLength() <= 0.0f) return;
  const double length = FLength.load(std::memory_order_relaxed);
  double p = FPosition.load(std::memory_order_relaxed) + frames;
  if (p < 0.0 || p > length) {
    // A pad that does not loop drops a step that would leave the sample; a looping one wraps it:
    // with 1,000 frames, -50 becomes 950 and 1,050 becomes 50.
    if (!FLoop.load(std::memory_order_relaxed)) return;
    p = p >= length ? p - length : p + length;
  }
  FPosition.store(p, std::memory_order_relaxed);
}

void CSamplerPlayer::SyncPhase() {
  CSoundSource* deck = FSyncDeck.load();
  int padPosition = 0, padBeat = 0, index = -1;
  float padPhase = 0.0f;
  GetBeatPhase(&padPosition, &padBeat, &padPhase, &index);
  int deckPosition = 0, deckBeat = 0;
  float deckPhase = 0.0f;
  if (deck && IsLoaded()) DeckBeatPhase(deck, &deckPosition, &deckBeat, &deckPhase);
  // The deck's beat stays 0 without a deck, a loaded sample or a known beat, and the position is
  // then left alone.
  if (deckBeat > 0) {
    // The lead is a share of the deck's beat: 970.2 of 22,050 frames is 0.044.
    deckPhase += kSyncLeadFrames / static_cast<float>(deckBeat);
    if (deckPhase < 0.0f) deckPhase += 1.0f;
    if (deckPhase > 1.0f) deckPhase -= 1.0f;
    float d = padPhase - deckPhase;
    // A gap of more than half a beat is closed the shorter way round: 0.7 becomes -0.3.
    if (std::fabs(d) > 0.5f) d += d > 0.0f ? -1.0f : 1.0f;
    // The gap is a share of a beat, scaled by the pad's own beat: 0.1 of 22,050 moves 2,205
    // frames. The sign of the rate mirrors the step for a pad that plays backwards.
    NudgePosition(-d * SignOf(FTargetRate.load(std::memory_order_relaxed)) * padBeat);
  }
  // Cleared even when nothing was moved, so each request gets one attempt and is not retried on
  // every render.
  FSyncPending.store(0);
}
