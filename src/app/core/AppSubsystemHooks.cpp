/*
 * Keeps its own copy of the hook table, so the caller's struct need not outlive the call;
 * installing null resets every entry to null.
 */
#include "app/core/AppSubsystemHooks.h"

namespace {
TAppSubsystemHooks g_hooks;
}

void SetAppSubsystemHooks(const TAppSubsystemHooks* hooks) {
  g_hooks = hooks ? *hooks : TAppSubsystemHooks{};
}

const TAppSubsystemHooks& GetAppSubsystemHooks() { return g_hooks; }

void NotifyControllerState(const char* name, int deck, int intValue, double value,
                           const char* text) {
  if (g_hooks.setControllerState) g_hooks.setControllerState(name, deck, intValue, value, text);
}
