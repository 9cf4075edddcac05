/*
 * Keeps the one table of application functions and wraps some of them, so that callers get null or
 * 0 for an entry that is not installed.
 */
#include "channel/ChannelServices.h"

#include "library/CQVPlaylist.h"

namespace {
TChannelServices g_services;
}

// Replaces the whole table; a null pointer goes back to the state with nothing installed.
void SetChannelServices(const TChannelServices* services) { g_services = services ? *services : TChannelServices{}; }

const TChannelServices& GetChannelServices() { return g_services; }

QVPreferences* ChannelPreferences() { return g_services.preferences ? g_services.preferences() : nullptr; }

int ChannelHasMainWindow() { return g_services.hasMainWindow ? g_services.hasMainWindow() : 0; }

CQVPlaylist* FindChannelView(const char* name) {
  return g_services.findPlaylistView ? g_services.findPlaylistView(name) : nullptr;
}

void RedrawChannelView(const char* name) {
  if (!ChannelHasMainWindow()) return;
  if (CQVPlaylist* view = FindChannelView(name)) view->RedrawNow();
}
