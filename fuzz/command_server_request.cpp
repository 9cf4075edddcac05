// Requests to the venue edition's command server as its worker sees them:
// byte 0 picks the kind (other, GET, POST) and whether a shared token is
// configured, the next line is the request path, the rest the header. Every
// request the server queues is then carried out against no program.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "channel/CQVHttpLHServer.h"
#include "channel/ChannelCoresValues.h"
#include "channel/GuiSyncQueue.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  TChannelCoresValues values;
  if (data[0] & 4) values.sharedToken = "t0k";
  values.mediaRoots = {"/tmp"};
  SetChannelCoresValues(values);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t newline = text.find('\n');
  std::string path = text.substr(0, newline);
  if (path.size() > CQVHttpSimpleServer::kMaxPathLength) path.resize(CQVHttpSimpleServer::kMaxPathLength);
  const std::string header = newline == std::string::npos ? std::string() : text.substr(newline + 1);
  int status = 0;
  AnswerLHServerRequest(header.c_str(), path.c_str(), data[0] % 3, &status);
  if (status != 200 && status != 403) std::abort();
  if (GuiSyncQueueSize() > kMaxGuiSyncActionMessages + 1) std::abort();
  GuiSyncActionProcessRequestCallback(nullptr, 0);
  if (GuiSyncQueueSize() != 0) std::abort();
  return 0;
}
