/*
 * Holds a copy of the installed hook table; installing null clears every entry.
 */
#include "app/AppSubsystemHooks.h"

namespace {
TAppSubsystemHooks g_hooks;
}

void SetAppSubsystemHooks(const TAppSubsystemHooks* hooks) {
  g_hooks = hooks ? *hooks : TAppSubsystemHooks{};
}

const TAppSubsystemHooks& GetAppSubsystemHooks() { return g_hooks; }
