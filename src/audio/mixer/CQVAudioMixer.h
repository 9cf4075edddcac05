#pragma once
// The mixer desk: up to 16 sources mixed into four deck buses, the sampler
// and microphone bus, the headphone (cue) bus and the master bus, with
// channel trim, faders, crossfader and its curve, cue levels and the
// cue/program mix, master and monitor gain, balance, talk-over and the
// microphone; VU levels of every channel and bus; and the crossfader fade
// engine (automix) the zone player drives.
//
// Main mixer channel order: 0-3 the deck channels, 4 the pre-listen player
// (headphone bus only), 5-12 the sampler pads. The microphone and master
// channels are held apart.
//
// Threads: Render and RenderZone run on the audio device thread; every
// setter and getter on the GUI thread, without a lock. Setters write whole
// values the render reads once per render (or per frame); fader, trim and
// crossfader changes glide over FRampSteps frames. Channels are added before
// audio starts. VU getters reset the sums the render adds to (a lost frame
// of VU data is tolerated).
#include <atomic>
#include <memory>

class CAudioSignalSource;
class CEffect;
class CQVMixerChannel;

constexpr int kMixerMaxChannels = 16;
constexpr int kMixerMainBusFrames = 22050;
constexpr int kMixerZoneBusFrames = 2048;
constexpr int kMixerDeckBuses = 4;
constexpr int kMixerPreListenChannel = 4;
constexpr float kMixerBadChannelDb = -320.0f;

using TAutomixProgressFn = int (*)(int position, int towardsB, int started, int finished, int fadeValue,
                                   void* user);
using TAutomixFadeStartFn = void (*)(int hint, int towardsB, int fadeValue, void* user);

class CQVAudioMixer {
 public:
  explicit CQVAudioMixer(int busFrames);
  ~CQVAudioMixer();
  CQVAudioMixer(const CQVAudioMixer&) = delete;
  CQVAudioMixer& operator=(const CQVAudioMixer&) = delete;

  // ---- Channels and buffers (GUI thread, before audio starts) ----
  // The channel index, or -1 when 16 channels exist or the bus buffer cannot
  // be allocated.
  int AddSource(CAudioSignalSource* source);
  // 0 (and no microphone channel) when its buffer cannot be allocated.
  int SetMicChannel(CQVMixerChannel* channel);
  void SetMasterChannel(CQVMixerChannel* channel);
  void RemoveAllChannels();
  int GetChannelCount() const { return FChannelCount.load(); }
  int GetBusFrames() const { return FBusFrames; }

  // ---- Gain laws; channel indexes outside 0..count-1 are ignored and
  // their getters give kMixerBadChannelDb ----
  void SetChannelVolume(int channel, int position);
  void SetChannelCue(int channel, int position);
  void SetChannelGain(int channel, float dB);
  float GetChannelGain(int channel);
  float GetChannelVolumeDb(int channel);
  float GetChannelCueDb(int channel);
  void SetCueAlwaysFull(int channel, int flag);
  void SetCrossfaderSide(int onSideA, int channel);
  void SetCrossfader(int position);
  int GetCrossfader() const { return FCrossfaderPosition; }
  // Refused (nothing changes) below -1 or above resolution - 3; -1 is the
  // hard switch.
  void SetCrossfaderCurve(int cut);
  void SetCrossfaderResolution(int steps);
  void SetVolumeResolution(int steps);
  void SetCuePgmMix(int position);
  void SetCueCrossfader(int position);
  void SetCrossfaderAndVolumesEnabled(int flag);
  void SetMasterGain(float dB);
  void SetMonitorGain(float dB);
  void SetMicGain(float dB);
  float GetMasterGain();
  float GetMonitorGain();
  float GetMicGain();
  void SetMasterBalance(float x);
  float GetMasterBalance() const { return FBalance; }
  void SetTalkOver(int flag) { FTalkOver.store(flag ? 1 : 0); }
  int GetTalkOver() const { return FTalkOver.load(); }
  void SetMicOnAir(int flag) { FMicOnAir.store(flag ? 1 : 0); }
  int GetMicOnAir() const { return FMicOnAir.load(); }
  // Split headphones: Render gives the cued channels in mono on the left and
  // the master in mono on the right; RenderZone splits by crossfader side.
  void SetPhonesSplit(int flag) { FPhonesSplit.store(flag ? 1 : 0); }
  void SetGainRampSteps(int steps);
  // The master limiter (not owned; null: none): processes the master bus of
  // Render after the master gain and the master channel, before the master
  // VU and the balance. Its owner switches it.
  void SetMasterLimiter(CEffect* limiter) { FMasterLimiter.store(limiter); }

  // Crossfader and fader gains of a channel as last computed (linear), for
  // the GUI and tests; 0 for a bad index.
  float GetCrossfaderGain(int channel) const;
  float GetFaderGain(int channel) const;
  float GetCueLevel(int channel) const;
  float GetCueChannelGain() const { return FCueChannelGain.load(); }
  float GetMasterInCue() const { return FMasterInCue.load(); }

  // ---- VU in dB; each read restarts the measurement ----
  void GetMasterVU(float* left, float* right);
  void GetCueVU(float* left, float* right);
  void GetMicVU(float* left, float* right);
  void GetChannelVU(int channel, float* left, float* right);

  // ---- Rendering (audio device thread) ----
  // Any deck bus may be null; the other three buses must be given. Each bus
  // holds frames stereo frames. Longer renders than kSourceMaxFrames (or the
  // bus frames) run in pieces.
  void Render(float* deckBuses[kMixerDeckBuses], float* samplerMicBus, float* cueBus, float* masterBus,
              int frames);
  // The zone player's mixer: cueBus may be null.
  void RenderZone(float* masterBus, float* cueBus, int frames);
  // A piece of Render whose channels bring the same signals as the last
  // piece's, through the same settings with every gain at rest, gives the
  // same buses: they are copied from the last piece instead of being mixed
  // again (the channels still render; the master channel, the limiter, the
  // meters and the balance still run). On by default; tests switch it off to
  // compare. The count of pieces taken again is the audio thread's.
  void SetRepeatedPiecesEnabled(int on) { FRepeatEnabled.store(on ? 1 : 0); }
  long GetRepeatedPieces() const { return FRepeatedPieces.load(); }

  // ---- Automix fade (GUI thread) ----
  void SetAutomixCallbacks(TAutomixProgressFn progress, TAutomixFadeStartFn fadeStart, void* user);
  void SetAutomix(int on, float seconds, int value);
  void SetAutomixFadeTime(float seconds) { FAutomixSeconds = seconds; }
  void SetAutomixValue(int value) { FAutomixValue = value; }
  void SetAutomixLock(int lock, float seconds);
  int GetAutomixLocked() const { return FAutomixLocked; }
  void StartAutomixFade(int direction, float seconds, int value);
  void StopAutomixFade() { FFading = 0; }
  int IsAutomixFading() const { return FFading; }
  float GetAutomixFadePosition() const { return FFadePosition; }
  float GetAutomixFadeSpeed() const { return FFadeSpeed; }
  int AutomixTick(float elapsedSeconds);

 private:
  struct TVu {
    std::atomic<float> left{0.0f};
    std::atomic<float> right{0.0f};
    std::atomic<int> count{1};
    void Add(float l, float r, int frames);
    void Read(float* leftDb, float* rightDb, float offsetDb);
  };

  // Everything one piece of Render mixes by, besides the channel signals,
  // compared byte for byte with the last piece's.
  struct TPieceInputs {
    int frames;
    int count;
    int deckBusMask;
    int talkOver;
    int fadersEnabled;
    int split;
    int micOnAir;
    float masterGain;
    float monitorGain;
    float cueChannelGain;
    float masterInCue;
    float micGain;
    CQVMixerChannel* mic;
    float trim[kMixerMaxChannels];
    float cueLevel[kMixerMaxChannels];
    int cueAlwaysFull[kMixerMaxChannels];
    double gain[kMixerMaxChannels];  // of the channels this piece ramps
  };
  // The four deck buses, the sampler/microphone bus, the headphone bus and
  // the master bus before the master channel.
  static constexpr int kSavedBuses = kMixerDeckBuses + 3;

  int Valid(int channel) const { return channel >= 0 && channel < FChannelCount.load(); }
  float FaderLaw(int position) const;
  // DbToLinear (1 - F^n) of the crossfader curve.
  float CurveGain(int n) const;
  void UpdateChannelGain(int channel);
  // Audio thread: takes up a new requested gain for the channel's ramp.
  void BeginRamp(int channel);
  // Audio thread: the next frame's gain of the channel's ramp.
  float StepRamp(int channel);
  void RenderPiece(float* deckBuses[kMixerDeckBuses], float* samplerMicBus, float* cueBus, float* masterBus,
                   int frames);
  // Audio thread. The piece's settings; true when no gain ramp moves and the
  // microphone is off air (a piece that could repeat).
  bool ReadPieceInputs(float* const deckBuses[kMixerDeckBuses], int frames, TPieceInputs* in);
  // Audio thread: true when every channel signal equals the last piece's;
  // the copies take up those that changed.
  bool KeepChannelCopies(int frames);
  // Audio thread: the buses up to the master gain, and the headphone meter.
  void MixPiece(const TPieceInputs& in, float* deckBuses[kMixerDeckBuses], float* samplerMicBus, float* cueBus,
                float* masterBus);
  // Audio thread: master channel, flush, limiter, master meter, balance.
  void FinishMaster(float* masterBus, int frames);
  void RenderZonePiece(float* masterBus, float* cueBus, int frames);
  // Clears the buses, runs the three PrepareRender passes, renders every
  // channel into its buffer with the flush and its VU.
  void RenderChannels(int frames);
  void ApplyBalance(float* masterBus, int frames);
  int PieceFrames() const;

  // Automix.
  void* FAutomixUser = nullptr;
  TAutomixProgressFn FOnAutomixProgress = nullptr;
  TAutomixFadeStartFn FOnAutomixFadeStart = nullptr;
  int FAutomixOn = 0;
  int FFading = 0;
  int FWasFading = 0;
  int FFadeTowardsB = 1;
  float FFadeSpeed = 0.1f;
  float FFadePosition = 63.0f;
  float FAutomixSeconds = 0.0f;
  int FAutomixValue = 0;
  int FFadeValue = 0;
  int FAutomixLocked = 0;
  float FAutomixLockTimer = -1.0f;

  const int FBusFrames;
  std::atomic<int> FChannelCount{0};
  CAudioSignalSource* FSources[kMixerMaxChannels] = {};
  std::unique_ptr<float[]> FBuses[kMixerMaxChannels];
  std::atomic<float> FMasterGain{1.0f};
  std::atomic<float> FMonitorGain{1.0f};
  float FBalance = 0.0f;
  std::atomic<float> FLeftGain{1.0f};
  std::atomic<float> FRightGain{1.0f};
  std::atomic<float> FTrim[kMixerMaxChannels];
  std::atomic<float> FFaderGain[kMixerMaxChannels];
  int FVolumeResolution = 128;
  int FFaderPosition[kMixerMaxChannels] = {};
  float FVolumeFactor = 1.0f;
  std::atomic<float> FCueLevel[kMixerMaxChannels];
  int FCuePosition[kMixerMaxChannels] = {};
  std::atomic<int> FPhonesSplit{0};
  std::atomic<float> FCueChannelGain{1.0f};
  std::atomic<float> FMasterInCue{0.0f};
  int FCueCrossfaderPosition = 0;
  int FCuePgmPosition = 0;
  std::atomic<int> FCueAlwaysFull[kMixerMaxChannels];
  std::atomic<int> FFadersEnabled{1};
  std::atomic<float> FCrossfaderGain[kMixerMaxChannels];
  float FCrossfaderFactor = 1.0f;
  std::atomic<int> FCrossfaderSide[kMixerMaxChannels];
  int FCrossfaderResolution = 128;
  int FCrossfaderPosition = 0;
  int FCrossfaderCut = 0;
  TVu FChannelVu[kMixerMaxChannels];
  TVu FMasterVu;
  TVu FCueVu;
  TVu FMicVu;
  std::atomic<int> FRampSteps{100};
  // The ramp works in gain + 1. The GUI thread writes the requested value;
  // the audio thread alone owns target, current and step.
  std::atomic<double> FGainRequested[kMixerMaxChannels];
  double FGainTarget[kMixerMaxChannels];
  double FGainCurrent[kMixerMaxChannels];
  double FGainStep[kMixerMaxChannels];
  std::atomic<int> FMicOnAir{0};
  std::atomic<int> FTalkOver{0};
  std::atomic<CQVMixerChannel*> FMicChannel{nullptr};
  std::unique_ptr<float[]> FMicBuffer;
  std::atomic<float> FMicGain{1.0f};
  std::atomic<CQVMixerChannel*> FMasterChannel{nullptr};
  std::atomic<CEffect*> FMasterLimiter{nullptr};
  // Pieces taken again (audio thread's, but for the switch): the channel
  // signals and buses of the last piece, its settings and headphone meter
  // sums; FRepeatable when they are kept.
  std::unique_ptr<float[]> FLastChannels[kMixerMaxChannels];
  std::unique_ptr<float[]> FSavedBuses[kSavedBuses];
  TPieceInputs FLastInputs{};
  float FSavedCueL2 = 0.0f;
  float FSavedCueR2 = 0.0f;
  bool FRepeatable = false;
  std::atomic<int> FRepeatEnabled{1};
  std::atomic<long> FRepeatedPieces{0};
};

// The main application's mixer (kMixerMainBusFrames); null until start-up
// builds it.
extern CQVAudioMixer* g_mixer;
