#pragma once
// Base class of every audio effect. Audio is 32-bit float, stereo
// interleaved, 44,100 Hz, at most kEffectMaxFrames frames per call.
//
// Threads: ProcessMix and Process run on the audio thread; parameters, the
// mix, Activate, Deactivate and Reset come from the GUI thread. Parameters,
// the mix and the active flag are atomics. Everything that clears lines,
// moves positions or resets state is posted as a pending request
// (PostRequest) and applied by the audio thread at the start of its next
// Process, before any audio of that block; the audible result is the same
// at block granularity and the two threads never touch the same state.
#include <atomic>
#include <memory>
#include <string>

class CQVMixerChannel;
class wxWindow;

constexpr int kEffectMaxFrames = 4410;
// Mix levels at or below this bypass and stop the effect; above the upper
// one the effect runs in place without blending.
constexpr float kEffectMixBypass = 0.025f;
constexpr float kEffectMixFullyWet = 0.975f;
// Frames over which the mix in use glides through the whole 0..1 range
// (5 ms): switching an effect or moving its knob never steps the signal.
constexpr int kEffectMixRampFrames = 221;
constexpr float kEffectDefaultTempo = 120.0f;
constexpr int kEffectTypeVST = 110;

// What an effect follows for its beat-synchronous rates. The signal source
// of a mixer channel implements it (or an adapter over the source does).
class CEffectTempoSource {
 public:
  virtual ~CEffectTempoSource() = default;
  virtual float GetBPM() = 0;
};

class CEffect {
 public:
  // Called when a plug-in reports an automated parameter change, with the
  // new value x 1000.
  using ParameterChangedFn = void (*)(CEffect* effect, int index, int value);

  CEffect(wxWindow* parentWindow, CEffectTempoSource* source);
  virtual ~CEffect();
  CEffect(const CEffect&) = delete;
  CEffect& operator=(const CEffect&) = delete;

  // Texts are copied into caller buffers of size bytes (cut, always ended
  // with a zero); size <= 0 writes nothing.
  virtual void GetName(char* buffer, int size);  // base: leaves the buffer as it is
  virtual int HasEditor();
  virtual int IsEditorVisible();
  virtual void GetEditorPosition(int* x, int* y);  // base: both 0
  virtual void SetEditorPosition(int x, int y);
  virtual void ToggleEditor();

  // Base: sets the active flag. Built-in effects call Reset first.
  virtual void Activate();
  virtual void Deactivate();
  // Any thread: posts a reset; ClearState runs on the audio thread at the
  // start of the next Process.
  void Reset();

  void SetDryWet(float mix);
  float GetDryWet() const;
  virtual int UsesDryWet();  // base: 1
  int IsActive() const;

  // Audio thread. The dry/wet rule: above kEffectMixBypass an inactive
  // effect is activated and the effect is blended with the dry signal up to
  // kEffectMixFullyWet and run in place above it; at or below it the frames
  // pass unchanged and the effect is deactivated and reset. The mix in use
  // glides to the mix asked for over kEffectMixRampFrames (from 0 after an
  // activation, to 0 before a deactivation, which happens once it is there).
  // Calls longer than kEffectMaxFrames are processed in pieces (or, where
  // the effect does not split them, pass unchanged).
  void ProcessMix(float* frames, int count, float tempo);
  // Audio thread, in place: applies the pending requests, then, while the
  // effect is active, runs ProcessAudio. tempo is the source's BPM (0 when
  // the channel has no source).
  void Process(float* frames, int count, float tempo);

  virtual int GetParameterCount();  // base: 0
  // Fills the three texts (each of size bytes) and gives 1; base: 0, nothing filled.
  virtual int DescribeParameter(int index, char* name, char* valueText, char* unit, int size);
  virtual int GetParameter(int index);  // base: 0
  virtual void SetParameter(int index, int value);
  virtual void Idle();

  // The source's BPM, or kEffectDefaultTempo without a source.
  float GetSourceTempo() const;

  // Filled by the owner (mixer channel) or the derived class.
  ParameterChangedFn FOnParameterChanged = nullptr;
  CQVMixerChannel* FOwnerChannel = nullptr;
  void* FParameterPanel = nullptr;
  int FNeedIdle = 0;
  int FEditorButtonId = 0;
  int FType = 0;
  std::string FName;      // UTF-8 display name of an external effect
  std::string FFilename;  // UTF-8 path of an external effect
  int FComponentId = 0;
  wxWindow* const FParentWindow;

 protected:
  // Request bits; derived effects use kRequestFirstOwn, kRequestFirstOwn << 1 ...
  static constexpr unsigned kRequestReset = 1u;
  static constexpr unsigned kRequestFirstOwn = 2u;

  // Any thread: the audio thread applies the bits at its next Process.
  void PostRequest(unsigned bits);
  // Audio thread: clears lines, positions and filter states.
  virtual void ClearState() {}
  // Audio thread: the effect's own request bits (kRequestReset excluded),
  // applied after ClearState when both are pending.
  virtual void ApplyRequests(unsigned bits);
  // Audio thread, active effects only, in place; count is 1..kEffectMaxFrames.
  virtual void ProcessAudio(float* frames, int count, float tempo) = 0;
  // false: a call of more than kEffectMaxFrames frames leaves the frames as
  // they are instead of being processed in pieces.
  virtual bool SplitsLongCalls() const { return true; }

  std::atomic<int> FActive{0};
  std::atomic<float> FMixLevel{1.0f};
  std::unique_ptr<float[]> FWorkBuffer;  // kEffectMaxFrames stereo frames
  CEffectTempoSource* const FSource;

 private:
  void ApplyPendingRequests();
  // Mixes wet into dry over n frames, gliding the mix in use towards target.
  void Blend(float* dry, const float* wet, int n, float target);
  // Fades the input of a started effect in, so that what its delay lines
  // return later starts smoothly too.
  void FadeInInput(float* wet, int n);

  std::atomic<unsigned> FPendingRequests{0};
  // Audio thread only: the mix in use, 0 while the effect is stopped, and
  // the gain of the effect's input since it started.
  float FMixApplied = 0.0f;
  float FInputFade = 1.0f;
};
