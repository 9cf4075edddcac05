/*
 * Holds one hook table by value; entries may be null, so test them before calling, as
 * SkinIsLearnMode does.
 */
#include "skin/windows/SkinCoreHooks.h"

namespace {
TSkinCoreHooks g_coreHooks;
}

void SetSkinCoreHooks(const TSkinCoreHooks* hooks) { g_coreHooks = hooks ? *hooks : TSkinCoreHooks{}; }

const TSkinCoreHooks& GetSkinCoreHooks() { return g_coreHooks; }

int SkinIsLearnMode() { return g_coreHooks.isLearnMode ? g_coreHooks.isLearnMode() : 0; }
