/*
 * Runs one VST 2 plug-in as a channel effect, from opening its library to closing it. The GUI
 * thread loads it, edits it and calls Idle, while the audio thread runs ProcessAudio; FReady gates
 * both. Parameter changes cross between the threads in two arrays of atomic slots, requests
 * towards the audio thread and reports back to Idle, each with a pending flag that saves scanning
 * when nothing changed. The first processed block additionally waits for a handshake with the load
 * guard. Plug-in calls into the host arrive at VSTHostCallback, which finds the effect through the
 * pointer Open stored in the plug-in.
 */
#include "effects/VSTEffect.h"

#include <dlfcn.h>
#include <pthread.h>
#include <wx/string.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/DebugLog.h"
#include "common/QVDialogGateway.h"
#include "effects/ExtEffects.h"
#include "effects/VSTEditorWindow.h"
#include "effects/VSTLibrary.h"
#include "effects/VSTLoadGuard.h"
#include "platform/Vst2.h"

namespace {

wxWindow* g_editorParent = nullptr;
int g_loadCounter = 1;
VSTEditorButtonFn g_editorButtonHook = nullptr;

// Through the one dialog gateway, so a headless run never blocks on a box.
void ShowMessageBox(const char* caption, const char* text) {
  GetDialogGateway().Message(wxString::FromUTF8(text), wxString::FromUTF8(caption));
}
VSTMessageFn g_messageHook = ShowMessageBox;

constexpr float kHostSampleRate = 44100.0f;
// Marks an empty slot in both arrays; it lies far outside the values in use, which are the
// plug-in's parameter times 1000.
constexpr int kAutomationNone = INT32_MIN;

std::uint64_t CurrentThread() { return static_cast<std::uint64_t>(pthread_self()); }

// Gives null for a null effect, so callers must be ready to answer a plug-in that has no host
// object.
CVSTEffect* HostEffectOf(vst::AEffect* effect) {
  return effect ? reinterpret_cast<CVSTEffect*>(effect->resvd1) : nullptr;
}

}  // namespace

// Checks a registry entry before its library is loaded in this process.
int CheckVSTEntry(ExtEffectEntry& entry);

// The GUI thread's id is recorded before Load runs, because a plug-in may report parameter changes
// while it is still being opened and OnAutomate compares against that id.
CVSTEffect::CVSTEffect(wxWindow* parentWindow, int index, CEffectTempoSource* source)
    : CEffect(parentWindow, source),
      FInLeft(std::make_unique<float[]>(kVSTBufferFrames)),
      FInRight(std::make_unique<float[]>(kVSTBufferFrames)),
      FOutLeft(std::make_unique<float[]>(kVSTBufferFrames)),
      FOutRight(std::make_unique<float[]>(kVSTBufferFrames)),
      FEditorWindow(std::make_unique<CVSTEditorWindow>()),
      FGuiThread(CurrentThread()) {
  Load(index);
}

std::intptr_t CVSTEffect::Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                   void* ptr, float opt) {
  return FPlugin ? FPlugin->dispatcher(FPlugin, opcode, index, value, ptr, opt) : 0;
}

std::string CVSTEffect::DispatchText(std::int32_t opcode, std::int32_t index, std::intptr_t value) {
  char text[kVSTTextSize] = {};
  Dispatch(opcode, index, value, text);
  // The plug-in may fill the whole buffer without a terminator, so the last byte is forced to zero
  // and at most 255 characters are returned.
  text[kVSTTextSize - 1] = '\0';
  return text;
}

void CVSTEffect::Load(int index) {
  ExtEffectEntry* entry = GetExtEffect(index, kEffectTypeVST);
  if (!entry) {
    DebugLog("error: CVSTEffect -- no plug-in entry %d", index);
    return;
  }
  FPath = entry->filename;
  int stage = 0;
  if (CVSTLoadGuard::IsLeftOut(FPath, &stage)) {
    // It stopped an earlier run: not loaded until the user asks for it again.
    FLeftOut = stage;
    FVstName = entry->name.empty() ? GetPluginNameFromPath(FPath) : entry->name;
    CVSTLoadGuard::NoteLeftOut(FVstName, FPath, stage);
    return;
  }
  if (!CheckVSTEntry(*entry)) return;
  // The mark stands only while Open runs, so a load that ends the process leaves it behind,
  // whereas a load that merely fails is unmarked like a good one.
  const int mark = CVSTLoadGuard::Mark(FPath, kVSTGuardLoading);
  Open(FPath);
  CVSTLoadGuard::Unmark(mark);
  // Its first processing waits until the guard has marked it (Idle).
  if (FReady.load() && CVSTLoadGuard::IsOn()) FArmed.store(0);
}

void CVSTEffect::Open(const std::string& path) {
  vst::AEffect* plugin = OpenVSTLibrary(path, &FLibrary, 0, VSTHostCallback);
  if (!plugin) return;

  // Set before the first Dispatch, since the plug-in may call the host back from inside any
  // request and VSTHostCallback needs this pointer to find the effect.
  plugin->resvd1 = reinterpret_cast<std::intptr_t>(this);
  plugin->resvd2 = 0;
  FPlugin = plugin;
  FVstName = GetPluginNameFromPath(path);

  FVersion = static_cast<int>(Dispatch(vst::effGetVstVersion));
  if (FVersion >= 2) {
    const std::string name = DispatchText(vst::effGetEffectName);
    // An empty or one-character answer is ignored and the name taken from the path stays.
    if (name.size() > 1) FVstName = name;
    DispatchText(vst::effGetVendorString);
    DispatchText(vst::effGetProductString);
    Dispatch(vst::effGetVendorVersion);
  }

  // The window is made hidden at load, so its handle exists when ToggleEditor first opens the
  // editor; the -1 coordinates become 100.
  FEditorWindow->Create(g_editorParent, this, 1, -1, -1);
  FEditorWindow->SetTitle(FVstName.c_str());

  Dispatch(vst::effIdentify);
  Dispatch(vst::effSetSampleRate, 0, 0, nullptr, kHostSampleRate);
  Dispatch(vst::effSetBlockSize, 0, kVSTAnnouncedBlockSize);
  Dispatch(vst::effOpen);
  // Rate and block size are repeated after effOpen, so a plug-in that resets them while opening
  // still ends up with the host's values.
  Dispatch(vst::effSetSampleRate, 0, 0, nullptr, kHostSampleRate);
  Dispatch(vst::effSetBlockSize, 0, kVSTAnnouncedBlockSize);

  FInputs = plugin->numInputs;
  FOutputs = plugin->numOutputs;
  if (FInputs < 1 || FInputs > 2 || FOutputs != 2) {
    if (g_messageHook)
      g_messageHook("Message", "VST plugins must have mono/stereo input and stereo output to be loaded ok");
    // FReady is still 0 here, so Unload will return early and the plug-in and library have to be
    // released on the spot. An exception from the plug-in is swallowed so that the release still
    // happens.
    try {
      Dispatch(vst::effMainsChanged, 0, 0);
    } catch (...) {
    }
    CloseVSTPlugin(plugin);
    FPlugin = nullptr;
    dlclose(FLibrary);
    FLibrary = nullptr;
    return;
  }

  // Every program is selected once and its name discarded, then program 0 is selected again as the
  // starting state.
  for (int p = 0; p < plugin->numPrograms; ++p) {
    Dispatch(vst::effSetProgram, 0, p);
    DispatchText(vst::effGetProgramName);
  }
  Dispatch(vst::effSetProgram, 0, 0);
  for (int i = 0; i < plugin->numParams; ++i) {
    DispatchText(vst::effGetParamName, i);
    DispatchText(vst::effGetParamDisplay, i);
    DispatchText(vst::effGetParamLabel, i);
  }
  if (plugin->numParams > 0) {
    const size_t count = static_cast<size_t>(plugin->numParams);
    FAutomation = std::make_unique<std::atomic<int>[]>(count);
    FRequests = std::make_unique<std::atomic<int>[]>(count);
    // The slots are filled before FReady is set, so the audio thread can't meet an unset slot and
    // take it for a request.
    for (size_t i = 0; i < count; ++i) {
      FAutomation[i].store(kAutomationNone);
      FRequests[i].store(kAutomationNone);
    }
  }
  FHasEditor = (plugin->flags & vst::effFlagsHasEditor) ? 1 : 0;

  if (FVersion >= 2) Dispatch(vst::effSetBypass, 0, 0);
  Dispatch(vst::effMainsChanged, 0, 1);
  if (FVersion >= 2300) Dispatch(vst::effStartProcess);
  Dispatch(vst::effMainsChanged, 0, 1);

  ++g_loadCounter;
  // The editor opens on the first ToggleEditor: an editor nobody looks at
  // costs its windows and threads and exposes every load to its faults.
  FReady.store(1);
  FNeedIdle = 1;
}

CVSTEffect::~CVSTEffect() {
  Unload();
  // Unload still uses the window to close the editor, so it is released afterwards.
  FEditorWindow.reset();
}

void CVSTEffect::Unload() {
  // A first processing that never came ends its mark with the effect.
  CVSTLoadGuard::Unmark(FProcessMark);
  FProcessMark = 0;
  // An effect that never became ready holds no library: Open either got none or closed it itself.
  if (!FReady.load()) return;
  // Cleared before the plug-in is told to close, so an Idle reached from within the closing calls
  // returns at once. It only turns away later ProcessAudio calls and does not wait for one already
  // running.
  FReady.store(0);
  // The plug-in closes its editor while the host window still exists, because its own window lives
  // inside that one.
  if ((FPlugin->flags & vst::effFlagsHasEditor) && FEditorOpened) {
    Dispatch(vst::effEditClose);
    FEditorWindow->Show(0);
    FEditorWindow->OnClose(1);
  }
  if (FVersion >= 2300) Dispatch(vst::effStopProcess);
  Dispatch(vst::effMainsChanged, 0, 0);
  CloseVSTPlugin(FPlugin);
  FPlugin = nullptr;
  // The library goes last, since the plug-in's closing code runs from it.
  dlclose(FLibrary);
  FLibrary = nullptr;
}

int CVSTEffect::GetPluginVersion() { return static_cast<int>(Dispatch(vst::effGetVstVersion)); }

// With size 6, a name of four ASCII letters and a two-byte letter has 6 bytes, so n starts at 5,
// in the middle of that letter, and steps back to 4; four letters and the terminator are written.
void CVSTEffect::GetName(char* buffer, int size) {
  if (!buffer || size <= 0) return;
  // Cut at a whole UTF-8 character.
  size_t n = std::min(FVstName.size(), static_cast<size_t>(size - 1));
  while (n > 0 && n < FVstName.size() && (static_cast<unsigned char>(FVstName[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, FVstName.data(), n);
  buffer[n] = '\0';
}

int CVSTEffect::HasEditor() { return FHasEditor; }

int CVSTEffect::IsEditorVisible() {
  return FHasEditor && FEditorOpened && FEditorWindow ? FEditorWindow->IsShown() : 0;
}

// Until the editor has been opened once, the position comes from the base class rather than from
// the hidden window.
void CVSTEffect::GetEditorPosition(int* x, int* y) {
  if (FHasEditor && FEditorOpened && FEditorWindow) {
    FEditorWindow->GetPosition(x, y);
    return;
  }
  CEffect::GetEditorPosition(x, y);
}

void CVSTEffect::SetEditorPosition(int x, int y) {
  if (FHasEditor && FEditorOpened && FEditorWindow) FEditorWindow->SetPosition(x, y);
}

void CVSTEffect::SetEditorButton(int state) {
  if (FEditorButtonId != 0 && g_editorButtonHook) g_editorButtonHook(FEditorButtonId, state);
}

// The first call opens the plug-in's editor and shows the window; later calls only hide or show
// it, so effEditOpen is sent once per load and the editor keeps its state while hidden.
void CVSTEffect::ToggleEditor() {
  if (!FHasEditor || !FPlugin) return;
  if (!FEditorOpened) {
    vst::ERect* rect = nullptr;
    Dispatch(vst::effEditGetRect, 0, 0, &rect);
    VSTEditorHook(1);
    Dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(FEditorWindow->GetHandle()));
    rect = nullptr;
    // Asked again after opening, and only this answer sizes the window; a plug-in that leaves the
    // pointer null keeps the window's present size.
    Dispatch(vst::effEditGetRect, 0, 0, &rect);
    if (rect)
      FEditorWindow->SetClientSize(rect->right - rect->left + 1, rect->bottom - rect->top + 1);
    // The window is not shown yet, so this pass sends no effEditIdle.
    Idle();
    FEditorWindow->Show(1);
    SetEditorButton(1);
    FEditorOpened = 1;
  } else if (FEditorWindow->IsShown()) {
    FEditorWindow->Show(0);
    SetEditorButton(0);
  } else {
    SetEditorButton(1);
    FEditorWindow->Show(1);
  }
}

// The bound for every index check below: the plug-in's own count when ready, otherwise the number
// of parameters kept from the chain file.
int CVSTEffect::GetParameterCount() {
  if (FPlugin && FReady.load()) return FPlugin->numParams;
  return static_cast<int>(FKept.size());
}

int CVSTEffect::DescribeParameter(int index, char* name, char* valueText, char* unit, int size) {
  if (index < 0 || index >= GetParameterCount()) return 0;
  char* const outs[] = {name, valueText, unit};
  if (!FReady.load()) {
    const TKeptParameter& kept = FKept[static_cast<size_t>(index)];
    const std::string* texts[] = {&kept.name, &kept.valueText, &kept.unit};
    for (int k = 0; k < 3; ++k)
      if (outs[k] && size > 0) std::snprintf(outs[k], static_cast<size_t>(size), "%s", texts[k]->c_str());
    return 1;
  }
  const std::int32_t opcodes[] = {vst::effGetParamName, vst::effGetParamDisplay, vst::effGetParamLabel};
  for (int k = 0; k < 3; ++k) {
    // The plug-in is asked for all three texts even when the caller passes null for some; longer
    // texts are cut to size - 1 bytes.
    const std::string text = DispatchText(opcodes[k], index);
    if (outs[k] && size > 0) std::snprintf(outs[k], static_cast<size_t>(size), "%s", text.c_str());
  }
  return 1;
}

int CVSTEffect::GetParameter(int index) {
  if (index < 0 || index >= GetParameterCount()) return 0;
  if (!FReady.load()) return FKept[static_cast<size_t>(index)].value;
  // A request the audio thread has not taken yet is returned in place of the plug-in's older
  // value. Otherwise the value is truncated, so 0.4567 reads as 456.
  const int waiting = FRequests[index].load();
  if (waiting != kAutomationNone) return waiting;
  return static_cast<int>(FPlugin->getParameter(FPlugin, index) * 1000.0f);
}

void CVSTEffect::SetParameter(int index, int value) {
  if (index < 0 || index >= GetParameterCount()) return;
  if (!FReady.load()) {
    FKept[static_cast<size_t>(index)].value = value;
    return;
  }
  FRequests[index].store(value);
  // The flag is raised after the slot is written, and its release pairs with the acquire in
  // ApplyParameterChanges, so whoever sees the flag also sees the value.
  FRequestsPending.store(1, std::memory_order_release);
}

void CVSTEffect::KeepParameter(int index, int value, const std::string& name, const std::string& valueText,
                               const std::string& unit) {
  if (FReady.load() || index < 0 || index >= kVSTMaxKeptParameters) return;
  // Indexes may arrive in any order: index 3 on an empty list makes four entries, the first three
  // with value 0 and empty texts until they are kept too.
  if (static_cast<size_t>(index) >= FKept.size()) FKept.resize(static_cast<size_t>(index) + 1);
  FKept[static_cast<size_t>(index)] = {value, name, valueText, unit};
}

void CVSTEffect::ApplyParameterChanges() {
  // The flag is lowered before the slots are read. A change stored during the scan raises it
  // again, so it is taken either now or on the next call, never lost.
  if (!FRequests || !FRequestsPending.exchange(0, std::memory_order_acquire)) return;
  for (int i = 0; i < FPlugin->numParams; ++i) {
    const int value = FRequests[i].exchange(kAutomationNone);
    if (value == kAutomationNone) continue;
    // A request of 500 reaches the plug-in as 0.5.
    FPlugin->setParameter(FPlugin, i, static_cast<float>(value) / 1000.0f);
    // Told back to the GUI thread, so what the panel shows follows.
    FAutomation[i].store(value);
    FAutomationPending.store(1);
  }
}

void CVSTEffect::OnAutomate(int index, int value) {
  // Without an owner callback the report is dropped, since nobody would take it from the slot.
  if (!FOnParameterChanged) return;
  if (CurrentThread() == FGuiThread) {
    FOnParameterChanged(this, index, value);
    return;
  }
  // Off the GUI thread (audio or the plug-in's own): the owner's callback
  // touches windows, so the change waits for the next Idle.
  if (!FAutomation || !FPlugin || index < 0 || index >= FPlugin->numParams) return;
  FAutomation[index].store(value);
  FAutomationPending.store(1);
}

void CVSTEffect::DeliverAutomation() {
  if (!FAutomation || !FAutomationPending.exchange(0)) return;
  for (int i = 0; i < FPlugin->numParams; ++i) {
    // The slot is emptied even when a user request is waiting. Nothing is lost by that, because
    // ApplyParameterChanges reports the request's value once it is applied. FRequests needs no
    // null check, as both arrays are created together.
    const int value = FAutomation[i].exchange(kAutomationNone);
    // A newer change of the user's still waits: it wins.
    if (value == kAutomationNone || FRequests[i].load() != kAutomationNone) continue;
    if (FOnParameterChanged) FOnParameterChanged(this, i, value);
  }
}

// One step of a handshake spread over several Idle calls. ProcessAudio raises FWantsProcess, this
// marks and arms, ProcessAudio then runs the plug-in and raises FFirstProcessed, and a later call
// here removes the mark. When armed from the start, FProcessMark stays 0 and neither branch acts.
void CVSTEffect::GuardFirstProcessing() {
  if (!FArmed.load() && FWantsProcess.load()) {
    FProcessMark = CVSTLoadGuard::Mark(FPath, kVSTGuardFirstProcessing);
    // Stored after the mark with release, so the audio thread cannot enter the plug-in before the
    // mark exists.
    FArmed.store(1, std::memory_order_release);
  }
  if (FProcessMark && FFirstProcessed.load(std::memory_order_acquire)) {
    CVSTLoadGuard::Unmark(FProcessMark);
    FProcessMark = 0;
  }
}

void CVSTEffect::Idle() {
  // Not before the plug-in is fully opened nor once its closing began: an
  // editor gets no idle time around its own close.
  if (!FPlugin || FIdleGuard || !FReady.load()) return;
  // Stops re-entry: the owner's callback or the plug-in may lead back here, for instance through
  // ToggleEditor.
  FIdleGuard = 1;
  DeliverAutomation();
  GuardFirstProcessing();
  const int shown = FEditorWindow && FHasEditor && FEditorWindow->IsShown();
  VSTEditorHook(0);
  // effIdle is repeated on each pass as long as the plug-in answers 1; any other answer ends it
  // until audioMasterNeedIdle sets the flag again.
  if (FNeedIdle == 1) FNeedIdle = static_cast<int>(Dispatch(vst::effIdle));
  if (shown) Dispatch(vst::effEditIdle);
  FIdleGuard = 0;
}

void CVSTEffect::ProcessAudio(float* frames, int count, float /*tempo*/) {
  // A block above kEffectMaxFrames is left unprocessed, which also keeps the copies below within
  // the buffers.
  if (!FReady.load() || count > kEffectMaxFrames) return;
  if (!FArmed.load(std::memory_order_acquire)) {
    // Not before the GUI thread has marked the first processing: the
    // frames pass unchanged meanwhile.
    FWantsProcess.store(1);
    return;
  }
  ApplyParameterChanges();
  float* inL = FInLeft.get();
  float* inR = FInRight.get();
  float* outL = FOutLeft.get();
  float* outR = FOutRight.get();
  // Splits interleaved stereo, so frame 3 is read from positions 6 and 7. Both channels are
  // offered even to a plug-in with one input.
  for (int i = 0; i < count; ++i) {
    inL[i] = frames[2 * i];
    inR[i] = frames[2 * i + 1];
  }
  // Needed because process adds to what the outputs already hold; stale samples from the previous
  // block would otherwise be mixed in.
  std::memset(outL, 0, sizeof(float) * static_cast<size_t>(count));
  std::memset(outR, 0, sizeof(float) * static_cast<size_t>(count));
  float* inputs[2] = {inL, inR};
  float* outputs[2] = {outL, outR};
  // The replacing entry point only where the plug-in's version has it and
  // the plug-in set it; else the accumulating one into the cleared outputs;
  // with neither the block is silent.
  if (FVersion >= 2400 && FPlugin->processReplacing) {
    FPlugin->processReplacing(FPlugin, inputs, outputs, count);
  } else if (FPlugin->process) {
    FPlugin->process(FPlugin, inputs, outputs, count);
  }
  for (int i = 0; i < count; ++i) {
    frames[2 * i] = outL[i];
    frames[2 * i + 1] = outR[i];
  }
  // The relaxed check avoids a store on every block. The release store comes after the plug-in has
  // returned, so the mark is removed only once the first block has got through.
  if (!FFirstProcessed.load(std::memory_order_relaxed)) FFirstProcessed.store(1, std::memory_order_release);
}

// May be called from any thread the plug-in uses, so it touches no windows itself and leaves the
// thread check to OnAutomate. A reported 0.5 is passed on as 500. Other requests are answered even
// without a host object, using the default tempo.
std::intptr_t VSTHostCallback(vst::AEffect* effect, std::int32_t opcode, std::int32_t index,
                              std::intptr_t /*value*/, void* ptr, float opt) {
  CVSTEffect* host = HostEffectOf(effect);
  switch (opcode) {
    case vst::audioMasterAutomate:
      if (host) host->OnAutomate(index, static_cast<int>(opt * 1000.0f));
      return 0;
    case vst::audioMasterNeedIdle:
      if (host) host->FNeedIdle = 1;
      return 0;
    default:
      return AnswerVSTHostRequest(opcode, ptr, host ? host->GetHostTempo() : kEffectDefaultTempo, g_loadCounter);
  }
}

// Read when a plug-in is opened, so windows that already exist keep their old parent.
void SetVSTEditorParent(wxWindow* window) { g_editorParent = window; }
void SetVSTEditorButtonHook(VSTEditorButtonFn fn) { g_editorButtonHook = fn; }
// Null is allowed and drops the message; the plug-in is refused all the same.
void SetVSTMessageHook(VSTMessageFn fn) { g_messageHook = fn; }
int GetVSTLoadCounter() { return g_loadCounter; }
