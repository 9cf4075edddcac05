/*
 * Builds a channel's chain of effects and runs audio through it in place: Render asks the source
 * to fill the buffer piece by piece, then each stage rewrites the same samples, so slot order and
 * list order shape the sound. The GUI side works by lookup: a slot number gives an effect or null,
 * and the control methods turn a knob value into a parameter or a dry/wet mix on it. Effects are
 * given the address of the channel's tempo object, so the channel deletes them before its members
 * go. The global channel list has to exist before a channel is built, or that channel is not
 * listed and its plug-in editors get no idle calls. Sources are borrowed: nothing here deletes
 * them.
 */
#include "audio/mixer/CQVMixerChannel.h"

#include <algorithm>
#include <new>

#include "audio/mixer/EffectPanelHooks.h"
#include "common/QVLockedList.h"
#include "effects/EffectAmplitudes.h"
#include "effects/EffectBitReducers.h"
#include "effects/EffectEqualizerIIR.h"
#include "effects/EffectFlangers.h"
#include "effects/EffectHelpers.h"
#include "effects/EffectPhaser.h"
#include "effects/EffectPlateReverb.h"
#include "effects/EffectReverbs.h"
#include "effects/ExtEffects.h"
#include "effects/FilterBank.h"
#include "effects/VSTEffect.h"
#include "effects/VectorKernels.h"

QVLockedList* g_mixerChannelList = nullptr;

namespace {

// Keeps the effects' recursive filters out of denormal arithmetic when the
// source is silent.
constexpr float kDenormalGuard = 1e-25f;

// Mode given to a fixed slot's effect through parameter 0; -1 none.
template <class T>
CEffect* MakeEffect(wxWindow* parent, CEffectTempoSource* source, int mode) {
  // The non-throwing new gives null when memory runs out; the slot then stays empty and the render
  // loop skips it.
  CEffect* effect = new (std::nothrow) T(parent, source);
  if (effect && mode >= 0) effect->SetParameter(0, mode);
  return effect;
}

int KnobToParameter(float value) { return RoundToNearest(value * 1000.0f); }

// The parameter index behind a slot's first and second knob; -1 none.
int Param1Index(int slot) {
  // Slots 0, 1, 4, 7 and 9 had their mode written to parameter 0 when they were made, so their
  // first knob starts at 1. Slot 10 is made without a mode, and its knob uses parameter 0 itself.
  switch (slot) {
    case 0: case 1: case 4: case 7: case 8: case 9: return 1;
    case 10: return 0;
    default: return -1;
  }
}

// Of the slots with a first knob, three also have a second, always parameter 2. The setters and
// getters test for -1 before they touch the effect.
int Param2Index(int slot) { return slot == 4 || slot == 8 || slot == 9 ? 2 : -1; }

}  // namespace

CEffect* CreateSlotEffect(int slot, wxWindow* parent, CEffectTempoSource* source) {
  switch (slot) {
    case 0: return MakeEffect<CEffectAmplitudes>(parent, source, CEffectAmplitudes::kModeTremolo);
    case 1: return MakeEffect<CEffectAmplitudes>(parent, source, CEffectAmplitudes::kModeAutoPan);
    case 2: return MakeEffect<CEffectFlangers>(parent, source, 5);
    // Slot minus 3 gives modes 0 to 4, and slot 2 above takes mode 5, so the six slots share one
    // class with a different mode each. Renumbering the slots would change which mode a slot
    // plays.
    case 3: case 4: case 5: case 6: case 7:
      return MakeEffect<CEffectFlangers>(parent, source, slot - 3);
    case 8: return MakeEffect<CEffectPlateReverb>(parent, source, -1);
    case 9: return MakeEffect<CEffectReverbs>(parent, source, 1);
    case 10: return MakeEffect<CEffectPhaser>(parent, source, -1);
    case kMixerChannelEqSlot: {
      CEffect* eq = MakeEffect<CEffectEqualizerIIR>(parent, source, -1);
      // The equaliser is switched on as soon as it is made, so it takes part in the render before
      // a band is set.
      if (eq) eq->Activate();
      return eq;
    }
    case 15: return MakeEffect<CEffectBitCrusher>(parent, source, -1);
    case 16: return MakeEffect<CEffectBeatSplice>(parent, source, -1);
    // Slots 12 to 14 and 17 to 31 end here, as does an index out of range.
    default: return nullptr;
  }
}

// Asks the channel for its source on each call, so the tempo follows a swap. Without a source the
// effects get a default tempo here, while CQVMixerChannel::GetBPM reports 0.
float CQVMixerChannel::TTempo::GetBPM() {
  CAudioSignalSource* source = FOwner->GetSource();
  return source ? source->GetBPM() : kEffectDefaultTempo;
}

void CreateMixerChannelList() {
  if (!g_mixerChannelList) g_mixerChannelList = new QVLockedList(1);
}

void DestroyMixerChannelList() {
  delete g_mixerChannelList;
  g_mixerChannelList = nullptr;
}

void IdleEffectEditors() {
  if (!g_mixerChannelList) return;
  g_mixerChannelList->BeginIteration(0);
  void* item = nullptr;
  while (g_mixerChannelList->GetNext(&item, nullptr, nullptr, 0))
    static_cast<CQVMixerChannel*>(item)->IdleEffects();
  g_mixerChannelList->EndIteration(0);
}

CQVMixerChannel::CQVMixerChannel(CAudioSignalSource* source, wxWindow* parentWindow, int isMaster)
    : FAddedEffects(std::make_unique<QVLockedList>(1)),
      FIsMaster(isMaster ? 1 : 0),
      FChannelSource(source),
      FParentWindow(parentWindow) {
  // The master strip skips this block, so its slots and FFilter stay null. That is why the
  // equaliser, slot and filter methods test for null first.
  if (!FIsMaster) {
    for (int slot = 0; slot < kMixerChannelSlots; ++slot)
      FSlots[slot] = CreateSlotEffect(slot, FParentWindow, &FTempo);
    FFilter = std::make_unique<FilterBank>();
  }
  // The dry/wet effects start bypassed; the equaliser runs at full mix.
  for (int slot = 0; slot < kMixerChannelSlots; ++slot)
    if (FSlots[slot] && slot != kMixerChannelEqSlot) FSlots[slot]->SetDryWet(0.0f);
  // Listed last, once the slots and filter are built, so a walk of the list meets only finished
  // channels.
  if (g_mixerChannelList) g_mixerChannelList->InsertAfter(this, -1, -1, -1);
}

CQVMixerChannel::~CQVMixerChannel() {
  if (g_mixerChannelList) g_mixerChannelList->RemoveAt(g_mixerChannelList->IndexOf(this));
  if (FFilter) FFilter->Free();
  FFilter.reset();
  // Done in the destructor body because FTempo, which these effects were given, is destroyed as
  // soon as the body ends.
  for (CEffect*& effect : FSlots) {
    delete effect;
    effect = nullptr;
  }
  FAddedEffects->BeginIteration(0);
  void* item = nullptr;
  while (FAddedEffects->GetNext(&item, nullptr, nullptr, 0)) DeleteAddedEffect(static_cast<CEffect*>(item));
  // The entries still point at deleted effects here, so the walk is closed and the list dropped
  // without reading them again.
  FAddedEffects->EndIteration(0);
  FAddedEffects.reset();
}

void CQVMixerChannel::DeleteAddedEffect(CEffect* effect) {
  // The links are cleared before the panel goes, so nothing that runs during its destruction finds
  // the panel or the callback through the effect. The panel was created with a pointer to the
  // effect and therefore has to go first.
  void* panel = effect->FParameterPanel;
  effect->FParameterPanel = nullptr;
  effect->FOnParameterChanged = nullptr;
  if (panel && GetEffectPanelHooks().destroyPanel) GetEffectPanelHooks().destroyPanel(panel);
  delete effect;
}

void CQVMixerChannel::LayoutEffectPanels() {
  if (GetEffectPanelHooks().layoutPanels) GetEffectPanelHooks().layoutPanels(this);
}

void CQVMixerChannel::Render(float* out, int frames) {
  // Exchanging with null takes a pending source exactly once. If SetSource is called twice between
  // renders, the later source wins and the earlier one is never played. GetSource keeps giving the
  // old source until this point.
  CAudioSignalSource* pending = FPendingSource.exchange(nullptr, std::memory_order_acq_rel);
  if (pending) FChannelSource.store(pending, std::memory_order_release);
  // Sources and effects take at most kSourceMaxFrames per call.
  for (int done = 0; done < frames; done += kSourceMaxFrames)
    RenderPiece(out + 2 * static_cast<long>(done), std::min(kSourceMaxFrames, frames - done));
}

void CQVMixerChannel::RenderPiece(float* out, int frames) {
  // A relaxed load is enough, since the store in Render happens on this same thread.
  CAudioSignalSource* source = FChannelSource.load(std::memory_order_relaxed);
  if (source) source->Render(out, frames);
  const float tempo = source ? source->GetBPM() : 0.0f;
  // The buffer is interleaved stereo, hence two samples per frame. The offset goes in after the
  // source has rendered, because a source that writes the buffer would wipe it out, and before the
  // first recursive filter.
  AddConstant(out, kDenormalGuard, 2 * frames);
  for (CEffect* effect : FSlots) {
    if (!effect) continue;
    // An effect with its own dry/wet control is blended with the input by ProcessMix; the others
    // rewrite the buffer directly. The added effects below always go through ProcessMix.
    if (effect->UsesDryWet())
      effect->ProcessMix(out, frames, tempo);
    else
      effect->Process(out, frames, tempo);
  }
  if (FFilter && FFilterOn.load(std::memory_order_relaxed)) FFilter->ProcessStereo(out, frames * 4);
  FAddedEffects->BeginIteration(0);
  void* item = nullptr;
  while (FAddedEffects->GetNext(&item, nullptr, nullptr, 0)) static_cast<CEffect*>(item)->ProcessMix(out, frames, tempo);
  FAddedEffects->EndIteration(0);
}

void CQVMixerChannel::RenderInt16(short* /*out*/, int /*frames*/) {}

float CQVMixerChannel::GetBPM() {
  CAudioSignalSource* source = GetSource();
  return source ? source->GetBPM() : 0.0f;
}

int CQVMixerChannel::GetPosition() {
  CAudioSignalSource* source = GetSource();
  return source ? source->GetPosition() : 0;
}

int CQVMixerChannel::GetLength() {
  CAudioSignalSource* source = GetSource();
  return source ? source->GetLength() : -1;
}

void CQVMixerChannel::PrepareRender(int step) {
  CAudioSignalSource* source = FChannelSource.load(std::memory_order_relaxed);
  if (source) source->PrepareRender(step);
}

void CQVMixerChannel::SetSource(CAudioSignalSource* source) {
  // Release pairs with the exchange in Render, so the audio thread sees a source fully set up. The
  // caller has to keep the old source alive until a render has taken the new one.
  if (source) FPendingSource.store(source, std::memory_order_release);
}

// ---- Equaliser ----

void CQVMixerChannel::SetEQ(int band, float dB) {
  CEffect* eq = Eq();
  if (!eq || !ValidBand(band)) return;
  // DeactivateEQ therefore lasts only until the next SetEQ or SetEQKill with a valid band.
  if (!eq->IsActive()) eq->Activate();
  FEQValue[band - 1] = dB;
  // While a band is killed the new level is only remembered. With band 1 killed, SetEQ(1, 5)
  // stores 5 and the effect stays at -40; SetEQKill(1, 0) then sends the 5.
  if (!FEQKill[band - 1]) eq->SetParameter(band, RoundToNearest(dB));
}

void CQVMixerChannel::SetEQKill(int band, int on) {
  CEffect* eq = Eq();
  if (!eq || !ValidBand(band)) return;
  if (!eq->IsActive()) eq->Activate();
  FEQKill[band - 1] = on;
  eq->SetParameter(band, on ? kMixerChannelKillDb : RoundToNearest(FEQValue[band - 1]));
}

float CQVMixerChannel::GetEQ(int band) {
  if (!Eq() || !ValidBand(band)) return 0.0f;
  // Gives the stored level unrounded: after SetEQ(2, 2.4f) this returns 2.4 although the effect
  // received 2. A killed band reports -90, not the -40 that was sent.
  return FEQKill[band - 1] ? kMixerChannelKilledGetDb : FEQValue[band - 1];
}

int CQVMixerChannel::GetEQKill(int band) {
  if (!Eq() || !ValidBand(band)) return 0;
  return FEQKill[band - 1];
}

void CQVMixerChannel::DeactivateEQ() {
  if (Eq()) Eq()->Deactivate();
}

void CQVMixerChannel::SetCutoffFilter(float hz, int lowPass) {
  if (FFilter) FFilter->SetCutoff(hz, lowPass);
}

// ---- Slot controls ----

CEffect* CQVMixerChannel::GetSlotEffect(int slot) const {
  return slot >= 0 && slot < kMixerChannelSlots ? FSlots[slot] : nullptr;
}

void CQVMixerChannel::SetEffectMix(int slot, float value) {
  CEffect* effect = GetSlotEffect(slot);
  if (!effect) return;
  // GetEffectMix makes the same choice, so a value is read back from where it was written.
  if (effect->UsesDryWet())
    effect->SetDryWet(value);
  else
    effect->SetParameter(0, KnobToParameter(value));
}

float CQVMixerChannel::GetEffectMix(int slot) {
  CEffect* effect = GetSlotEffect(slot);
  if (!effect) return 0.0f;
  return effect->UsesDryWet() ? effect->GetDryWet() : effect->GetParameter(0) / 1000.0f;
}

void CQVMixerChannel::SetEffectParam1(int slot, float value) {
  CEffect* effect = GetSlotEffect(slot);
  if (effect && Param1Index(slot) >= 0) effect->SetParameter(Param1Index(slot), KnobToParameter(value));
}

float CQVMixerChannel::GetEffectParam1(int slot) {
  CEffect* effect = GetSlotEffect(slot);
  return effect && Param1Index(slot) >= 0 ? effect->GetParameter(Param1Index(slot)) / 1000.0f : 0.0f;
}

void CQVMixerChannel::SetEffectParam2(int slot, float value) {
  CEffect* effect = GetSlotEffect(slot);
  if (effect && Param2Index(slot) >= 0) effect->SetParameter(Param2Index(slot), KnobToParameter(value));
}

float CQVMixerChannel::GetEffectParam2(int slot) {
  CEffect* effect = GetSlotEffect(slot);
  return effect && Param2Index(slot) >= 0 ? effect->GetParameter(Param2Index(slot)) / 1000.0f : 0.0f;
}

void CQVMixerChannel::SetEffectOn(int slot, int on, int useMix) {
  CEffect* effect = GetSlotEffect(slot);
  if (!effect) return;
  // With useMix the effect is not activated or deactivated, only moved to fully wet or fully dry,
  // which overwrites any mix set earlier.
  if (useMix && effect->UsesDryWet())
    effect->SetDryWet(on ? 1.0f : 0.0f);
  else if (on)
    effect->Activate();
  else
    effect->Deactivate();
}

int CQVMixerChannel::IsEffectOn(int slot) {
  CEffect* effect = GetSlotEffect(slot);
  return effect ? effect->IsActive() : 0;
}

// ---- Added effects ----

int CQVMixerChannel::AddEffect(int type, int registryIndex, const std::string& name,
                               const std::string& filename, int /*componentId*/, int enabled, float dryWet,
                               int editorVisible, int x, int y, CEffect** out) {
  if (out) *out = nullptr;
  if (type != kEffectTypeVST) return 0;
  // A registry index counts only when no name comes with it. Given index 4 and a name, the 4 is
  // dropped and the first entry matching both name and filename is used; without a match nothing
  // is added.
  if (registryIndex < 0 || !name.empty()) {
    registryIndex = -1;
    const int count = GetExtEffectCount(kEffectTypeVST);
    for (int n = 0; n < count && registryIndex < 0; ++n) {
      const ExtEffectEntry* entry = GetExtEffect(n, kEffectTypeVST);
      if (entry && entry->name == name && entry->filename == filename) registryIndex = n;
    }
  }
  const ExtEffectEntry* entry = registryIndex >= 0 ? GetExtEffect(registryIndex, kEffectTypeVST) : nullptr;
  if (!entry) return 0;
  // Copied before the plug-in is constructed, so the assignments below do not depend on the entry
  // staying in place.
  const std::string entryName = entry->name;
  const std::string entryFile = entry->filename;

  CEffect* effect = new (std::nothrow) CVSTEffect(FParentWindow, registryIndex, &FTempo);
  if (!effect) return 0;
  effect->FOwnerChannel = this;
  if (GetEffectPanelHooks().createPanel)
    effect->FParameterPanel = GetEffectPanelHooks().createPanel(effect, FParentWindow);
  effect->FType = kEffectTypeVST;
  effect->FName = entryName;
  effect->FFilename = entryFile;
  effect->FComponentId = -1;
  if (enabled) effect->Activate();
  effect->SetEditorPosition(x, y);
  if (!editorVisible) effect->ToggleEditor();  // a loaded plug-in opens its editor
  effect->SetDryWet(dryWet);
  // The render can reach the effect from here on, so activation, editor state and mix are settled
  // beforehand. The panel layout follows, since it has to include the new entry.
  FAddedEffects->InsertAfter(effect, -1, -1, -1);
  LayoutEffectPanels();
  if (out) *out = effect;
  return 1;
}

int CQVMixerChannel::MoveEffect(CEffect* effect, int index, int up) {
  const int count = FAddedEffects->GetCount();
  if (count < 2) return 0;
  // The effect pointer is consulted only for index -1; any other index decides alone.
  if (index == -1) index = std::max(0, FAddedEffects->IndexOf(effect));
  if (index < 0 || index >= count) return 0;
  // List order is processing order, so a swap changes the sound. Moving the first entry up or the
  // last one down changes nothing but still returns 1.
  if (up) {
    if (index > 0) FAddedEffects->Swap(index, index - 1);
  } else if (index < count - 1) {
    FAddedEffects->Swap(index, index + 1);
  }
  LayoutEffectPanels();
  return 1;
}

int CQVMixerChannel::RemoveEffect(CEffect* effect, int index) {
  if (index == -1) index = FAddedEffects->IndexOf(effect);
  void* item = nullptr;
  // The pointer is fetched before the entry is removed, because it is needed afterwards for the
  // deletion. An effect that is not in the list gives 0 and is left alone.
  if (index < 0 || !FAddedEffects->GetAt(index, &item, nullptr, nullptr)) return 0;
  // Out of the list (under its lock) first: the render no longer reaches it.
  FAddedEffects->RemoveAt(index);
  DeleteAddedEffect(static_cast<CEffect*>(item));
  LayoutEffectPanels();
  return 1;
}

void CQVMixerChannel::IdleEffects() {
  // This walk uses cursor 1 and the render uses cursor 0, so the two threads do not advance the
  // same cursor.
  FAddedEffects->BeginIteration(1);
  void* item = nullptr;
  while (FAddedEffects->GetNext(&item, nullptr, nullptr, 1)) static_cast<CEffect*>(item)->Idle();
  FAddedEffects->EndIteration(1);
}

int CQVMixerChannel::GetAddedEffectCount() const { return FAddedEffects->GetCount(); }

CEffect* CQVMixerChannel::GetAddedEffect(int index) const {
  void* item = nullptr;
  return FAddedEffects->GetAt(index, &item, nullptr, nullptr) ? static_cast<CEffect*>(item) : nullptr;
}
