/*
 * Holds one hook table for the process by value, replaced whole on each install.
 */
#include "audio/mixer/EffectPanelHooks.h"

namespace {
TEffectPanelHooks g_panelHooks;
}

void SetEffectPanelHooks(const TEffectPanelHooks* hooks) { g_panelHooks = hooks ? *hooks : TEffectPanelHooks{}; }

const TEffectPanelHooks& GetEffectPanelHooks() { return g_panelHooks; }
