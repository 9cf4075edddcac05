/*
 * One thread polls the listening socket and serves each connection to its end before accepting the
 * next. FLock guards the recorded paths, which the test's thread reads meanwhile.
 */
#include "support/FakeHttpService.h"

#include <poll.h>

#include "platform/Socket.h"
#include "support/LoopbackPeer.h"

namespace hmtest {

namespace {

constexpr int kWaitMs = 10000;

}  // namespace

FakeHttpService::FakeHttpService(Handler handler) : FHandler(std::move(handler)) {
  FListen = platform::TcpSocketCreate();
  // Port 0 lets the system choose a free one; FPort stays -1 if binding or listening fails.
  if (platform::TcpBindLoopback(FListen, 0) && platform::TcpListen(FListen, 16))
    FPort = platform::SocketLocalPort(FListen);
  FThread = std::thread([this] { Serve(); });
}

FakeHttpService::~FakeHttpService() {
  // The thread must be joined before its socket is closed, as it still polls it.
  FDone = true;
  if (FThread.joinable()) FThread.join();
  platform::SocketClose(FListen);
}

std::vector<std::string> FakeHttpService::Paths() const {
  std::lock_guard<std::mutex> hold(FLock);
  return FPaths;
}

std::string FakeHttpService::PathWith(const std::string& text) const {
  for (const std::string& path : Paths())
    if (path.find(text) != std::string::npos) return path;
  return std::string();
}

void FakeHttpService::Serve() {
  while (!FDone) {
    pollfd p{FListen, POLLIN, 0};
    // Wakes every 50 ms so that FDone is noticed without a connection.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int client = platform::TcpAccept(FListen, nullptr);
    if (client >= 0) Answer(client);
  }
}

void FakeHttpService::Answer(int client) {
  const std::string request = ReceiveHttpRequest(client);
  // "METHOD path HTTP/x.y"
  const std::size_t from = request.find(' ');
  // For "GET /a?b HTTP/1.0" the blanks are at 3 and 8, giving the 4 characters "/a?b". Without two
  // blanks the path is empty.
  const std::size_t to = from == std::string::npos ? from : request.find(' ', from + 1);
  const std::string path = to == std::string::npos ? std::string() : request.substr(from + 1, to - from - 1);
  {
    // Released before the handler runs, so a handler may call Paths().
    std::lock_guard<std::mutex> hold(FLock);
    FPaths.push_back(path);
  }
  const std::string body = FHandler ? FHandler(path) : std::string();
  const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body;
  platform::SocketSend(client, reply.data(), reply.size(), kWaitMs);
  platform::SocketClose(client);
}

}  // namespace hmtest
