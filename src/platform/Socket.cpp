/*
 * Opens, connects and listens on IPv4 TCP sockets and moves bytes through them under a time limit.
 * Connecting, sending and receiving turn the caller's milliseconds into one fixed deadline and
 * wait in poll through WaitFor, so retries share a single time budget. TcpConnect chains
 * TcpResolve, TcpSocketCreate and TcpConnectSocket, and closes the socket itself if the last step
 * fails. No state is kept between calls; the caller owns each descriptor it is given.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until deadline (0 when passed); -1 stays "no limit".
int MsLeft(Clock::time_point deadline, bool unlimited) {
  if (unlimited) return -1;
  // The cast drops part milliseconds: with 0.9 ms left the result is 0, and poll then checks once
  // without waiting.
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for events on socket until the deadline. 1 ready, 0 timed out,
// -1 failed.
int WaitFor(int socket, short events, Clock::time_point deadline, bool unlimited) {
  for (;;) {
    // A signal only restarts the wait, and MsLeft is asked again, so repeated signals cannot
    // stretch the total time.
    pollfd p{socket, events, 0};
    const int r = ::poll(&p, 1, MsLeft(deadline, unlimited));
    if (r > 0) return 1;
    if (r == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

// A negative time-out gives a deadline of now, which is harmless because callers then also pass
// unlimited as true and MsLeft ignores the deadline.
Clock::time_point DeadlineAfter(int timeoutMs) {
  return Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
}

}  // namespace

int TcpSocketCreate() {
  return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

int TcpBindLoopback(int socket, int port) {
  if (socket < 0 || port < 0 || port > 65535) return 0;
  const int on = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::bind(socket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 1 : 0;
}

int TcpListen(int socket, int backlog) {
  return socket >= 0 && ::listen(socket, backlog) == 0 ? 1 : 0;
}

int TcpAccept(int listenSocket, int* peerIsLoopback) {
  if (peerIsLoopback) *peerIsLoopback = 0;
  if (listenSocket < 0) return kNoSocket;
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  int client;
  do {
    client = ::accept4(listenSocket, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
  } while (client < 0 && errno == EINTR);
  if (client < 0) return kNoSocket;
  if (peerIsLoopback) {
    *peerIsLoopback = peer.sin_family == AF_INET &&
                      (ntohl(peer.sin_addr.s_addr) >> 24) == 127;
  }
  return client;
}

int SocketSetNonBlocking(int socket) {
  if (socket < 0) return 0;
  const int flags = ::fcntl(socket, F_GETFL, 0);
  return flags >= 0 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0 ? 1 : 0;
}

int SocketWaitReadable(const int* sockets, int count, int timeoutMs, int* ready) {
  if (!sockets || !ready || count <= 0) return -1;
  std::vector<pollfd> polled(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) polled[static_cast<std::size_t>(i)] = pollfd{sockets[i], POLLIN, 0};
  const auto deadline = DeadlineAfter(timeoutMs);
  for (;;) {
    const int r = ::poll(polled.data(), static_cast<nfds_t>(count), MsLeft(deadline, timeoutMs < 0));
    if (r < 0 && errno == EINTR) continue;
    // Any returned event counts, so hang-ups and errors are reported along with data. When poll
    // fails, each entry is set to 0. A negative descriptor is skipped by poll and also ends up 0.
    for (int i = 0; i < count; ++i) ready[i] = r > 0 && polled[static_cast<std::size_t>(i)].revents != 0 ? 1 : 0;
    return r;
  }
}

int TcpResolve(const char* host, uint32_t* address) {
  if (!host || !address) return 0;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return 0;
  sockaddr_in resolved{};
  std::memcpy(&resolved, found->ai_addr, sizeof resolved);
  ::freeaddrinfo(found);
  *address = resolved.sin_addr.s_addr;
  return 1;
}

int TcpConnectSocket(int s, uint32_t address, int port, int timeoutMs) {
  if (s < 0 || port < 1 || port > 65535) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  a.sin_port = htons(static_cast<uint16_t>(port));
  // The socket is made non-blocking only for the connect, since a blocking connect would ignore
  // timeoutMs. The saved flags are put back below on success and failure alike.
  const int flags = ::fcntl(s, F_GETFL, 0);
  ::fcntl(s, F_SETFL, flags | O_NONBLOCK);
  int ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  // Both codes mean the connect goes on in the background. The socket turning writable only says
  // that it has finished; SO_ERROR tells whether it succeeded.
  if (!ok && (errno == EINPROGRESS || errno == EINTR)) {
    if (WaitFor(s, POLLOUT, DeadlineAfter(timeoutMs), timeoutMs < 0) == 1) {
      int error = 0;
      socklen_t len = sizeof error;
      ok = ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
    }
  }
  ::fcntl(s, F_SETFL, flags);
  return ok ? 1 : 0;
}

int TcpConnect(const char* host, int port, int timeoutMs) {
  uint32_t address = 0;
  // The port is checked first, so a bad one costs no name lookup. A null host is refused by
  // TcpResolve.
  if (port < 1 || port > 65535 || !TcpResolve(host, &address)) return kNoSocket;
  const int s = TcpSocketCreate();
  if (s < 0) return kNoSocket;
  if (!TcpConnectSocket(s, address, port, timeoutMs)) {
    ::close(s);
    return kNoSocket;
  }
  return s;
}

// After TcpBindLoopback with port 0, this is how to learn which port was picked.
int SocketLocalPort(int socket) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (socket < 0 || ::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
  return ntohs(a.sin_port);
}

long SocketSend(int socket, const char* data, std::size_t length, int timeoutMs) {
  if (socket < 0 || !data) return 0;
  const auto deadline = DeadlineAfter(timeoutMs);
  std::size_t sent = 0;
  while (sent < length) {
    // MSG_DONTWAIT keeps this one call from blocking even on a blocking socket, which leaves all
    // waiting to WaitFor and its deadline. If 6 of 10 bytes are taken and the time then runs out,
    // the result is 6.
    const ssize_t n = ::send(socket, data + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (WaitFor(socket, POLLOUT, deadline, timeoutMs < 0) != 1) break;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return static_cast<long>(sent);
}

long SocketReceive(int socket, char* buffer, std::size_t length, int timeoutMs) {
  // A length of 0 is refused because recv would answer 0, which callers read as kSocketClosed.
  if (socket < 0 || !buffer || length == 0) return kSocketError;
  const auto deadline = DeadlineAfter(timeoutMs);
  for (;;) {
    const int ready = WaitFor(socket, POLLIN, deadline, timeoutMs < 0);
    if (ready == 0) return kSocketTimedOut;
    if (ready < 0) return kSocketError;
    // Data that poll announced can be gone by now, for instance taken by another reader. The call
    // then fails with EAGAIN and the loop waits again for whatever time is left.
    const ssize_t n = ::recv(socket, buffer, length, MSG_DONTWAIT);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return kSocketError;
  }
}

void SocketShutdownSend(int socket) {
  // Only the sending half ends: the peer reads end of stream, while this side can still receive.
  if (socket >= 0) ::shutdown(socket, SHUT_WR);
}

void SocketShutdownBoth(int socket) {
  if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
}

void SocketClose(int socket) {
  if (socket >= 0) ::close(socket);
}

}  // namespace platform
