/*
 * A background thread accepts one client, cuts what it sends into lines, stores them under FLock
 * and answers through the handler. FConnected and FDone tell Lines() whether there is a connection
 * to wait for and when it has ended.
 */
#include "FakeCddbServer.h"

#include <chrono>

#include "platform/Socket.h"

namespace hmtest {
namespace {

constexpr int kWaitMs = 5000;

void Send(int socket, const std::string& text) {
  platform::SocketSend(socket, text.data(), text.size(), kWaitMs);
}

}  // namespace

FakeCddbServer::FakeCddbServer(std::string banner, Handler handler)
    : FBanner(std::move(banner)), FHandler(std::move(handler)) {
  FListen = platform::TcpSocketCreate();
  // The socket listens before the thread starts, so a client may connect as soon as the
  // constructor returns. FPort stays -1 if binding or listening fails.
  if (platform::TcpBindLoopback(FListen, 0) && platform::TcpListen(FListen, 1))
    FPort = platform::SocketLocalPort(FListen);
  FThread = std::thread([this] { Serve(); });
}

FakeCddbServer::~FakeCddbServer() {
  // Shutting down is meant to wake a thread still waiting in TcpAccept. The socket is closed after
  // the join, so Serve cannot use a closed one.
  platform::SocketShutdownBoth(FListen);
  FThread.join();
  platform::SocketClose(FListen);
}

void FakeCddbServer::Serve() {
  const int client = platform::TcpAccept(FListen, nullptr);
  if (client < 0) {
    FDone = true;
    return;
  }
  FConnected = true;
  if (!FBanner.empty()) Send(client, FBanner);
  std::string pending;
  char buffer[4096];
  for (;;) {
    const long n = platform::SocketReceive(client, buffer, sizeof buffer, kWaitMs);
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    // One receive may hold several lines or part of one; an unfinished line stays in pending.
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      {
        const std::lock_guard<std::mutex> hold(FLock);
        FLines.push_back(line);
      }
      if (FBanner.empty()) continue;
      const std::string reply = FHandler ? FHandler(line) : std::string();
      const std::size_t pause = reply.find(kPause);
      if (pause == std::string::npos) {
        Send(client, reply);
      } else {
        Send(client, reply.substr(0, pause));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Send(client, reply.substr(pause + 1));
      }
    }
  }
  platform::SocketClose(client);
  FDone = true;
}

std::vector<std::string> FakeCddbServer::Lines() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  // Without an accepted client this returns at once.
  while (FConnected && !FDone && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::lock_guard<std::mutex> hold(FLock);
  return FLines;
}

}  // namespace hmtest
