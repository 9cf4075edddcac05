/*
 * Holds the one settings object of the process; a reset assigns defaults into it, so references
 * already handed out stay valid.
 */
#include "channel/EditionSettings.h"

namespace {
TEditionSettings g_settings;
}

TEditionSettings& GetEditionSettings() { return g_settings; }

void ResetEditionSettings() { g_settings = TEditionSettings{}; }

int IsVideoOutputDisabledByEdition() { return g_settings.videoDisabled; }

double EditionGainOffsetDb() { return g_settings.gainOffsetDb; }
