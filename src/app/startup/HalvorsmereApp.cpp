/*
 * Carries the program from the toolkit's start to its event loop and back. OnInit puts the dialog
 * gateway and the signal handlers in place, then StartApplication runs the steps that can still
 * end the process, the language and the instance check, before it installs the skin's hooks and
 * builds the main window. Subsystems are reached through a hook table, and a hook called here is
 * first checked for null. Key events share one path and differ only in a mode number.
 */
#include "app/startup/HalvorsmereApp.h"

#include <wx/image.h>
#include <wx/snglinst.h>

#include <csignal>

#include "app/core/AppFolders.h"
#include "app/core/AppGlobals.h"
#include "app/core/AppLanguage.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/startup/ApplicationCore.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "audio/devices/QVAudioRouter.h"
#include "common/DebugLog.h"
#include "common/QVDialogGateway.h"
#include "common/LanguageTexts.h"
#include "platform/UserFolders.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/ModalBoxWatch.h"
#include "skin/windows/SkinCoreHooks.h"
#include "skin/windows/StandardDialogs.h"
#include "skin/windows/ToolkitDialogGateway.h"

wxSingleInstanceChecker* g_instanceChecker = nullptr;

// clang-format off
wxBEGIN_EVENT_TABLE(HalvorsmereApp, wxApp)
  EVT_KEY_DOWN(HalvorsmereApp::OnKeyDown)
  EVT_KEY_UP(HalvorsmereApp::OnKeyUp)
  EVT_CHAR(HalvorsmereApp::OnChar)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

constexpr int kMaxUserNameLength = 256;

void OnAppIdle(int, int, int) { IdleEffectEditors(); }

void ProcessMidiQueue() {
  if (auto fn = GetAppSubsystemHooks().processMidiQueue) fn();
}

void ShowDashMessage() { ShowMessageBox("-", ""); }

// The driver reset or resynchronised the devices: reopen both with their
// current settings.
void OnAudioDevicesChanged(long, long) {
  // Shutdown clears g_mainWindow before it closes and deletes the router, so a notice handled
  // after that point reopens nothing.
  if (g_mainWindow && g_audioRouter) g_audioRouter->ReopenDevices();
}

// A box open at that moment (or shown while closing) must not hold up the
// close and its saves.
void OnTerminationSignal(int) {
  AbandonDialogs();
  // This only sets a flag: OnGuiTick closes the main window once no box is open, so a request made
  // during start-up waits for a tick.
  RequestApplicationClose();
}

void InstallSkinCoreHooks() {
  TSkinCoreHooks hooks;
  hooks.onAppIdle = &OnAppIdle;
  hooks.onGuiTick = &OnGuiTick;
  hooks.processMidiQueue = &ProcessMidiQueue;
  hooks.showEmptyMessageBox = &ShowDashMessage;
  // The main window's About and Preferences commands open the dialogs'; the
  // controls' learn mode is the controllers'.
  const TAppSubsystemHooks& subsystems = GetAppSubsystemHooks();
  // The subsystem hooks are copied as they stand now, so they must be set before StartApplication
  // gets here. This one alone has a fallback.
  hooks.onAudioDevicesChanged =
      subsystems.onAudioDevicesChanged ? subsystems.onAudioDevicesChanged : &OnAudioDevicesChanged;
  hooks.showAboutBox = subsystems.showAboutBox;
  hooks.processGuiSyncQueue = subsystems.processGuiSyncQueue;
  hooks.showPreferencesDialog = subsystems.showPreferencesDialog;
  hooks.isLearnMode = subsystems.isLearnMode;
  hooks.finishMidiLearnNote = subsystems.finishMidiLearnNote;
  hooks.resetLearnKeySlot = subsystems.resetLearnKeySlot;
  SetSkinCoreHooks(&hooks);
}

// mode is 1 for key down, 2 for key up and 0 for a character. Without a hook, Skip lets the
// toolkit go on handling the key; with one, that choice is the hook's.
void PassKey(wxKeyEvent& event, int mode) {
  if (auto fn = GetAppSubsystemHooks().processKeyboardShortcut)
    fn(event, mode);
  else
    event.Skip();
}

}  // namespace

QVMainWindow* StartApplication() {
  wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
  wxUpdateUIEvent::SetUpdateInterval(-1);
  // A PNG handler already present means the handlers are registered, so a repeated start does not
  // add them again.
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxInitAllImageHandlers();

  std::string user = platform::GetUserLoginName();
  if (user.size() > kMaxUserNameLength) user.resize(kMaxUserNameLength);
  delete g_instanceChecker;
  g_instanceChecker = new wxSingleInstanceChecker();
  g_instanceChecker->Create("QDL-" + wxString::FromUTF8(user), platform::GetUserHomeFolder());

  CreateApplicationFolders();
  InstallSkinLanguageVocabulary();
  if (!SelectAndLoadLanguage()) return nullptr;
  // Asked only after the language has loaded, because the message needs its text.
  if (g_instanceChecker->IsAnotherRunning()) {
    ShowMessageBox(GetLanguageText(GetTextIdByName("txt_app_already_started")), "Message");
    return nullptr;
  }
  InstallSkinCoreHooks();
  auto* mainWindow = new QVMainWindow("Vorlentix", 100, 100, 400, 400, &UninitializeApplication, 1);
  if (wxTheApp) wxTheApp->SetTopWindow(mainWindow);
  InitializeApplication(mainWindow);
  return mainWindow;
}

void EndApplication() {
  delete g_instanceChecker;
  g_instanceChecker = nullptr;
}

bool HalvorsmereApp::OnInit() {
  // Static because the gateway is registered by address and used long after OnInit returns.
  static QVToolkitDialogGateway gateway;
  SetDialogGateway(&gateway);
  // Every box, the gateway's or a dialog's own, ends on a termination signal.
  WatchModalBoxes();
  std::signal(SIGTERM, &OnTerminationSignal);
  std::signal(SIGINT, &OnTerminationSignal);
  // False makes the toolkit quit without entering its event loop.
  return StartApplication() != nullptr;
}

int HalvorsmereApp::OnExit() {
  EndApplication();
  SetDialogGateway(nullptr);
  return wxApp::OnExit();
}

void HalvorsmereApp::OnKeyDown(wxKeyEvent& event) { PassKey(event, 1); }
void HalvorsmereApp::OnKeyUp(wxKeyEvent& event) { PassKey(event, 2); }
void HalvorsmereApp::OnChar(wxKeyEvent& event) { PassKey(event, 0); }

void LogAssertFailure(const wxString& file, int line, const wxString& function,
                      const wxString& condition, const wxString& message) {
  DebugLog("assert: file '%s', line %d, func '%s', cond '%s', msg '%s'", file.utf8_str().data(),
           line, function.utf8_str().data(), condition.utf8_str().data(),
           message.utf8_str().data());
}
