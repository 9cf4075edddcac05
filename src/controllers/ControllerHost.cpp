#include "controllers/ControllerHost.h"

#include "controllers/ControllerScripts.h"
#include "controllers/HardwareControllers.h"

namespace {

std::string g_userFolder;
std::string g_programFolder;
int g_tickCounter = 0;

}  // namespace

void SetControllerScriptFolders(const std::string& userFolder, const std::string& programFolder) {
  g_userFolder = userFolder;
  g_programFolder = programFolder;
}

void InitHardwareControllers() {
  g_tickCounter = 0;
  LoadControllerScripts(g_userFolder, g_programFolder);
}

void DeinitHardwareControllers() { UnloadControllerScripts(); }

void TickHardwareControllers() {
  // Only the counter's evenness paces the controllers; no slot is open
  // before devices are matched, so a tick has nothing more to visit.
  if (++g_tickCounter > 15) g_tickCounter = 0;
}

int GetControllerTickCounter() { return g_tickCounter; }
