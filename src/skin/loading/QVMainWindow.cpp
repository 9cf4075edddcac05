#include "skin/loading/QVMainWindow.h"

#include <wx/dcclient.h>

#include "common/DebugLog.h"
#include "common/LanguageTexts.h"
#include "platform/MountTable.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/loading/SkinControlFactory.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/windows/SkinCoreHooks.h"
#include "skin/windows/StandardDialogs.h"

namespace {
constexpr int kMountTimerId = 7001;
constexpr int kMountCheckMs = 2000;
constexpr int kConfirmExitTextId = 59;

wxDEFINE_EVENT(EVT_HM_AUDIO_DEVICES_CHANGED, wxThreadEvent);

// What identifies the set of mounted volumes: sources and mount points.
std::string MountSignature() {
  std::string signature;
  for (const platform::MountEntry& entry : platform::ParseMountInfo(platform::ReadMountInfo())) {
    signature += entry.FSource;
    signature += '\t';
    signature += entry.FMountPoint;
    signature += '\n';
  }
  return signature;
}
}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(QVMainWindow, wxFrame)
  EVT_PAINT(QVMainWindow::OnPaint)
  EVT_ERASE_BACKGROUND(QVMainWindow::OnEraseBackground)
  EVT_CLOSE(QVMainWindow::OnClose)
  EVT_IDLE(QVMainWindow::OnIdle)
  EVT_ACTIVATE(QVMainWindow::OnActivate)
  EVT_MOUSEWHEEL(QVMainWindow::OnMouseWheel)
  EVT_MENU(wxID_ANY, QVMainWindow::OnCommand)
  EVT_TIMER(kMountTimerId, QVMainWindow::OnMountTimer)
  EVT_TIMER(wxID_ANY, QVMainWindow::OnTimer)
  EVT_DISPLAY_CHANGED(QVMainWindow::OnDisplayChangedEvent)
wxEND_EVENT_TABLE()
// clang-format on

QVMainWindow::QVMainWindow(const wxString& title, int x, int y, int width, int height,
                           QVControlCallback closeCallback, int confirmClose)
    : wxFrame(nullptr, wxID_ANY, title, wxPoint(x, y), wxSize(width, height),
              wxCAPTION | wxCLIP_CHILDREN, "frame"),
      FCloseCallback(closeCallback),
      FConfirmClose(confirmClose),
      FTimer(this),
      FMountTimer(this, kMountTimerId) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Idle events go to this window alone: the thousands of skin controls
  // handle none, and the toolkit would otherwise dispatch every idle event
  // to each of them, many times a second.
  wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
  SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
  ClearSkinControlTables();
  CreateAllSkinControls(this);
  Bind(EVT_HM_AUDIO_DEVICES_CHANGED, &QVMainWindow::OnAudioDevicesEvent, this);
  FMountSignature = MountSignature();
  FMountTimer.Start(kMountCheckMs);
}

QVMainWindow::~QVMainWindow() {
  FMountTimer.Stop();
  FTimer.Stop();
  // Skin dialogs go now rather than at the next idle time, so the window
  // list never holds a window whose owner is gone.
  for (int i = kMaxSkinWindows - 1; i > 0; --i) {
    auto* dialog = dynamic_cast<wxWindow*>(GetSkinWindow(i));
    if (dialog && dialog->GetParent() == this) delete dialog;
  }
  // The children go with the frame; the table must not point at them.
  delete g_mainGroup;
  ClearSkinControlTables();
}

QVMainWindow* GetSkinMainWindow() { return dynamic_cast<QVMainWindow*>(GetSkinWindow(0)); }

void PostAudioDevicesChanged(long first, long second) {
  // The window list is only read here; the event itself is queued safely.
  QVMainWindow* main = GetSkinMainWindow();
  if (!main) return;
  auto* event = new wxThreadEvent(EVT_HM_AUDIO_DEVICES_CHANGED);
  event->SetExtraLong(first);
  event->SetInt(static_cast<int>(second));
  wxQueueEvent(main, event);
}

void QVMainWindow::SetWheelTargets(int defaultTarget, int firstTested, int secondTested) {
  FWheelTargets[0] = defaultTarget;
  FWheelTargets[1] = firstTested;
  FWheelTargets[2] = secondTested;
}

void QVMainWindow::RestoreClientSize() { SetClientSize(FClientWidth, FClientHeight); }

int QVMainWindow::FindWheelReceiver(int screenX, int screenY) const {
  // Each target is tested by its own screen rectangle, wherever the skin
  // put it (a re-parented list may sit on any panel or window).
  for (int i = 1; i <= 2; ++i) {
    const int id = FWheelTargets[i];
    if (id <= 0 || id >= kControlTableSize) continue;
    QVCustomControl* control = g_controls[id];
    if (!control || !control->IsShownOnScreen()) continue;
    const wxRect rect = control->GetScreenRect();
    // Edges count as inside: right edge = x + width, bottom edge = y + height.
    if (screenX >= rect.x && screenX <= rect.x + rect.width && screenY >= rect.y &&
        screenY <= rect.y + rect.height)
      return id;
  }
  return FWheelTargets[0];
}

void QVMainWindow::RouteMouseWheel(wxMouseEvent& event, int screenX, int screenY) {
  const int id = FindWheelReceiver(screenX, screenY);
  if (id <= 0 || id >= kControlTableSize || !g_controls[id]) return;
  g_controls[id]->OnWheel(event);
}

void QVMainWindow::OnDisplayChanged() {
  RestoreClientSize();
  g_displayChanged = 1;
}

void QVMainWindow::OnVolumesChanged() { RefreshBrowserDrives(); }

void QVMainWindow::OnPaint(wxPaintEvent&) {
  // GTK sends no erase event to a custom-painted window: the background is
  // drawn here, where panels and controls leave it uncovered.
  wxPaintDC dc(this);
  DrawSkinBackground(dc, 0);
}

void QVMainWindow::OnEraseBackground(wxEraseEvent& event) {
  if (FClientWidth < 1) {
    event.Skip();
    return;
  }
  EraseSkinBackground(event, this, 0);
}

void QVMainWindow::OnClose(wxCloseEvent& event) {
  if (event.CanVeto() && FConfirmClose == 1) {
    if (!ShowConfirmDialog(GetLanguageText(kConfirmExitTextId), kProductName)) {
      event.Veto();
      return;
    }
  }
  if (FCloseCallback) FCloseCallback(-1, -1, -1);
  Destroy();
}

void QVMainWindow::OnIdle(wxIdleEvent& event) {
  const TSkinCoreHooks& hooks = GetSkinCoreHooks();
  if (hooks.onAppIdle) hooks.onAppIdle(-1, -1, -1);
  event.Skip();
}

void QVMainWindow::OnActivate(wxActivateEvent& event) {
  if (FActivateCallback) FActivateCallback(event.GetActive() ? 1 : 0, -1, -1);
  event.Skip();
}

void QVMainWindow::OnMouseWheel(wxMouseEvent& event) {
  const wxPoint screen = ClientToScreen(event.GetPosition());
  RouteMouseWheel(event, screen.x, screen.y);
}

void QVMainWindow::OnCommand(wxCommandEvent& event) {
  const TSkinCoreHooks& hooks = GetSkinCoreHooks();
  const int id = event.GetId();
  if (id == kMainWindowGuiTickCommand) {
    if (hooks.onGuiTick) hooks.onGuiTick();
  } else if (id == kMainWindowMidiQueueCommand) {
    if (hooks.processMidiQueue) hooks.processMidiQueue();
  } else if (id == kMainWindowGuiSyncCommand) {
    if (hooks.processGuiSyncQueue) hooks.processGuiSyncQueue();
  } else if (id == 5014) {
    if (hooks.showAboutBox) hooks.showAboutBox(-1, -1, -1);
  } else if (id == 5022) {
    if (hooks.showPreferencesDialog) hooks.showPreferencesDialog(-1, -1, -1);
  } else if (id == 5025) {
    if (hooks.showEmptyMessageBox) hooks.showEmptyMessageBox();
  } else if (id >= 1500 && id <= 2500) {
    if (hooks.onEffectsMenuCommand) hooks.onEffectsMenuCommand(id, -1, -1);
  } else {
    event.Skip();
  }
}

void QVMainWindow::OnTimer(wxTimerEvent&) {
  const TSkinCoreHooks& hooks = GetSkinCoreHooks();
  if (hooks.onGuiTick) hooks.onGuiTick();
}

void QVMainWindow::OnMountTimer(wxTimerEvent&) {
  std::string signature = MountSignature();
  if (signature == FMountSignature) return;
  FMountSignature = std::move(signature);
  OnVolumesChanged();
}

void QVMainWindow::OnDisplayChangedEvent(wxDisplayChangedEvent& event) {
  OnDisplayChanged();
  event.Skip();
}

void QVMainWindow::OnAudioDevicesEvent(wxThreadEvent& event) {
  const TSkinCoreHooks& hooks = GetSkinCoreHooks();
  if (hooks.onAudioDevicesChanged)
    hooks.onAudioDevicesChanged(event.GetExtraLong(), static_cast<long>(event.GetInt()));
}
