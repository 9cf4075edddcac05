/*
 * Looks at g_preferences on every call, so once shutdown clears it reads give 0 and writes are
 * dropped.
 */
#include "app/core/AppSettings.h"

#include "app/core/AppGlobals.h"
#include "common/QVPreferences.h"

int ReadSettingInt(const char* name) {
  int value = 0;
  if (!g_preferences || !g_preferences->GetInt(name, &value)) return 0;
  return value;
}

void WriteSettingInt(const char* name, int value) {
  if (g_preferences) g_preferences->SetInt(name, value, 0, 0);
}
