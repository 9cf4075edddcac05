#pragma once
// One strip of the mixer: wraps a source (a deck, a live input, the
// microphone input, or nothing for the master strip) and runs its signal
// through 32 fixed effect slots, the cut-off filter and the effects the user
// added (plug-ins). The channel is itself a signal source that the mixer
// renders. Every channel in existence is listed in g_mixerChannelList.
//
// Threads: Render and PrepareRender run on the audio device thread; every
// other operation runs on the GUI thread. The added-effect list is the one
// structure shared under a lock (the render walks it with the locking
// cursor). The source swap, slot parameters, equaliser values, kills and the
// filter are single values the render picks up at its next call.
#include <atomic>
#include <memory>
#include <string>

#include "audio/deck/AudioSignalSource.h"
#include "effects/Effect.h"

class CEffect;
class FilterBank;
class QVLockedList;
class wxWindow;

constexpr int kMixerChannelSlots = 32;
constexpr int kMixerChannelEqSlot = 11;
// Equaliser bands (the equaliser's parameter indexes): 1 low, 2 mid, 3 high.
constexpr int kMixerChannelEqBands = 3;
constexpr int kMixerChannelKillDb = -40;
constexpr float kMixerChannelKilledGetDb = -90.0f;

// The effect that fills a fixed slot of a channel, set to its mode; null for
// the slots the channel leaves empty (and for any slot whose effect cannot be
// made). The channel keeps rendering around empty slots.
CEffect* CreateSlotEffect(int slot, wxWindow* parentWindow, CEffectTempoSource* source);

class CQVMixerChannel : public CAudioSignalSource {
 public:
  // isMaster 1: the master strip, with no built-in effects and no filter.
  CQVMixerChannel(CAudioSignalSource* source, wxWindow* parentWindow, int isMaster);
  ~CQVMixerChannel() override;

  // Signal source. Render: source, denormal guard, the slots in order, the
  // cut-off filter, the added effects. Without a source the buffer keeps
  // what the caller put into it (the master strip works in place).
  void Render(float* out, int frames) override;
  void RenderInt16(short* out, int frames) override;  // does nothing
  float GetBPM() override;      // the source's; 0 without one
  int GetPosition() override;   // 0 without a source
  int GetLength() override;     // -1 without a source
  void PrepareRender(int step) override;

  // The next Render adopts the source (null: nothing pending, the current
  // source stays); so the source changes between two renders, never in one.
  virtual void SetSource(CAudioSignalSource* source);
  CAudioSignalSource* GetSource() const { return FChannelSource.load(std::memory_order_acquire); }
  int IsMaster() const { return FIsMaster; }
  wxWindow* GetParentWindow() const { return FParentWindow; }

  // Equaliser of slot 11, bands 1..3; other bands are ignored (get: 0).
  void SetEQ(int band, float dB);
  void SetEQKill(int band, int on);
  float GetEQ(int band);
  int GetEQKill(int band);
  void DeactivateEQ();

  // hz -1 switches the cut-off filter off; lowPass 1 low-pass, 0 high-pass.
  void SetCutoffFilter(float hz, int lowPass);

  // Slot controls; values are knob positions 0..1. Empty slots and slot
  // indexes outside 0..31 do nothing (getters give 0).
  CEffect* GetSlotEffect(int slot) const;
  void SetEffectMix(int slot, float value);
  float GetEffectMix(int slot);
  void SetEffectParam1(int slot, float value);
  float GetEffectParam1(int slot);
  void SetEffectParam2(int slot, float value);
  float GetEffectParam2(int slot);
  void SetEffectOn(int slot, int on, int useMix);
  int IsEffectOn(int slot);

  // Added effects. AddEffect: 1 and *out set when an effect was added, else 0
  // (*out cleared first); only type kEffectTypeVST exists.
  int AddEffect(int type, int registryIndex, const std::string& name, const std::string& filename,
                int componentId, int enabled, float dryWet, int editorVisible, int x, int y,
                CEffect** out);
  // index -1: look the effect up. up 1 swaps with the entry before, 0 with the
  // one after. 0 with fewer than two effects.
  int MoveEffect(CEffect* effect, int index, int up);
  // index -1: look the effect up; 1 when an entry was removed and deleted.
  int RemoveEffect(CEffect* effect, int index);
  void IdleEffects();
  // Places the parameter panels of the added effects again (through the
  // panel hooks the skin layer installs; nothing without them).
  void LayoutEffectPanels();
  int GetAddedEffectCount() const;
  // The added effect at index (GUI thread), null when none.
  CEffect* GetAddedEffect(int index) const;

  // Effect chain files (UTF-8 paths). Save: 1 when the whole file was
  // written (it replaces the old one only then), 0 otherwise. Load: 1 when
  // the file parsed and its root is "effects", whatever its entries did; 0
  // when it is missing, does not parse or has another root (such a file is
  // set aside and noted, QVFileSystem::SetAsideBadFile). Loaded effects
  // are appended after those already in the channel; an entry loads only a
  // plug-in of the external-effect registry. An effect whose plug-in is not
  // loaded (left out by the start-up guard, or not loadable now) keeps the
  // file's parameters, so a save writes them back as they were.
  int SaveEffectChain(const char* path);
  int LoadEffectChain(const char* path);

 private:
  // What the channel's effects follow: the source of the moment, so a swapped
  // source carries its tempo to effects built before the swap.
  class TTempo : public CEffectTempoSource {
   public:
    explicit TTempo(CQVMixerChannel* owner) : FOwner(owner) {}
    float GetBPM() override;

   private:
    CQVMixerChannel* FOwner;
  };

  void RenderPiece(float* out, int frames);
  static int ValidBand(int band) { return band >= 1 && band <= kMixerChannelEqBands; }
  CEffect* Eq() const { return FSlots[kMixerChannelEqSlot]; }
  void DeleteAddedEffect(CEffect* effect);

  CEffect* FSlots[kMixerChannelSlots] = {};
  std::unique_ptr<QVLockedList> FAddedEffects;
  const int FIsMaster;
  std::atomic<CAudioSignalSource*> FPendingSource{nullptr};
  std::atomic<CAudioSignalSource*> FChannelSource{nullptr};
  std::unique_ptr<FilterBank> FFilter;
  std::atomic<int> FFilterOn{1};
  int FEQKill[kMixerChannelEqBands] = {};
  float FEQValue[kMixerChannelEqBands] = {};
  wxWindow* const FParentWindow;
  TTempo FTempo{this};
};

// The list of every channel in existence (items are CQVMixerChannel*).
extern QVLockedList* g_mixerChannelList;
// Once at start-up, before any channel is built.
void CreateMixerChannelList();
// At shutdown, once the channels are gone.
void DestroyMixerChannelList();
// GUI idle: Idle on every added effect of every channel (plug-in editors).
void IdleEffectEditors();
