#pragma once
// One of the eight sampler pads: a short sample held whole in memory as 16-bit
// stereo at 44,100 Hz, played at an adjustable rate with linear
// interpolation, optionally looped, with a length in beats (and so a tempo)
// and an auto sync that matches its rate and beat phase to a deck.
//
// Threads: loading, settings, Play and SyncToDeck run on the GUI thread;
// Render and PrepareRender on the audio device thread. The sample reaches the
// render through an atomic pointer; a replaced sample is freed only once no
// render can still hold it (see ReplaceSample). Every other shared word is
// atomic. The rates carry the pad's direction (a negative rate plays
// backwards); the render never applies the direction a second time.
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/deck/AudioSignalSource.h"
#include "audio/codecs/BaseCodec.h"

class CDeckReader;
class CSoundSource;

constexpr int kSamplerCount = 8;
// 30 seconds at 44,100 Hz.
constexpr int kSamplerMaxFrames = 1323000;
// Language text of the message shown when a pad without a tempo is synced.
constexpr int kTextPleaseSetBpmFirst = 162;

// Called on the audio thread when a pad that does not loop runs off its end:
// (0, pad index, -1).
typedef void (*TSamplerEndCallback)(int playing, int padIndex, int unused);

// What a pad needs of the decks that the application core and the deck
// provide. Either entry may be null.
struct TSamplerDeckHooks {
  // The deck auto-sync follows (the one the audience hears), or null.
  CSoundSource* (*LeadingDeck)();
  // The deck's beat phase as its render preparation last computed it:
  // position, beat length in frames, phase 0..1, beat index. Audio thread.
  void (*BeatPhase)(CSoundSource* deck, int* position, int* beatLength, float* phase,
                    int* beatIndex);
};
// Installs the hooks (null removes them); the caller keeps them alive.
void SetSamplerDeckHooks(const TSamplerDeckHooks* hooks);

class CSamplerPlayer : public CAudioSignalSource {
 public:
  // Reads through a codec chain with the sampler's owner id.
  explicit CSamplerPlayer(int padIndex);
  // reader: where samples are decoded from (tests pass a generated one).
  CSamplerPlayer(int padIndex, std::unique_ptr<CDeckReader> reader);
  ~CSamplerPlayer() override;

  // Loading (GUI thread). 1 when the file (or its stored cue range) is in
  // memory; 0 leaves the pad empty.
  int LoadSample(const wxString& path);
  // Copies count frames (1 .. kSamplerMaxFrames); 0 and an empty pad
  // otherwise. The beats are left to the caller.
  int SetSampleData(const int16_t* frames, int count);
  void Unload();

  // Settings (GUI thread).
  void SetAutoSync(int on) { FAutoSync.store(on, std::memory_order_relaxed); }
  int GetAutoSync() const { return FAutoSync.load(std::memory_order_relaxed); }
  void SetLoop(int on) { FLoop.store(on, std::memory_order_relaxed); }
  int GetLoop() const { return FLoop.load(std::memory_order_relaxed); }
  void SetBeats(int beats) { FBeats.store(beats, std::memory_order_relaxed); }
  int GetBeats() const { return FBeats.load(std::memory_order_relaxed); }
  // Signed: the direction is part of the rate.
  void SetRate(double rate) { FTargetRate.store(rate, std::memory_order_relaxed); }
  double GetRate() const { return FTargetRate.load(std::memory_order_relaxed); }
  // The sign SetPitch and a sync give the rate; takes effect with the next
  // of them (or SetRate from the caller, which applies it itself).
  void SetDirection(int direction) { FRateDirection.store(direction < 0 ? -1 : 1, std::memory_order_relaxed); }
  int GetDirection() const { return FRateDirection.load(std::memory_order_relaxed); }
  // Pitch in 1/100 %: rate = direction x (1 + pitch / 10,000).
  void SetPitch(int pitch);
  int GetPitch() const { return FPitch.load(std::memory_order_relaxed); }
  void SetPosition(double frames);
  int IsLoaded() const { return FSample.load(std::memory_order_acquire) ? 1 : 0; }
  int IsPlaying() const { return FPlaying.load(std::memory_order_relaxed); }
  int GetPadIndex() const { return FPadIndex; }
  const wxString& GetFilePath() const { return FFileName; }

  // Stopping rewinds; starting rewinds a pad that does not loop and, with
  // auto-sync on, first syncs to the leading deck.
  void Play(int on);
  // Matches the pad's rate to the deck's tempo and asks for a beat-phase
  // sync before the next buffer. A pad without tempo tells the user.
  void SyncToDeck(CSoundSource* deck);

  // Signal source.
  void Render(float* out, int frames) override;
  void RenderInt16(short* out, int frames) override;
  // 2,646,000 / (length / beats); 0 when empty, without beats, or when a
  // beat would be shorter than one frame.
  float GetBPM() override;
  int GetPosition() override;
  int GetLength() override;
  void PrepareRender(int step) override;

  // Beat helpers.
  float GetBeatLength();
  void GetBeatPhase(int* position, int* beatLength, float* phase, int* index);
  void NudgePosition(float frames);

  std::atomic<TSamplerEndCallback> FOnEnd{nullptr};

 private:
  // The sample the render plays; never changed once published.
  struct TSample {
    std::unique_ptr<int16_t[]> FFrames;
    int FLength = 0;
  };
  // Publishes next (may be null) and frees the previous sample once no
  // render can still hold it.
  void ReplaceSample(TSample* next);
  // Reads count frames from start into sample; the frames read.
  int ReadFrames(int16_t* sample, int start, int count);
  // Rates 1, position 0, no sync pending; then publishes sample.
  void Publish(TSample* sample);
  void SyncPhase();

  std::atomic<int> FSyncPending{0};
  std::atomic<CSoundSource*> FSyncDeck{nullptr};
  std::unique_ptr<CDeckReader> FReader;
  TQVAudioFormat FFormat;
  const int FPadIndex;
  std::atomic<int> FPlaying{0};
  std::atomic<int> FLength{0};
  std::atomic<int> FLoop{1};
  std::atomic<int> FAutoSync{0};
  std::atomic<int> FBeats{0};
  std::atomic<TSample*> FSample{nullptr};
  // Odd while a render or render preparation runs (audio thread).
  std::atomic<unsigned> FRenderCount{0};
  std::atomic<double> FPosition{0.0};
  std::atomic<double> FTargetRate{1.0};
  std::atomic<double> FRate{1.0};
  std::atomic<double> FAppliedRate{1.0};
  std::atomic<int> FRateDirection{1};
  std::atomic<int> FPitch{0};
  wxString FFileName;  // GUI thread
};

// The eight pads; the application core fills it at start-up.
extern CSamplerPlayer* g_samplers[kSamplerCount];
