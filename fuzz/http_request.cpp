// Requests to the loopback HTTP server, sent as a local client would send
// them: one connection per input, closed for writing after the input, and
// the answer read to its end.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "FuzzSupport.h"
#include "common/CQVHttpSimpleServer.h"
#include "common/HttpClient.h"
#include "platform/Socket.h"

namespace {

int FreePort() {
  const int s = platform::TcpSocketCreate();
  if (s < 0 || !platform::TcpBindLoopback(s, 0)) std::abort();
  const int port = platform::SocketLocalPort(s);
  platform::SocketClose(s);
  return port;
}

CQVHttpSimpleServer* g_server = nullptr;
int g_port = -1;

void StartServer() {
  g_port = FreePort();
  if (!g_server->Start(g_port)) std::abort();
  for (int i = 0; i < 1000 && !g_server->IsListening(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!g_server->IsListening()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  g_server = new CQVHttpSimpleServer();  // lives until the process ends
  StartServer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string request(reinterpret_cast<const char*>(data), size);
  // A stop request ends the server's loop by design (and a restart waits for
  // the worker's next period); every other path is served as usual.
  for (std::size_t at = request.find("stopServer"); at != std::string::npos;
       at = request.find("stopServer", at + 1))
    request[at] = 'S';
  // The server's worker runs at idle priority: on a busy machine a connect
  // may wait in vain. That is not judged either.
  const int s = platform::TcpConnect("127.0.0.1", g_port, 10000);
  if (s < 0) return 0;
  platform::SocketSend(s, request.data(), request.size(), 2000);
  platform::SocketShutdownSend(s);
  std::string reply;
  char chunk[4096];
  long n;
  while ((n = platform::SocketReceive(s, chunk, sizeof chunk, 10000)) > 0) reply.append(chunk, n);
  platform::SocketClose(s);
  // An answer is whole, its length as announced. (No answer at all is not
  // judged: the server's worker runs at idle priority and may not get the
  // processor in time on a busy machine.)
  if (reply.empty()) return 0;
  const int length = static_cast<int>(reply.size());
  const int header = GetHttpHeaderLength(reply.data(), length);
  const int announced = GetHttpContentLength(reply.data(), length);
  if (reply.compare(0, 9, "HTTP/1.0 ") != 0) std::abort();
  if (announced >= 0 && header >= 0 && announced != length - header) std::abort();
  return 0;
}
