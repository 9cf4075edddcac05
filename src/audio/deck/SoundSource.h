#pragma once
// One deck: plays one song from a cache of decoded one-second blocks, at a
// variable rate, forwards or backwards. Four decks live for the whole run in
// g_decks. Each has three threads of its own: the loader (opens songs,
// decodes blocks around and ahead of the play position), the key lock and a
// one-shot analysis once the whole song is cached.
//
// Units: positions and lengths in frames at 44,100 Hz (the play position is
// a double), pitch in hundredths of a percent (250 = +2.50 %), rates as
// factors (1.0 normal, negative backwards), key shift in cents.
//
// Threads: the GUI thread (transport, GUI tick), the audio thread (Render,
// PrepareRender, SetRate, SetTimecodeTarget, PlayPause from a live input),
// the deck updater and the deck's own threads. Requests reach the loader as
// value + flag + wake-up. Every word shared between threads is atomic; FLock
// is held only between the loader's song open and unload and the GUI tick's
// reads, never by the render.
//
// The play position FPosition: the render reads it once at the start of a
// call and stores its advanced copy with a compare-exchange from that value.
// Absolute jumps (JumpTo, CuePlay, BackToTop, the loader's seek pass and
// unload) go through StorePosition, one at a time under FJumpLock, with
// FJumps odd while the store is under way: a jump stored meanwhile wins over
// the render's advance. The render never takes the lock. Relative moves (beat
// jumps, nudges) use a compare-exchange loop and count no jump: the render
// adds what they moved to its advance, so neither undoes the other. The
// timecode target is a mailbox the render takes with one exchange.
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "audio/deck/AudioSignalSource.h"
#include "audio/codecs/BaseCodec.h"
#include "audio/deck/DeckBlockCache.h"
#include "audio/deck/DeckListRow.h"
#include "audio/deck/DeckReader.h"
#include "common/QVSRWLock.h"
#include "common/SongDatabase.h"

class CSoundSource;
class QVAudioDetection;
class QVPeriodicThread;
class QVThread;
struct TDeckMarker;

constexpr int kDeckCount = 4;
// Songs up to 30 minutes are cached whole; longer ones keep a window.
constexpr int kDeckKeepWholeFrames = 79380000;
// The window kept of longer songs, in blocks behind and ahead of the play
// position (mirrored when playing backwards).
constexpr int kDeckWindowBehind = 1;
constexpr int kDeckWindowAhead = 4;
constexpr int kDeckLevelSteps = 441;
constexpr int kStripesPerBlock = kDeckBlockFrames / 100;  // one waveform value per 100 frames
constexpr int kDeckLoaderPeriodMs = 250;
constexpr int kDeckKeyLockPeriodMs = 110;
constexpr int kDeckCueSlots = 12;  // cue points 1-10, automatic cue-in, automatic cue-out
constexpr int kDeckSavedLoops = 5;

// Load states. FLoadState holds the latest one; each is also a distinct bit
// of FDeckEvents, which the deck's threads add to and the GUI tick takes
// whole, so no state is lost between two ticks.
enum : int {
  kDeckLoadRequested = 1,
  kDeckLoadOpened = 2,
  kDeckLoadFailed = 4,
  kDeckLoadBlock = 8,
  kDeckLoadAnalysing = 16,
  kDeckLoadAnalysed = 32,
  kDeckLoopChanged = 128,
  kDeckFileTooBig = 4096,
};

// Play events: 0 stopped, 1 started, 2 started for the first time since the
// song was opened. Load events: 1 opened, 0 unloaded.
typedef void (*TDeckCallback)(int event, CSoundSource* deck);

class CSoundSource : public CAudioSignalSource {
 public:
  // The real deck: a codec chain with owner id deckIndex, threads started.
  CSoundSource(int deckIndex, const wxString& dataFolder);
  // reader null: the codec chain. threads 0: no thread is started and the
  // owner drives LoaderTick itself.
  CSoundSource(int deckIndex, const wxString& dataFolder, std::unique_ptr<CDeckReader> reader,
               int threads);
  ~CSoundSource() override;

  // Signal source.
  void Render(float* out, int frames) override;
  void RenderInt16(short* out, int frames) override;
  float GetBPM() override;
  int GetPosition() override;
  int GetLength() override;
  void PrepareRender(int step) override;

  // Transport (GUI thread unless said otherwise).
  // 0 while a load is pending; else records the request, wakes the loader, 1.
  // element: the song's list row, or null to build one from the file.
  int LoadSong(const wxString& path, int playAfterLoad, const void* element, int jumpToAutoCue);
  void PlayPause(int state);  // 1 play, 0 pause, -1 toggle
  void BackToTop();
  void SetPitch(int pitch);
  void SetReverse(int direction);
  int GetPitch();
  int GetDirection() { return FPlayDirection.load(std::memory_order_relaxed); }
  int GetBrake() { return FBrake.load(std::memory_order_relaxed); }
  void SetBrake(int on);
  void SetExternalControl(int on);
  int GetExternalControl() const { return FExternalControl.load(std::memory_order_relaxed); }
  void SetRate(double rate);             // audio thread, from a live input
  void SetTimecodeTarget(double frame);  // audio thread, from a live input
  wxString GetFilePath();
  void Lock() { FLock.Lock(); }
  void Unlock() { FLock.Unlock(); }
  void RaiseEvent(int started);

  // Block cache.
  int LoadBlock(int i);
  void EvictBlock(int i, int force);
  void PinBlocksAt(double frame);
  void UnpinBlock(int i);
  void UnpinBlocksAt(double frame);
  void LoadLastBlocks();
  // Ignored while a seek or load is pending, while scratching or before the
  // song is ready.
  void SeekTo(double frame);
  int GetLoadedPercent();
  // count frames from song frame start, wrapping at the song end; absent
  // blocks give silence.
  void CopyFrames16(int16_t* out, int start, int count);
  int ReadFrame16(int frame, int16_t* left, int16_t* right);
  int ReadFrameFloat(int frame, float* left, float* right);
  void ReadFramesFloat(int start, int count, float* out);
  // The same frames split into a left and a right channel.
  void ReadFramesPlanar(int start, int count, float* left, float* right);
  static int LoaderThreadProc(void* deck);
  void LoaderTick();

  // Render paths: the direct path with Catmull-Rom interpolation and the
  // built-in grain key lock, and two linear variants.
  void RenderDirect(float* out, int frames);
  void RenderDirectLinear(float* out, int frames);
  // The stretched-audio path of the key-lock thread.
  void RenderKeyLock(float* out, int frames, int advance);
  // Correlation of the song with itself lag frames later over [start,
  // start + count); 0 when the window leaves the song or an end block is
  // absent.
  double Correlate(int start, int count, int lag);
  void SetKeyLock(int on) { FKeyLock.store(on ? 1 : 0, std::memory_order_relaxed); }
  int GetKeyLock() const { return FKeyLock.load(std::memory_order_relaxed); }
  int GetLevel() const { return FLevel.load(std::memory_order_relaxed); }
  double GetRate() const { return FRate.load(std::memory_order_relaxed); }
  void SetReturnToCue(int on) { FReturnToCue.store(on, std::memory_order_relaxed); }
  void SetCue(int frame) { FCue.store(frame, std::memory_order_relaxed); }

  // Song record, waveform file and analysis hand-off.
  int LoadStripes(const wxString& path);
  int SaveStripes();
  static int AnalysisThreadProc(void* deck);
  void FinishAnalysis();
  float GetAnalysisProgress();
  static int KeyLockThreadProc(void* deck);

  // ---- Song record, equaliser, forced tempo; cues and markers ----
  // With a song open: the record's equaliser values and its gain (0 unless
  // the gain is set); without one all four 0.
  void GetSongEQ(float* low, float* mid, float* high, float* gain);
  // With a song open and ready: stores each value above -100.
  void StoreSongEQ(float low, float mid, float high, float gain);
  // Waits for a running analysis, drops the beat marks and the tempo and
  // lets the loader analyse again with bpm as the hint.
  void SetForceLockBPM(float bpm);
  // A copy of the deck's own song record.
  TQVSongRecord GetSongRecordCopy();
  // Copies up to count waveform values from index first; the number copied.
  int CopyStripes(float* out, int first, int count);
  int GetStripeCount() const { return FStripeCount.load(std::memory_order_relaxed); }
  // Moves after every change of the waveform values (song open and unload,
  // the loader's values of a block, the stored waveform file, the analysis's
  // beat marks, a forced tempo, a beat mark the render fills in). A reader
  // takes it before copying the values and copies again only when it moved.
  // Any thread.
  uint32_t GetWaveformGeneration() const { return FWaveformGeneration.load(std::memory_order_acquire); }
  // Replaces the analysis engine; only while no song is loaded.
  void SetAnalyser(std::unique_ptr<QVAudioDetection> analyser);
  void CuePress();
  void CueRelease();
  void CuePlay();
  void SetCue();  // the main cue at the play position
  void ClearCue();
  // slot < 0 or the selected slot: the main cue. slot > 11: nothing, returns slot.
  int SetCuePoint(int slot, int frame);
  int GetCuePoint(int slot);
  void SelectCueSlot(int slot);
  int GetCueSlot() const { return FCueSlot.load(std::memory_order_relaxed); }
  void SetAutoCueing(int on) { FAutoCueing.store(on, std::memory_order_relaxed); }
  int GetEndPosition();
  int GetAutoCueIn();
  void ComputeAutoCues();
  // The display markers, sorted by position (GUI thread).
  void GetMarkers(TDeckMarker** markers, int* count);
  // ---- end of song record, cues and markers ----

  // State the GUI tick and tests read.
  int GetSelfIndex() const { return FSelfIndex; }
  int IsLoaded() const { return FLoaded.load(std::memory_order_acquire); }
  int IsPlaying() const { return FPlaying.load(std::memory_order_relaxed); }
  int IsSongReady() const { return FSongReady.load(std::memory_order_acquire); }
  int IsLoadPending() const { return FLoadPending.load(std::memory_order_acquire); }
  int IsSeekPending() const { return FSeekPending.load(std::memory_order_acquire); }
  int GetBlockCount() const { return FBlockCount.load(std::memory_order_relaxed); }
  int KeepsWholeSong() const { return FKeepWholeSong.load(std::memory_order_relaxed); }
  int GetInDatabase() const { return FInDatabase.load(std::memory_order_relaxed); }
  const void* GetListElement() const { return FListElement.Get(); }
  float GetSongBPM() const { return FSongBPM.load(std::memory_order_relaxed); }
  double GetPlayPosition() const { return FPosition.load(std::memory_order_relaxed); }
  // Jumps the play position (cue and beat jumps on the GUI thread); the
  // render never overwrites it with an older advance.
  void JumpTo(double frame) { StorePosition(frame); }
  double GetNominalRate() const { return FNominalRate.load(std::memory_order_relaxed); }
  double GetTargetRate() const { return FTargetRate.load(std::memory_order_relaxed); }
  void SetScratching(int on) { FScratching.store(on, std::memory_order_relaxed); }
  int IsScratching() const { return FScratching.load(std::memory_order_relaxed); }
  const CDeckBlockCache& Cache() const { return FCache; }
  CDeckBlockCache& Cache() { return FCache; }

  // --- Loops and beat jumps (SoundSourceLoops.cpp), GUI thread ---
  // Loop lengths count in 64ths of a beat. Operations on a deck that is not
  // ready (load or seek pending, closing, song not ready) or has no song
  // return 0 and change nothing.
  int GetLoopLength();  // -1 without an active loop
  int LoopBeats64(int frames);
  int GetLoopBeats64();
  // "n  #passes" or "1/n  #passes" for the active loop (1); noLoopText
  // without one (0); an empty text on entry stays empty (0).
  int GetLoopText(const wxString& noLoopText, wxString& text);
  int GetLoopText(wxString& text) { return GetLoopText(wxString("-"), text); }
  int LoopInOut();
  int LoopNormal64ths(int n);   // from the play position; the same length again leaves it
  int LoopInstant64ths(int n);  // up to the play position
  int LoopHalfBeats(int n) { return LoopNormal64ths(32 * n); }
  int ResizeLoop(int delta);
  int ShiftLoop(int delta);
  // Leaves the loop; a loop under a beat not immediate waits in the render
  // until its passes make a whole beat. Also called while a seek or load is
  // pending.
  int ExitLoop(int immediate);
  // Makes the loop last left active again.
  void Reloop();
  void UseLoopSlot(int slot);
  int ClearLoopSlot(int slot);
  int IsLoopSlotEmpty(int slot);
  void GetLoopSlot(int slot, int* in, int* out);
  void SkipBeatBack();
  void SkipBeatForward();
  void SkipBarBack();
  void SkipBarForward();
  int SnapToBeatMark(int window);
  int IsLoopActive() const { return FLoopActive.load(std::memory_order_acquire); }
  int IsLoopInSet() const { return FLoopInSet.load(std::memory_order_relaxed); }
  int IsLoopEditPending() const { return FLoopEditPending.load(std::memory_order_relaxed); }
  int IsLoopExitPending() const { return FLoopExitPending.load(std::memory_order_relaxed); }
  int GetLoopStart() const { return FLoopStart.load(std::memory_order_relaxed); }
  int GetLoopEnd() const { return FLoopEnd.load(std::memory_order_relaxed); }
  int GetLoopPassCount() const { return FLoopPassCount.load(std::memory_order_relaxed); }
  int GetLastLoopLength() const { return FLastLoopLength.load(std::memory_order_relaxed); }
  int GetBeatFrames() const { return FBeatFrames.load(std::memory_order_relaxed); }
  // --- end of loops ---

  // --- Tempo, sync, bends, scratch and jog (SoundSourceTempo.cpp) ---
  float GetBeatLength();  // frames; 22,050 without a tempo, 0 when not ready
  // Pre-render step 0 on the audio thread: beat position, length, phase and
  // beat index at the play position (and the repair of a missing beat mark).
  void ComputeBeatPhase();
  // The values of the last ComputeBeatPhase (any thread).
  void GetBeatPhase(int* position, int* beatLength, float* phase, int* beatIndex);
  void NudgePosition(float frames);
  // Pre-render step 1 on the audio thread while a sync is requested.
  void ApplyPhaseSync(int force);
  // Pre-render step 1 on the audio thread: a requested sync, else the hold of
  // the last one (HoldPhaseSync).
  void StepPhaseSync();
  // 1 while the phase of the last sync is held (any thread).
  int IsSyncHeld() const { return FSyncHold.load(std::memory_order_relaxed); }
  int MatchTempo(CSoundSource* partner);
  int SyncTo(CSoundSource* partner);
  int IsSyncRequested() const { return FSyncRequest.load(std::memory_order_relaxed); }
  void BeginBendDown();
  void BeginBendUp();
  void EndBendDown();
  void EndBendUp();
  void UpdatePitchBend();  // once per GUI tick
  // Mouse scratch on the wheel (relative) or the sound display (absolute).
  void BeginScratch(int input, int relative);
  void ScratchMove(int input);
  void ReleaseScratch();
  // Deck updater thread, every 25 ms.
  void UpdateScratch(int maxFollowTicks);
  void JogHold(int touched);
  void JogMove(int value, int previous, int encoderType, int forceScratch, int ticksPerTurn);
  void JogSearch(int ticks, int ticksPerTurn);
  void BeginJogScratch();
  void EndJogScratch();
  void SetScratchMode(int on) { FScratchMode.store(on ? 1 : 0, std::memory_order_relaxed); }
  int GetScratchMode() const { return FScratchMode.load(std::memory_order_relaxed); }
  int IsJogScratching() const { return FJogScratch.load(std::memory_order_relaxed); }
  int GetThrowRamp() const { return FThrowRamp.load(std::memory_order_relaxed); }
  // --- end of tempo ---

  // --- Key lock through the high-quality stretcher (SoundSourceKeyLock.cpp) ---
  // The key-lock thread stretches the cached song ahead of the play position
  // into one of two rings; the render copies from the ring it is told to use.
  int SetHighQualityTimeStretch(int on);
  int GetHighQualityTimeStretch() const { return FHighQuality.load(std::memory_order_relaxed); }
  void SetKeyShift(int cents);
  int GetKeyShift() const { return FKeyShift.load(std::memory_order_relaxed); }
  // The song's key index, 0 when unknown or out of range.
  int GetSongKey();
  // The song key moved by the key shift in whole semitones, same mode.
  int GetShiftedKey();
  static int ShiftedKey(int songKey, int cents);
  void KeyLockTick();
  // ring 0 or 1, or -1 for both and the requested rate and key.
  void ResetKeyLock(int ring);
  void StretchChunk(int ring, int frames, int reset, int feedFrom);
  // 1 when the ring covers frames output frames from songFrame and they were
  // copied, else 0 and nothing copied.
  int ReadRing(float* out, int frames, double songFrame, int ring);
  double ReadStretched(float* out, int frames, int advance);
  double GetKeyLockRenderPitch() const { return FKLRenderPitch.load(std::memory_order_relaxed); }
  int GetKeyLockRing() const;
  // Song frames [start, end) the ring covers, for the GUI and tests.
  void GetRingRange(int ring, double* start, double* end) const;

 private:
  struct TKeyLockState;
  struct TKeyLockStateDeleter {
    void operator()(TKeyLockState* state) const;
  };
  void InitKeyLock();
  void ResetRingLocked(int ring);
  int ReadRingAt(float* out, int frames, double songFrame, int ring, double* ratio);
  // ReadStretched on the render's own copy of the position.
  double ReadStretchedAt(float* out, int frames, int advance, double& position);
  // Cross-fades out of the stretched audio past a loop end into the loop
  // start: the rest of a fade begun in an earlier call, then a wrap inside
  // this call ending k frames before its end.
  void BlendKeyLockSeam(float* out, int frames, double start);
  void WrapKeyLockSeam(float* out, int frames, int k, double continuation, int loopStart, int loopLength);
  std::unique_ptr<TKeyLockState, TKeyLockStateDeleter> FKeyLockState;
  // --- end of key lock ---

 public:
  std::atomic<TDeckCallback> FEventCallback{nullptr};
  std::atomic<TDeckCallback> FLoadCallback{nullptr};
  std::atomic<int> FLoadState{0};
  std::atomic<int> FDeckEvents{0};
  // Every load-state bit raised since the last call (GUI tick).
  int TakeDeckEvents() { return FDeckEvents.exchange(0, std::memory_order_acq_rel); }
  std::atomic<int> FLoopChanged{0};

 private:
  // Stores the latest load state and adds its bit to the pending events.
  void PostLoadState(int state);
  int OpenSong();
  void Unload();
  void NormalPass();
  void SeekPass();
  // Loads the window of a song too long to keep whole around block p, then
  // evicts what lies outside it; 0 when a request cut it short.
  int KeepWindow(int p);
  void EvictOutsideWindow(int p);
  // 1 when block i lies in the window around block p for the direction of play.
  int InWindow(int i, int p) const;
  // Decodes once every block not yet fed to the analysis engine and lets it
  // go again unless it lies in the window.
  void FeedSweep();
  void StartAnalysisWhenCached();
  void SetUpAnalysis();
  int RequestArrived() const;
  int BlockOfFrame(double frame) const;
  void FreeStripes();
  // Every writer of the waveform values calls it after its writes; lock-free,
  // so the audio thread may too.
  void WaveformChanged() { FWaveformGeneration.fetch_add(1, std::memory_order_release); }
  enum class TRenderMode { Cubic, Linear, Int16 };
  // One direct-path call's running state, stepped frame by frame.
  struct TRenderState {
    double pos = 0.0, rate = 0.0, rampTarget = 0.0, targetRate = 0.0, rateStep = 0.0;
    int throwRamp = 0, levelSteps = 0, brake = 0, external = 0, scratching = 0, length = 0;
    float level = 0.0f;
  };
  // The direct path's steps per frame: brake and throw (a scratch from stop
  // starts at rest, a throw is held to 4x, a brake aims at rest), the rate
  // ramp towards the target (and the level it gives), the grain key lock's
  // advance, the song end (1 when the play stops there) and the loop wrap
  // with its seam.
  static int LevelFor(const TRenderState& s, double rate);
  void StepBrakeAndThrow(TRenderState& s);
  void StepRateRamp(TRenderState& s);
  void StepGrainKeyLock(TRenderState& s);
  static int StopAtSongEnd(TRenderState& s);
  int StepLoopWrap(TRenderState& s);
  // Once per call: a pending return to the cue stops the deck there; pos
  // becomes the cue when it lies inside the song.
  void ReturnToCue(double& pos, int length);
  // advance 0: renders without moving the play position (the cross-fade
  // between the two paths).
  template <TRenderMode Mode>
  void RenderDirectPath(float* out, int16_t* out16, int frames, int advance);
  // The position as the render reads it at the start of a call.
  struct TPositionRead {
    uint64_t jumps;
    double at;
  };
  TPositionRead ReadPosition() const;
  // Stores the render's advanced position to. A jump stored since the read
  // wins (0); a relative move made since is added to the advance.
  int CommitPosition(const TPositionRead& read, double to);
  // An absolute jump from any thread but the render's.
  void StorePosition(double frame);
  // 1 when neither a load nor a seek is pending, the deck is not closing and
  // the song is ready.
  int IsReady() const;
  // Loops in the render: pending edits and exits at whole beats of passes,
  // then the wrap. Direct path: per frame; 0 once no loop is active.
  int StepLoop(double& position);
  // Key-lock path: once per call of frames frames.
  int StepLoopKeyLock(double& position, int frames);
  // 1 when the passes through the active loop add up to whole beats.
  int WholeBeatOfPasses();
  int ApplyPendingLoopChanges(double position, double reach);
  void AdoptEditedLoop();
  void LeaveLoopNow();
  void MakeLoopActive(int start, int end);
  // A beat-loop button pressed again for the active loop's length leaves it (1).
  int LeaveSameLoop(int n, int immediate);
  // One beat jump: sign -1 back, +1 forward.
  void SkipBeat(int sign);
  // The rate the key-lock path plays at for the requested rate.
  double KeyLockTargetRate() const;
  void BeginJogScratchLocked();
  void EndJogScratchLocked();
  // A running analysis is marking beats.
  int AnalysisRunning() const;

  // ---- Song record, analysis hand-off, cues and markers ----
  // Joins a finished or running analysis; the caller holds FAnalysisThreadLock.
  void JoinAnalysisLocked();
  // FSongRecord and FSongRecordBase are guarded by FLock.
  TQVSongRecord FSongRecordBase;  // the stored record as read at open
  std::atomic<int> FRecordForeign{0};  // the stored record belongs to another file
  std::atomic<int> FAnalysedHere{0};   // tempo, key and gain come from this deck's analysis
  std::atomic<int> FKeyGainTaken{0};   // key and gain were taken from this song's feed
  std::mutex FAnalysisThreadLock;      // starting and joining FAnalysisThread
  std::unique_ptr<TDeckMarker[]> FMarkers;  // GUI thread only
  int FMarkerCount = 0;
  // ---- end of song record, cues and markers ----

  std::atomic<int> FInDatabase{0};
  TDeckListRow FListElement;
  const int FSelfIndex;
  std::atomic<int> FKeepWholeSong{0};
  std::atomic<float> FForcedBPM{0.0f};
  std::unique_ptr<QVAudioDetection> FAnalyser;
  // The values: the audio thread reads them and marks a missing beat while
  // the loader, the analysis or the GUI thread reads or writes them, so every
  // access to one goes through LoadWaveValue / StoreWaveValue.
  std::atomic<float*> FStripes{nullptr};
  QVSRWLock FLock;
  std::atomic<int> FAnalysisComplete{0};
  std::atomic<int> FBlocksAnalysed{0};
  std::atomic<int> FStripeCount{0};
  std::atomic<uint32_t> FWaveformGeneration{0};  // bumped by WaveformChanged only
  std::atomic<int> FCachedFrames{0};
  std::atomic<float> FSongBPM{0.0f};
  std::atomic<int> FStripesComputed{0};
  std::atomic<int> FAnalysisStarted{0};
  std::atomic<int> FStripesLoaded{0};
  TQVSongRecord FSongRecord;
  wxString FUserFolder;
  wxString FStripesPath;
  wxString FFileName;
  std::atomic<int> FScratchMode{0};
  std::atomic<int> FJogSearchAccum{0};
  int FAnalysisFirstBlock = 0;
  int FAnalysisLastBlock = -1;
  std::unique_ptr<QVPeriodicThread> FLoaderThread;
  std::unique_ptr<QVThread> FAnalysisThread;
  std::atomic<int> FLoaderBusy{0};
  std::atomic<int> FLoadPending{0};
  std::atomic<int> FPlayAfterLoad{0};
  std::atomic<int> FClosing{0};
  std::atomic<int> FSeekPending{0};
  std::atomic<double> FSeekTarget{0.0};
  std::atomic<double> FTimecodeTarget{-1.0};
  std::atomic<int> FLoopActive{0};
  std::atomic<int> FLoopInSet{0};
  std::atomic<int> FLoopExitPending{0};
  std::atomic<int> FLoopStart{0};
  std::atomic<int> FLoopEnd{0};
  std::atomic<int> FLoopLength{0};
  std::atomic<int> FLastLoopStart{0};
  std::atomic<int> FLastLoopEnd{0};
  std::atomic<int> FLastLoopLength{-1};
  std::atomic<int> FSavedLoops[kDeckSavedLoops][2];
  std::atomic<int> FCue{0};
  std::atomic<int> FCuePoints[kDeckCueSlots];
  std::atomic<int> FCueSlot{0};
  std::atomic<int> FReturnToCue{0};
  std::atomic<int> FCueScratched{0};
  std::atomic<int> FCueHoldPlay{0};
  std::atomic<int> FAutoCueing{1};
  std::atomic<int> FCueToAutoIn{0};
  std::atomic<int> FSyncRequest{0};
  std::atomic<int> FExternalControl{0};
  std::atomic<double> FPosition{0.0};
  std::atomic<uint64_t> FJumps{0};  // twice the absolute jumps stored, odd during one
  std::mutex FJumpLock;             // absolute jump writers (never the render)
  std::atomic<double> FTargetRate{1.0};
  std::atomic<double> FRampTarget{1.0};
  std::atomic<double> FRate{1.0};
  std::atomic<double> FRateStep{0.0};
  std::atomic<double> FNominalRate{1.0};
  std::atomic<int> FPlayDirection{1};
  std::atomic<int> FPitch{0};
  std::atomic<int> FBrake{0};
  std::atomic<int> FLevel{0};
  const int FLevelSteps = kDeckLevelSteps;
  std::atomic<int> FScratching{0};
  std::atomic<int> FScratchFromStop{0};
  std::atomic<int> FThrowRamp{0};
  std::unique_ptr<CDeckReader> FCodecChain;
  TQVAudioFormat FFormat;
  CDeckBlockCache FCache;
  std::atomic<int> FLoaded{0};
  std::atomic<int> FPlaying{0};
  const int FBlockFrames = kDeckBlockFrames;
  std::atomic<int> FBlockCount{0};
  std::atomic<int> FSongReady{1};
  std::atomic<int> FLength{0};
  std::atomic<double> FKLRate{1.0};
  std::atomic<double> FKLRateApplied{1.0};
  std::atomic<double> FKLPitch{1.0};
  std::atomic<double> FKLPitchApplied{1.0};
  std::atomic<double> FKLRenderPitch{1.0};
  std::atomic<int> FKeyShift{0};
  std::unique_ptr<QVPeriodicThread> FKeyLockThread;
  std::atomic<int> FKeyLock{0};
  std::atomic<int> FHighQuality{0};
  std::atomic<int> FScratchSavedPlay{0};
  // Loops.
  std::atomic<int> FBeatFrames{0};
  std::atomic<int> FNewLoopStart{0};
  std::atomic<int> FNewLoopEnd{0};
  std::atomic<int> FNewLoopLength{0};
  std::atomic<int> FLoopEditPending{0};
  std::atomic<int> FLoopPassCount{0};
  // Beat phase (written by the audio thread).
  std::atomic<int> FBeatPos{0};
  std::atomic<int> FBeatLen{22050};
  std::atomic<float> FBeatPhase{0.0f};
  std::atomic<int> FBeatIndex{-1};
  // Readers of FStripes on the audio thread; FreeStripes waits for 0.
  std::atomic<int> FStripeReaders{0};
  std::atomic<CSoundSource*> FSyncPartner{nullptr};
  // Phase hold after a sync, all written by the audio thread: the waveform
  // value of the next beat mark that ComputeBeatPhase found (-1 when none; a
  // partner reads it in its step 1), whether the hold is on, the two rates it
  // holds for, and the drift summed over the beats since the last check.
  std::atomic<int> FBeatMarkAhead{-1};
  std::atomic<int> FSyncHold{0};
  double FHoldRate = 0.0;
  double FHoldPartnerRate = 0.0;
  double FHoldDrift = 0.0;
  int FHoldBeats = 0;
  int FHoldLastMark = -1;
  void HoldPhaseSync();
  void StartPhaseHold(CSoundSource* partner);
  // Bends (GUI thread).
  std::atomic<int> FBendDown{0};
  std::atomic<int> FBendUp{0};
  std::atomic<double> FBendSavedRate{1.0};
  std::atomic<int> FBendSavedPitch{0};
  std::atomic<int> FBendLimit{0};
  std::atomic<float> FBendStep{0.0f};
  std::atomic<int> FJogBend{0};
  // Jog bend ticks left; -1 idle (0 ends the bend at the next GUI tick).
  std::atomic<int> FJogBendUpTicks{-1};
  std::atomic<int> FJogBendDownTicks{-1};
  // Scratch and jog: the GUI thread and the deck updater, under FScratchLock.
  std::mutex FScratchLock;
  std::atomic<int> FScratchRelative{0};
  std::atomic<int> FScratchTotal{0};
  std::atomic<int> FScratchStartInput{0};
  std::atomic<int> FScratchLastInput{0};
  std::atomic<int> FScratchStartPos{0};
  std::atomic<int> FScratchDelta{0};
  std::atomic<int> FJogScratch{0};
  std::atomic<int> FJogTouch{0};
  std::atomic<float> FJogAccum{0.0f};
  std::atomic<float> FJogSpeed{1.0f};
  std::atomic<int> FJogFollow{0};
  std::atomic<int> FJogDir{0};
  // Audio thread only.
  int FKeyLockPath = 0;
  float FLastLeft = 0.0f;
  float FLastRight = 0.0f;
  std::unique_ptr<float[]> FPathScratch;  // kSourceMaxFrames stereo frames
  int FGrainPos = 0;
  int FGrainLength = 3528;
  int FFadePos = 0;
  int FGrainSkip = 0;
  int FFadeDir = 0;
  int FBestLag = 0;
  int FLagShift = 0;
  int FSearchCentre = 0;
  int FFadeLength = 400;
  int FLagSearchCentre = 0;
  int FPrevLag = 0;
  // Loop seam on the direct path: frames of the cross-fade still to play,
  // its length, and where the play would have gone on past the loop end,
  // relative to the position.
  int FSeamLeft = 0;
  int FSeamFrames = 0;
  double FSeamOffset = 0.0;
  wxString FPath;
  std::atomic<int> FPlayedOnce{0};
};

// The four decks, A to D; the application core fills it at start-up.
extern CSoundSource* g_decks[kDeckCount];
