#pragma once
// A VST 2 effect plug-in run as an effect of a mixer channel, its host
// callback, and the scan that fills the external-effect registry with usable
// plug-ins. Plug-ins are shared objects ("*.so").
//
// Threads: ProcessAudio and the host callback's tempo answer run on the audio
// thread; construction, destruction, parameters, the editor, Idle and the
// scan on the GUI thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/Effect.h"
#include "effects/VSTLibrary.h"

namespace vst {
struct AEffect;
}
class CVSTEditorWindow;
struct ExtEffectEntry;

// Size of every text buffer handed to a plug-in (zeroed, always terminated).
constexpr int kVSTTextSize = 256;
// Frames per channel of the host's plug-in buffers.
constexpr int kVSTBufferFrames = 8820;
// The block size announced to plug-ins: the smallest multiple of 8 not below
// the largest call (kEffectMaxFrames). Some plug-ins stop the process at
// their first block unless the size is a multiple of 8.
constexpr int kVSTAnnouncedBlockSize = (kEffectMaxFrames + 7) / 8 * 8;
static_assert(kVSTAnnouncedBlockSize <= kVSTBufferFrames);

class CVSTEffect : public CEffect {
 public:
  // Loads the plug-in of the index-th registry entry of type kEffectTypeVST.
  // A plug-in that cannot be loaded, or that the start-up guard left out
  // (CVSTLoadGuard), leaves the effect not ready: it processes nothing, has
  // no editor, and its parameters are only those kept for its chain file
  // (KeepParameter). The load is marked by the guard while it runs.
  CVSTEffect(wxWindow* parentWindow, int index, CEffectTempoSource* source);
  ~CVSTEffect() override;

  int IsReady() const { return FReady.load(); }
  // The guard's stage (TVSTGuardStage) when the plug-in was left out, else 0.
  int IsLeftOut() const { return FLeftOut; }
  // Null while no plug-in is loaded.
  vst::AEffect* GetPlugin() const { return FPlugin; }
  // The plug-in's answer to the version request (0 without a plug-in).
  int GetPluginVersion();
  CVSTEditorWindow* GetEditorWindow() const { return FEditorWindow.get(); }
  // The source's BPM, 120 without a source.
  float GetHostTempo() const { return GetSourceTempo(); }

  void GetName(char* buffer, int size) override;
  int HasEditor() override;
  int IsEditorVisible() override;
  void GetEditorPosition(int* x, int* y) override;
  void SetEditorPosition(int x, int y) override;
  void ToggleEditor() override;
  int GetParameterCount() override;
  int DescribeParameter(int index, char* name, char* valueText, char* unit, int size) override;
  // A change not yet handed to the plug-in reads as its new value.
  int GetParameter(int index) override;
  // Handed to the audio thread, which gives it to the plug-in before its
  // next process call (one slot per parameter, the latest value wins), so
  // the plug-in never sees a change while it processes.
  void SetParameter(int index, int value) override;
  // Hands parameter changes the plug-in reported off the GUI thread, and
  // those the audio thread applied, to FOnParameterChanged; marks the first
  // processing with the start-up guard before the audio thread may run it.
  void Idle() override;

  // Gives the waiting parameter changes to the plug-in at once. Only where
  // no process call can run meanwhile: the owner holds the lock its render
  // takes (a chain being saved).
  void ApplyWaitingParameterChanges() { ApplyParameterChanges(); }

  // Not ready only: keeps a parameter of the effect's chain file (index
  // below kVSTMaxKeptParameters), so the chain is written back as it was.
  void KeepParameter(int index, int value, const std::string& name, const std::string& valueText,
                     const std::string& unit);

  // Host callback side: a plug-in reported a parameter change (value x 1000).
  void OnAutomate(int index, int value);

 protected:
  void ProcessAudio(float* frames, int count, float tempo) override;

 private:
  struct TKeptParameter {
    int value = 0;
    std::string name, valueText, unit;
  };

  void Load(int index);
  void Open(const std::string& path);
  void Unload();
  std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                         void* ptr = nullptr, float opt = 0.0f);
  // A zeroed text buffer filled by the plug-in, returned terminated.
  std::string DispatchText(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0);
  void SetEditorButton(int state);
  void DeliverAutomation();
  // Audio thread (or a caller that holds it off): the waiting parameter
  // changes, before a process call.
  void ApplyParameterChanges();
  // GUI thread: the guard's mark around the first processing.
  void GuardFirstProcessing();

  int FVersion = 0;
  void* FLibrary = nullptr;
  vst::AEffect* FPlugin = nullptr;
  std::string FVstName;
  std::string FPath;
  int FHasEditor = 0;
  int FIdleGuard = 0;
  int FInputs = 0;
  int FOutputs = 0;
  std::atomic<int> FReady{0};
  int FLeftOut = 0;
  int FEditorOpened = 0;
  std::unique_ptr<float[]> FInLeft, FInRight, FOutLeft, FOutRight;
  std::unique_ptr<CVSTEditorWindow> FEditorWindow;
  // Parameter changes reported off the GUI thread or applied by the audio
  // thread, one slot per parameter (the latest value wins), delivered by
  // Idle.
  std::unique_ptr<std::atomic<int>[]> FAutomation;
  std::atomic<int> FAutomationPending{0};
  // Parameter changes of the GUI thread waiting for the audio thread.
  std::unique_ptr<std::atomic<int>[]> FRequests;
  std::atomic<int> FRequestsPending{0};
  // The first processing: 0 in FArmed holds it back (the frames pass
  // unchanged, FWantsProcess raised) until Idle has marked it; FFirstProcessed
  // once it returned. Armed from the start without the guard.
  std::atomic<int> FArmed{1};
  std::atomic<int> FWantsProcess{0};
  std::atomic<int> FFirstProcessed{0};
  int FProcessMark = 0;
  std::vector<TKeptParameter> FKept;
  std::uint64_t FGuiThread = 0;
};

// Highest parameter index + 1 a not-ready effect keeps from a chain file.
constexpr int kVSTMaxKeptParameters = 10000;

// The callback every plug-in's entry point receives.
std::intptr_t VSTHostCallback(vst::AEffect* effect, std::int32_t opcode, std::int32_t index,
                              std::intptr_t value, void* ptr, float opt);

// The window the editor windows float over; set before plug-ins are loaded.
void SetVSTEditorParent(wxWindow* window);
// Sets the skin button of an effect's editor (control id, 0/1) without
// notifying it; installed by the skin layer.
using VSTEditorButtonFn = void (*)(int controlId, int state);
void SetVSTEditorButtonHook(VSTEditorButtonFn fn);
// Shows a message to the user; the default is a modal message box. Tests
// install a recorder.
using VSTMessageFn = void (*)(const char* caption, const char* text);
void SetVSTMessageHook(VSTMessageFn fn);
// The load counter (starts at 1, one more after every successful load).
int GetVSTLoadCounter();

// ----- Scan -----

// Where plug-ins are looked for, in scan order: folder, the user's Effects
// folder + "vst", the program's folder + "effects/vst", every absolute folder
// of VST_PATH (':'-separated), then the usual folders (/usr/lib/vst,
// /usr/local/lib/vst, ~/.vst, /usr/lib/lxvst, /usr/local/lib/lxvst,
// ~/.lxvst) except those VST_PATH names exactly. Empty and relative folders
// are left out (they would mean the current folder).
std::vector<std::string> GetVSTScanFolders(const std::string& folder);
// Scans every folder of GetVSTScanFolders and appends the usable plug-ins to
// the registry (on the calling thread; the rescan command uses CVSTScanJob).
void ScanVSTPlugins(const std::string& folder);
// Probes every file ListVSTFolder gives and appends the usable ones. Stops
// when the registry is full.
void ScanVSTFolder(const std::string& folder);
// The candidates of one folder: every "*.so" regular file of the folder and
// of its subfolders down to kVSTScanDepth levels (each folder once, so
// symbolic-link loops end), the folder's own files before its subfolders'.
// No plug-in code runs. Empty for a missing, empty or relative folder.
std::vector<std::string> ListVSTFolder(const std::string& folder);
// The candidates of the folders in turn; a folder reached from two of them
// is listed once.
std::vector<std::string> ListVSTFolders(const std::vector<std::string>& folders);
// Folder levels below a scanned folder that are looked into.
constexpr int kVSTScanDepth = 4;
// Time a probed plug-in is given before its probe is killed.
constexpr int kVSTProbeTimeLimitMs = 10000;
// 1 when the plug-in at path loads, is an effect (not an instrument), has a
// channel layout CVSTEffect runs (1 or 2 inputs, 2 outputs) and runs as the
// host runs it (VSTProbe.h) without crashing, hanging, ending its process or
// giving samples that are not numbers; name gets its display name. The
// probe runs in a process of its own (the probe program), killed after
// timeLimitMs or at once when *cancel is raised, so a faulty library only
// makes the answer 0. Every path is logged before it is probed, and a
// refusal with its reason.
int ProbeVSTPlugin(const std::string& path, std::string& name, int timeLimitMs = kVSTProbeTimeLimitMs,
                   const std::atomic<int>* cancel = nullptr);
// Probes path as ProbeVSTPlugin does and, when usable, fills entry as the
// registry lists it (type, file name, name and the file's probed stamp).
int ProbeVSTEntry(const std::string& path, ExtEffectEntry& entry, const std::atomic<int>* cancel = nullptr);
// The probe program ("halvorsmere-vstprobe", VSTProbeMain); set at start-up
// (and by tests). Without it no plug-in is usable.
void SetVSTProbeProgram(const std::string& path);
const std::string& GetVSTProbeProgram();
// The usual folders of the system, in place of /usr/lib/vst,
// /usr/local/lib/vst, /usr/lib/lxvst and /usr/local/lib/lxvst (tests give
// fixture folders); null: those.
void SetVSTSystemFolders(const std::vector<std::string>* folders);

// The application's folders the scan reads; set at start-up (and by tests).
// Both end with the path separator.
void SetEffectsFolder(const std::string& folder);
void SetInstallFolder(const std::string& folder);
