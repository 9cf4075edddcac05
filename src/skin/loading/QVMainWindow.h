#pragma once
// The application's main frame. Its constructor creates every skin control
// (the control table), the main group and the "Confirm" dialog. It routes
// wheel turns to the three list controls, restores its client size after a
// display change, asks the browser to rebuild its drives when a volume comes
// or goes, and hosts the command events through which worker threads reach
// the GUI thread (32 GUI tick, 64 MIDI queue). GUI thread only, except
// PostAudioDevicesChanged.
#include <wx/frame.h>
#include <wx/timer.h>

#include <string>

#include "skin/windows/QVBaseWindow.h"
#include "skin/windows/QVCustomControl.h"

// Command ids of the main window's menu-command events.
constexpr int kMainWindowGuiTickCommand = 32;
constexpr int kMainWindowMidiQueueCommand = 64;
constexpr int kMainWindowGuiSyncCommand = 128;

class QVMainWindow : public wxFrame, public QVBaseWindow {
 public:
  QVMainWindow(const wxString& title, int x, int y, int width, int height,
               QVControlCallback closeCallback, int confirmClose);
  ~QVMainWindow() override;

  void SetActivateCallback(QVControlCallback callback) { FActivateCallback = callback; }
  // Control ids: the default target, the first tested, the second tested.
  void SetWheelTargets(int defaultTarget, int firstTested, int secondTested);
  void RestoreClientSize();
  // Gives the wheel event to the list control whose screen rectangle holds
  // (screenX, screenY): the first tested, else the second, else the default.
  void RouteMouseWheel(wxMouseEvent& event, int screenX, int screenY) override;
  // Which control id RouteMouseWheel picks for the point; 0 for none.
  int FindWheelReceiver(int screenX, int screenY) const;
  // Display settings changed: restore the client size now (the GUI tick
  // does it once more later) and set g_displayChanged.
  void OnDisplayChanged();
  // A volume arrived or was removed.
  void OnVolumesChanged();

  void FreezeWindow() override { Freeze(); }
  void ThawWindow() override { Thaw(); }
  wxWindow* GetParentWindow() override { return GetParent(); }
  void MoveWindow(int x, int y) override { Move(x, y); }
  void SetWindowClientSize(int width, int height) override { SetClientSize(width, height); }

  int FWheelTargets[3] = {0, 0, 0};
  QVControlCallback FCloseCallback = nullptr;
  QVControlCallback FActivateCallback = nullptr;
  int FConfirmClose = 0;
  wxTimer FTimer;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnIdle(wxIdleEvent& event);
  void OnActivate(wxActivateEvent& event);
  void OnMouseWheel(wxMouseEvent& event);
  void OnCommand(wxCommandEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnDisplayChangedEvent(wxDisplayChangedEvent& event);
  void OnAudioDevicesEvent(wxThreadEvent& event);

  void OnMountTimer(wxTimerEvent& event);

  // Volumes come and go: the mount table is compared on a slow timer of
  // its own (Linux sends no device-change message).
  wxTimer FMountTimer;
  std::string FMountSignature;

  wxDECLARE_EVENT_TABLE();
};

// The main window (entry 0 of the window list), or null.
QVMainWindow* GetSkinMainWindow();

// The audio back end's driver-reset notice: queued from any thread to the
// main window, where it runs the core's device reopening on the GUI thread.
void PostAudioDevicesChanged(long first, long second);
