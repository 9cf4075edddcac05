/*
 * Runs one plug-in scan at a time as a background job and shows its progress in a small frame.
 * StartPluginScan creates the job, then the frame; the job's news passes through PostProgress to
 * the GUI thread, where PollScan either refreshes the frame or, once the job is done, calls
 * FinishScan. That takes the job out of g_job, retires the frame and, unless the scan was
 * cancelled, replaces the effect registry and rebuilds the menu. A non-null g_job is what counts
 * as a running scan.
 */
#include "app/handlers/PluginScanWindow.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppGlobals.h"
#include "app/handlers/EffectsMenu.h"
#include "app/handlers/MixerHandlers.h"
#include "common/DebugLog.h"
#include "effects/ExtEffects.h"
#include "effects/VSTScanJob.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/windows/StandardDialogs.h"

namespace {

class TPluginScanFrame;

std::unique_ptr<CVSTScanJob> g_job;
// Borrowed pointer: the frame is deleted through Destroy, so FinishScan nulls this right after
// Retire.
TPluginScanFrame* g_window = nullptr;
int g_tellCount = 0;
// One posted progress call at a time, however fast the probes go.
std::atomic<int> g_progressPosted{0};

void FinishScan();
void PollScan();

// The worker's news, posted to the GUI thread.
void PostProgress() {
  // exchange gives the old value, so news that finds 1 is dropped; the call already queued will
  // read the job's newest counts anyway.
  if (g_progressPosted.exchange(1) || !wxTheApp) return;
  wxTheApp->CallAfter([] {
    // Cleared before the poll: news that comes while PollScan runs then posts a fresh call instead
    // of being lost.
    g_progressPosted.store(0);
    PollScan();
  });
}

wxString ProgressText() {
  if (!g_job) return wxString();
  const int total = g_job->GetTotal();
  // A total of 0 before the end means the files are still being gathered; a finished scan that met
  // none falls through to "0 of 0".
  if (total <= 0 && !g_job->IsDone()) return "Scanning VST plug-ins: looking for plug-in files";
  return wxString::Format("Scanning VST plug-ins: %d of %d", g_job->GetProbed(), total);
}

// Not modal: the program goes on playing and answering while it shows.
class TPluginScanFrame : public wxFrame {
 public:
  TPluginScanFrame()
      : wxFrame(g_mainWindow, wxID_ANY, "VST plug-ins", wxDefaultPosition, wxDefaultSize,
                wxCAPTION | wxCLOSE_BOX | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW) {
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    FProgress = new wxStaticText(panel, wxID_ANY, ProgressText());
    FCurrent = new wxStaticText(panel, wxID_ANY, wxString(), wxDefaultPosition, wxSize(440, -1),
                                wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
    FGauge = new wxGauge(panel, wxID_ANY, 1, wxDefaultPosition, wxSize(440, -1));
    FCancel = new wxButton(panel, wxID_CANCEL, "Cancel");
    sizer->Add(FProgress, 0, wxLEFT | wxRIGHT | wxTOP, 12);
    sizer->Add(FCurrent, 0, wxLEFT | wxRIGHT | wxTOP, 12);
    sizer->Add(FGauge, 0, wxALL, 12);
    sizer->Add(FCancel, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    panel->SetSizerAndFit(sizer);
    Fit();
    Centre();
    FCancel->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { CancelScan(); });
    // The handler neither skips the event nor destroys the frame, so closing only asks for a
    // cancel and the frame stays until FinishScan retires it.
    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent&) { CancelScan(); });
  }

  wxButton* CancelButton() const { return FCancel; }

  // Needs a live g_job; PollScan tests it first.
  void ShowProgress() {
    FProgress->SetLabel(ProgressText());
    FCurrent->SetLabel(wxString::FromUTF8(g_job->GetCurrent()));
    const int total = g_job->GetTotal();
    if (total > 0) {
      FGauge->SetRange(total);
      FGauge->SetValue(g_job->GetProbed());
    } else {
      FGauge->Pulse();
    }
  }

  void Retire() {
    // Destroy deletes a frame only later, from the event loop, so it is hidden first to vanish at
    // once.
    Hide();
    Destroy();
  }

 private:
  static void CancelScan() {
    if (g_job) g_job->Cancel();
  }

  wxStaticText* FProgress = nullptr;
  wxStaticText* FCurrent = nullptr;
  wxGauge* FGauge = nullptr;
  wxButton* FCancel = nullptr;
};

void PollScan() {
  // A posted call can arrive after FinishScan has already taken the job.
  if (!g_job) return;
  if (g_job->IsDone()) {
    FinishScan();
    return;
  }
  if (g_window) g_window->ShowProgress();
}

// The scan ended: the registry and the menu take what it found.
void FinishScan() {
  if (!g_job || !g_job->IsDone()) return;
  // Taken out of g_job before anything else, so events handled while the message box is open see
  // no running scan. The job itself is deleted when this function returns.
  const std::unique_ptr<CVSTScanJob> job = std::move(g_job);
  if (g_window) {
    g_window->Retire();
    g_window = nullptr;
  }
  if (job->WasCancelled()) {
    DebugLog("VSTScan -- cancelled: the plug-in list stays as it was (%d entries)", GetExtEffectCount(-1));
    return;
  }
  const std::vector<ExtEffectEntry> found = job->TakeFound();
  ClearExtEffects();
  for (const ExtEffectEntry& entry : found) AddExtEffect(entry);
  DebugLog("VSTScan -- %d usable plug-ins found", GetExtEffectCount(-1));
  BuildEffectsMenu();
  if (g_tellCount)
    ShowMessageBox(FillLanguageFormat(GetLanguageTextByName("txt_scan_external_plugins_found"),
                                      wxString::Format("%d", GetExtEffectCount(-1))),
                   "");
}

}  // namespace

void StartPluginScan(int tellCount) {
  // A second request leaves the running scan's g_tellCount as it was.
  if (g_job) {
    if (g_window) g_window->Raise();
    return;
  }
  g_tellCount = tellCount;
  // The job has to exist before the frame, whose constructor reads it through ProgressText.
  g_job = std::make_unique<CVSTScanJob>(std::string(), &PostProgress);
  g_window = new TPluginScanFrame();
  g_window->Show();
  if (!g_job->Start()) FinishScan();
}

void RunPluginScanAndWait() {
  StartPluginScan(0);
  while (g_job) {
    if (wxTheApp) wxTheApp->Yield(true);
    // Yield may have run a posted PollScan that already finished the scan, so g_job is tested
    // again.
    if (g_job && g_job->IsDone()) {
      FinishScan();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void EndPluginScan() {
  if (!g_job) return;
  // No events are handled in this wait, so no posted poll can finish the scan; FinishScan is
  // called directly below.
  g_job->Cancel();
  while (!g_job->IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  FinishScan();
}

int IsPluginScanRunning() { return g_job ? 1 : 0; }

wxFrame* GetPluginScanWindow() { return g_window; }

wxButton* GetPluginScanCancelButton() { return g_window ? g_window->CancelButton() : nullptr; }

wxString GetPluginScanProgressText() { return ProgressText(); }
