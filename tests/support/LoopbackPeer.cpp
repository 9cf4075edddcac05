/*
 * Plays either end of a short HTTP exchange over loopback sockets. The constructor binds and
 * listens, then starts a thread in which Serve takes one client through accept, request, reply and
 * close. Request and the destructor raise FDone and join that thread, and the join is what makes
 * FRequest readable without a lock.
 */
#include "support/LoopbackPeer.h"

#include <poll.h>

#include <atomic>
#include <chrono>

#include "common/HttpClient.h"
#include "platform/Socket.h"

namespace hmtest {

namespace {

// Milliseconds. This caps the whole wait for a client, but starts anew for each later send and
// receive.
constexpr int kWaitMs = 10000;

}  // namespace

LoopbackPeer::LoopbackPeer(std::string reply, Mode mode) : FReply(std::move(reply)), FMode(mode) {
  FListen = platform::TcpSocketCreate();
  // Port 0 lets the system pick a free one. Listening starts before the thread does, so a client
  // can connect as soon as the constructor returns; on failure FPort stays -1.
  if (platform::TcpBindLoopback(FListen, 0) && platform::TcpListen(FListen, 4)) {
    FPort = platform::SocketLocalPort(FListen);
  }
  FThread = std::thread([this] { Serve(); });
}

LoopbackPeer::~LoopbackPeer() {
  // The thread polls and accepts on FListen, so it must have ended before the socket is closed.
  Request();
  platform::SocketClose(FListen);
}

std::string LoopbackPeer::Request() {
  FDone = true;
  if (FThread.joinable()) FThread.join();
  return FRequest;
}

void LoopbackPeer::Serve() {
  // Serve a client that is already queued even when told to finish.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  int client = -1;
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{FListen, POLLIN, 0};
    // Short waits of 50 ms let the loop notice FDone soon; it is tested only after a poll that
    // found no client.
    if (::poll(&p, 1, 50) > 0) {
      client = platform::TcpAccept(FListen, nullptr);
      break;
    }
    if (FDone) return;
  }
  if (client < 0) return;
  FConnected = true;
  FRequest = ReceiveHttpRequest(client);
  char chunk[4096];
  if (FMode != kSilent) platform::SocketSend(client, FReply.data(), FReply.size(), kWaitMs);
  if (FMode != kClose) {
    // Wait for the client to give up or close.
    while (platform::SocketReceive(client, chunk, sizeof chunk, kWaitMs) > 0) {
    }
  }
  platform::SocketClose(client);
}

std::string ReceiveHttpRequest(int client) {
  std::string request;
  char chunk[4096];
  for (;;) {
    const long n = platform::SocketReceive(client, chunk, sizeof chunk, kWaitMs);
    if (n <= 0) break;
    request.append(chunk, static_cast<std::size_t>(n));
    const int length = static_cast<int>(request.size());
    const int body = GetHttpContentLength(request.data(), length);
    // A missing or zero length counts as no body. With a header of 80 bytes and a Content-Length
    // of 20, reading stops once 100 bytes are in.
    if (HasHttpHeaderEnd(request.data(), length) &&
        length >= GetHttpHeaderLength(request.data(), length) + (body > 0 ? body : 0))
      break;
  }
  return request;
}

int FreeLoopbackPort() {
  const int s = platform::TcpSocketCreate();
  int port = -1;
  // The socket is bound but never listens, and closing it frees the port again, so the number is
  // not reserved for the caller.
  if (platform::TcpBindLoopback(s, 0)) port = platform::SocketLocalPort(s);
  platform::SocketClose(s);
  return port;
}

std::string RoundTrip(int port, const std::string& request) {
  const int s = platform::TcpConnect("127.0.0.1", port, kWaitMs);
  if (s < 0) return "";
  platform::SocketSend(s, request.data(), request.size(), kWaitMs);
  std::string reply;
  char chunk[4096];
  long n;
  while ((n = platform::SocketReceive(s, chunk, sizeof chunk, kWaitMs)) > 0) {
    reply.append(chunk, static_cast<std::size_t>(n));
  }
  platform::SocketClose(s);
  return reply;
}

}  // namespace hmtest
