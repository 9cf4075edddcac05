/*
 * Sets a deck up, tears it down and carries its transport controls, which mostly store atomics for
 * the deck's other threads to pick up. LoadSong only records a request and wakes the loader;
 * IsReady stays 0 while that request is pending. Pitch and direction meet in SetPitch, which
 * derives the nominal rate that SetBrake and SetExternalControl return to when switched off.
 */
#include "audio/deck/SoundSource.h"

#include <cmath>

#include "analysis/QVAudioDetectionPexla.h"
#include "audio/deck/DeckMarker.h"
#include "audio/deck/DeckReader.h"
#include "common/QVThread.h"

CSoundSource* g_decks[kDeckCount] = {};

namespace {
constexpr int kPriorityLowest = 1;
constexpr int kPriorityHighest = 5;
constexpr int kPriorityIdle = 0;
constexpr float kBeatOffsetA = 55.0f;
constexpr float kBeatOffsetB = 65.0f;
}  // namespace

CSoundSource::CSoundSource(int deckIndex, const wxString& dataFolder)
    : CSoundSource(deckIndex, dataFolder, nullptr, 1) {}

CSoundSource::CSoundSource(int deckIndex, const wxString& dataFolder,
                           std::unique_ptr<CDeckReader> reader, int threads)
    : FSelfIndex(deckIndex), FUserFolder(dataFolder) {
  // The atomic arrays have no initialisers in the class, so their elements get their first values
  // here.
  for (auto& loop : FSavedLoops)
    for (auto& end : loop) end.store(-1, std::memory_order_relaxed);
  for (auto& cue : FCuePoints) cue.store(0, std::memory_order_relaxed);
  InitSongRecord(FSongRecord);
  FFormat.FSampleRate = kSourceRate;
  FFormat.FChannels = 2;
  FFormat.FContainerBits = 32;
  FFormat.FSampleBits = 32;

  auto analyser = std::make_unique<QVAudioDetectionPexla>();
  analyser->SetBeatOffsets(kBeatOffsetA, kBeatOffsetB);
  FAnalyser = std::move(analyser);
  FCodecChain = reader ? std::move(reader) : MakeCodecChainDeckReader(deckIndex);
  FPathScratch.reset(new float[2 * kSourceMaxFrames]);
  InitKeyLock();
  // Started last, because the threads run on this object and need the reader, analyser and key
  // lock state in place.
  if (threads) {
    FLoaderThread = std::make_unique<QVPeriodicThread>();
    FLoaderThread->Start(&CSoundSource::LoaderThreadProc, this, kPriorityIdle, kDeckLoaderPeriodMs);
    FKeyLockThread = std::make_unique<QVPeriodicThread>();
    FKeyLockThread->Start(&CSoundSource::KeyLockThreadProc, this, kPriorityHighest,
                          kDeckKeyLockPeriodMs);
  }
}

CSoundSource::~CSoundSource() {
  // Flagged first so that IsReady fails from here on. The threads and a running analysis must end
  // before Unload and the resets take away the song, reader and analyser.
  FClosing.store(1, std::memory_order_release);
  if (FKeyLockThread) FKeyLockThread->Stop();
  FKeyLockThread.reset();
  if (FLoaderThread) FLoaderThread->Stop();
  FLoaderThread.reset();
  {
    const std::lock_guard<std::mutex> hold(FAnalysisThreadLock);
    JoinAnalysisLocked();
  }
  Unload();
  FCodecChain.reset();
  FAnalyser.reset();
  FreeStripes();
}

// --- signal source ---

float CSoundSource::GetBPM() {
  // FSongReady starts at 1, so IsReady alone would pass for a deck that has never loaded a song.
  if (!FLoaded.load(std::memory_order_acquire) || !IsReady()) return 0.0f;
  const int frame = static_cast<int>(std::lrint(FPosition.load(std::memory_order_relaxed) - 0.5));
  const int block = frame / kDeckBlockFrames;
  // The sign test is on the frame because integer division truncates towards zero: frame -5 would
  // give block 0 and pass as valid.
  if (frame < 0 || block >= FBlockCount.load(std::memory_order_relaxed) || !FCache.Block(block)) return 0.0f;
  return FCache.Tempo(block);
}

int CSoundSource::IsReady() const {
  return !FLoadPending.load(std::memory_order_acquire) && !FSeekPending.load(std::memory_order_acquire) &&
         !FClosing.load(std::memory_order_acquire) && FSongReady.load(std::memory_order_acquire);
}

int CSoundSource::GetPosition() {
  // Taking off a half before rounding gives the frame the position lies in: 100.7 becomes 100.2
  // and then 100.
  return static_cast<int>(std::lrint(FPosition.load(std::memory_order_relaxed) - 0.5));
}

int CSoundSource::GetLength() {
  return FLoaded.load(std::memory_order_acquire) ? FLength.load(std::memory_order_relaxed) : 0;
}

// --- transport ---

int CSoundSource::LoadSong(const wxString& path, int playAfterLoad, const void* element,
                           int jumpToAutoCue) {
  // Refusing a second request leaves the path and list row of the pending one untouched.
  if (FLoadPending.load(std::memory_order_acquire)) return 0;
  PlayPause(0);
  FSongReady.store(0, std::memory_order_release);
  PostLoadState(kDeckLoadRequested);
  FCueToAutoIn.store(jumpToAutoCue, std::memory_order_relaxed);
  FPath = path;
  if (element) {
    FListElement.CopyFrom(element);
    FInDatabase.store(1, std::memory_order_relaxed);
  } else {
    FInDatabase.store(FListElement.BuildFrom(path), std::memory_order_relaxed);
  }
  FSeekPending.store(0, std::memory_order_relaxed);
  FScratchMode.store(0, std::memory_order_relaxed);
  FJogSearchAccum.store(0, std::memory_order_relaxed);
  FPlayAfterLoad.store(playAfterLoad, std::memory_order_relaxed);
  // Publishes the path and the request to the loader.
  FLoadPending.store(1, std::memory_order_release);
  // The wake-up spares the request a wait of up to one loader period. Without a thread, the
  // request stays pending until the owner calls LoaderTick.
  if (FLoaderThread) FLoaderThread->Wake();
  return 1;
}

void CSoundSource::PostLoadState(int state) {
  FLoadState.store(state, std::memory_order_relaxed);
  // The bits add up until the GUI tick takes them: states 1 and 2 posted in turn leave 3 here,
  // while FLoadState holds just 2.
  FDeckEvents.fetch_or(state, std::memory_order_acq_rel);
}

void CSoundSource::PlayPause(int state) {
  // A call during a cue hold only uses up the hold: the deck plays on whatever state was passed,
  // and no event is raised.
  if (FCueHoldPlay.load(std::memory_order_relaxed) && FPlaying.load(std::memory_order_relaxed)) {
    FCueHoldPlay.store(0, std::memory_order_relaxed);
    return;
  }
  if (state == -1) state = !FPlaying.load(std::memory_order_relaxed);
  state = state ? 1 : 0;
  // The exchange returns the previous state, so repeating the current one raises no event.
  const int old = FPlaying.exchange(state, std::memory_order_acq_rel);
  if (!state) FScratchMode.store(0, std::memory_order_relaxed);
  if (state) FCueScratched.store(0, std::memory_order_relaxed);
  if (old != state) RaiseEvent(state);
}

void CSoundSource::RaiseEvent(int started) {
  int event = 0;
  // The exchange yields 0 on the first start, giving event 2, and 1 on later starts, giving event
  // 1.
  if (started) event = FPlayedOnce.exchange(1, std::memory_order_relaxed) ? 1 : 2;
  if (TDeckCallback callback = FEventCallback.load(std::memory_order_acquire)) callback(event, this);
}

void CSoundSource::BackToTop() {
  // Stops the deck directly, since PlayPause would keep it running during a cue hold.
  if (FPlaying.exchange(0, std::memory_order_acq_rel)) RaiseEvent(0);
  FScratchMode.store(0, std::memory_order_relaxed);
  FJogSearchAccum.store(0, std::memory_order_relaxed);
  ExitLoop(1);
  FPosition.store(0.0, std::memory_order_relaxed);
  // The reader belongs to the loader thread; the seek pass keeps it in step.
  FReturnToCue.store(0, std::memory_order_relaxed);
  FCueScratched.store(0, std::memory_order_relaxed);
}

void CSoundSource::SetPitch(int pitch) {
  FPitch.store(pitch, std::memory_order_relaxed);
  const int d = FPlayDirection.load(std::memory_order_relaxed);
  // The direction carries the sign: pitch 250 gives 1.025 forwards and -1.025 backwards.
  const double nominal = d + d * pitch / 10000.0;
  FNominalRate.store(nominal, std::memory_order_relaxed);
  // During a scratch only the pitch and nominal rate change; the target rate stays as the scratch
  // left it.
  if (FScratching.load(std::memory_order_relaxed)) return;
  FTargetRate.store(nominal, std::memory_order_relaxed);
  FKLRate.store(nominal, std::memory_order_relaxed);
  FThrowRamp.store(0, std::memory_order_relaxed);
}

void CSoundSource::SetReverse(int direction) {
  FPlayDirection.store(direction < 0 ? -1 : 1, std::memory_order_relaxed);
  // Runs the unchanged pitch through SetPitch again so that the nominal rate takes the new sign.
  SetPitch(FPitch.load(std::memory_order_relaxed));
}

int CSoundSource::GetPitch() {
  if (!FExternalControl.load(std::memory_order_relaxed)) return FPitch.load(std::memory_order_relaxed);
  const double r = FTargetRate.load(std::memory_order_relaxed);
  const double s = (r > 0.0) - (r < 0.0);
  // Reverses the sum in SetPitch for either direction: a rate of -1.025 has s = -1, so -0.025 * -1
  // * 10000 gives 250. A rate of 0 has s = 0 and gives pitch 0.
  return static_cast<int>(std::lrint((r - s) * s * 10000.0));
}

void CSoundSource::SetBrake(int on) {
  FBrake.store(on, std::memory_order_relaxed);
  // Switching on just sets the flag and leaves the rates alone. Releasing the brake also drops a
  // throw, then aims back at the nominal rate.
  if (on) return;
  FThrowRamp.store(0, std::memory_order_relaxed);
  FTargetRate.store(FNominalRate.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void CSoundSource::SetExternalControl(int on) {
  FExternalControl.store(on, std::memory_order_relaxed);
  if (on) return;
  const double nominal = FNominalRate.load(std::memory_order_relaxed);
  FTargetRate.store(nominal, std::memory_order_relaxed);
  FKLRate.store(nominal, std::memory_order_relaxed);
}

void CSoundSource::SetRate(double rate) {
  FTargetRate.store(rate, std::memory_order_relaxed);
  FKLRate.store(rate, std::memory_order_relaxed);
}

void CSoundSource::SetTimecodeTarget(double frame) {
  FTimecodeTarget.store(frame, std::memory_order_relaxed);
}

wxString CSoundSource::GetFilePath() { return FLoaded.load(std::memory_order_acquire) ? FPath : wxString(); }
