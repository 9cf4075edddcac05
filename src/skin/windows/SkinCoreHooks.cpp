#include "skin/windows/SkinCoreHooks.h"

namespace {
TSkinCoreHooks g_hooks;
}

void SetSkinCoreHooks(const TSkinCoreHooks* hooks) { g_hooks = hooks ? *hooks : TSkinCoreHooks{}; }

const TSkinCoreHooks& GetSkinCoreHooks() { return g_hooks; }

int SkinIsLearnMode() { return g_hooks.isLearnMode ? g_hooks.isLearnMode() : 0; }
