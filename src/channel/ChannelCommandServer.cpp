/*
 * Keeps at most one command server, whose pointer doubles as the running flag. Starting on a valid
 * port first stops the old server, and a failed start leaves none.
 */
#include "channel/ChannelCommandServer.h"

#include <memory>

#include "channel/CQVHttpLHServer.h"
#include "channel/GuiSyncQueue.h"
#include "common/DebugLog.h"

namespace {

std::unique_ptr<CQVHttpLHServer> g_server;

}  // namespace

int StartChannelCommandServer(int port) {
  if (port <= 0) return 0;
  StopChannelCommandServer();
  g_server = std::make_unique<CQVHttpLHServer>();
  if (!g_server->Start(port)) {
    g_server.reset();
    return 0;
  }
  DebugLog("command server starting on 127.0.0.1:%d", port);
  return 1;
}

void StopChannelCommandServer() {
  if (!g_server) return;
  g_server.reset();  // the destructor stops the worker
  // Emptied last, once the worker has stopped.
  ResetGuiSyncQueue();
}

int IsChannelCommandServerRunning() { return g_server ? 1 : 0; }
