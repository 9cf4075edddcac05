/*
 * Keeps the program's one copy of the lent function table, so the caller's own table may go away
 * after installation.
 */
#include "dialogs/PreferenceServices.h"

namespace {
TPreferenceServices g_preferenceServices;
}

void SetPreferenceServices(const TPreferenceServices* services) {
  g_preferenceServices = services ? *services : TPreferenceServices{};
}

const TPreferenceServices& GetPreferenceServices() { return g_preferenceServices; }
