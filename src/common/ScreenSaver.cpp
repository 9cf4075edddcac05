/*
 * Keeps in one flag whether the screen saver was on, so the restore leaves alone one that was off
 * or could not be queried.
 */
#include "common/ScreenSaver.h"

#include "platform/ScreenSaver.h"

namespace {
bool g_screenSaverWasActive = false;
}

void DisableScreenSaver() {
  bool active = false;
  g_screenSaverWasActive = platform::QueryScreenSaverActive(&active) && active;
  if (g_screenSaverWasActive) platform::SetScreenSaverActive(false);
}

void RestoreScreenSaver() {
  if (g_screenSaverWasActive) platform::SetScreenSaverActive(true);
}

void TickHook() {}
