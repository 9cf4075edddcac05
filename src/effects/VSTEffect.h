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

namespace vst {
struct AEffect;
}
class CVSTEditorWindow;

// Size of every text buffer handed to a plug-in (zeroed, always terminated).
constexpr int kVSTTextSize = 256;
// Frames per channel of the host's plug-in buffers; the block size it announces.
constexpr int kVSTBufferFrames = 8820;

class CVSTEffect : public CEffect {
 public:
  // Loads the plug-in of the index-th registry entry of type kEffectTypeVST.
  // A plug-in that cannot be loaded leaves the effect not ready: it processes
  // nothing, has no parameters and no editor.
  CVSTEffect(wxWindow* parentWindow, int index, CEffectTempoSource* source);
  ~CVSTEffect() override;

  int IsReady() const { return FReady.load(); }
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
  int GetParameter(int index) override;
  void SetParameter(int index, int value) override;
  // Also hands parameter changes the plug-in reported off the GUI thread to
  // FOnParameterChanged.
  void Idle() override;

  // Host callback side: a plug-in reported a parameter change (value x 1000).
  void OnAutomate(int index, int value);

 protected:
  void ProcessAudio(float* frames, int count, float tempo) override;

 private:
  void Load(int index);
  void Unload();
  std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                         void* ptr = nullptr, float opt = 0.0f);
  // A zeroed text buffer filled by the plug-in, returned terminated.
  std::string DispatchText(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0);
  void SetEditorButton(int state);
  void DeliverAutomation();

  int FVersion = 0;
  void* FLibrary = nullptr;
  vst::AEffect* FPlugin = nullptr;
  std::string FVstName;
  int FHasEditor = 0;
  int FIdleGuard = 0;
  int FInputs = 0;
  int FOutputs = 0;
  std::atomic<int> FReady{0};
  int FEditorOpened = 0;
  std::unique_ptr<float[]> FInLeft, FInRight, FOutLeft, FOutRight;
  std::unique_ptr<CVSTEditorWindow> FEditorWindow;
  // Parameter changes reported off the GUI thread, one slot per parameter
  // (the latest value wins), delivered by Idle.
  std::unique_ptr<std::atomic<int>[]> FAutomation;
  std::atomic<int> FAutomationPending{0};
  std::uint64_t FGuiThread = 0;
};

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
// /usr/local/lib/vst, ~/.vst) except those VST_PATH names exactly. Empty and
// relative folders are left out (they would mean the current folder).
std::vector<std::string> GetVSTScanFolders(const std::string& folder);
// Scans every folder of GetVSTScanFolders and appends the usable plug-ins to
// the registry.
void ScanVSTPlugins(const std::string& folder);
// Probes every "*.so" regular file of the folder and of its subfolders down
// to kVSTScanDepth levels (each folder once, so symbolic-link loops end) and
// appends the usable ones; the folder's own files come before its
// subfolders'. Stops when the registry is full.
void ScanVSTFolder(const std::string& folder);
// Folder levels below a scanned folder that are looked into.
constexpr int kVSTScanDepth = 4;
// Time a probed plug-in is given before its child process is killed.
constexpr int kVSTProbeTimeLimitMs = 10000;
// 1 when the plug-in at path loads, is an effect (not an instrument) and has
// a channel layout CVSTEffect runs (1 or 2 inputs, 2 outputs); name gets its
// display name. The plug-in runs in a child process that is killed after
// timeLimitMs, so a crashing, hanging or exiting library only makes the
// answer 0. Every path is logged before it is probed.
int ProbeVSTPlugin(const std::string& path, std::string& name, int timeLimitMs = kVSTProbeTimeLimitMs);
// The file name without folder and without a final ".so" (any case).
std::string GetPluginNameFromPath(const std::string& path);

// The application's folders the scan reads; set at start-up (and by tests).
// Both end with the path separator.
void SetEffectsFolder(const std::string& folder);
void SetInstallFolder(const std::string& folder);
