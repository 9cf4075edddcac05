/*
 * Keeps its own copy of the hook table, so the caller's may be temporary.
 */
#include "library/PlaylistCoreHooks.h"

namespace {
TPlaylistCoreHooks g_hooks;
}

void SetPlaylistCoreHooks(const TPlaylistCoreHooks* hooks) { g_hooks = hooks ? *hooks : TPlaylistCoreHooks{}; }

const TPlaylistCoreHooks& GetPlaylistCoreHooks() { return g_hooks; }
