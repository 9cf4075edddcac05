/*
 * Runs the controllers' start, tick and shutdown over the shared script and slot tables. The start
 * loads the scripts and lists the HID devices, asks for a controller for each device and script
 * that match, then blocks for the pause before it reopens the MIDI controllers.
 */
#include "controllers/ControllerHost.h"

#include <chrono>
#include <thread>

#include "controllers/CQVControllerScript.h"
#include "controllers/CQVHardwareController.h"
#include "controllers/ControllerScripts.h"
#include "controllers/HardwareControllers.h"

namespace {

std::string g_userFolder;
std::string g_programFolder;
int g_tickCounter = 0;
int g_startPauseMs = 200;

// Script ids default to 0, so without the vendor test a device reporting vendor 0 would fit a
// script that names no device.
bool ScriptSupportsHid(const CQVControllerScript& s, const TQVHidDeviceInfo& d) {
  return d.vendorId != 0 && ((d.vendorId == s.FHidVid1 && d.productId == s.FHidPid1) ||
         (d.vendorId == s.FHidVid2 && d.productId == s.FHidPid2));
}

}  // namespace

void SetControllerScriptFolders(const std::string& userFolder, const std::string& programFolder) {
  g_userFolder = userFolder;
  g_programFolder = programFolder;
}

void SetControllerStartPauseMs(int ms) { g_startPauseMs = ms; }

void InitHardwareControllers() {
  g_tickCounter = 0;
  // Comes before the load, which deletes the script objects that open controllers may be bound to.
  CloseControllersOfKind(-1);
  LoadControllerScripts(g_userFolder, g_programFolder);
  EnumerateHidDevices();
  for (int d = 0; d < GetHidDeviceCount(); ++d)
    for (int s = 0; s < g_controllerScriptCount; ++s)
      if (ScriptSupportsHid(*g_controllerScripts[s], *GetHidDevice(d))) OpenHardwareController(-1, d, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(g_startPauseMs));
  ReopenMidiControllers();
}

void DeinitHardwareControllers() {
  CloseMidiControllers();
  CloseHidControllers();
  UnloadControllerScripts();
}

void TickHardwareControllers() {
  // Sixteen steps are an even number, so the parity tested below keeps alternating across the wrap
  // from 15 to 0.
  if (++g_tickCounter > 15) g_tickCounter = 0;
  for (CQVHardwareController* controller : g_hardwareControllers) {
    // MIDI controllers every second GUI tick, HID controllers on every one.
    if (!controller || (!controller->FHidDevice && g_tickCounter % 2 != 0)) continue;
    controller->TimerTick();
  }
}

int GetControllerTickCounter() { return g_tickCounter; }
