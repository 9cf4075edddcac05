#pragma once
// Thin IPv4 TCP layer over BSD sockets. A socket is a plain int, -1 for none.
// Sends never raise SIGPIPE; every wait has a time-out. Functions report
// failure by result and never log (the caller knows what failed).
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr int kNoSocket = -1;

// Results of SocketReceive besides a byte count.
constexpr long kSocketClosed = 0;
constexpr long kSocketError = -1;
constexpr long kSocketTimedOut = -2;

// A new IPv4 stream socket, or -1.
int TcpSocketCreate();

// Binds to 127.0.0.1 and port (0 picks a free one), allowing a quick rebind
// of a port still in TIME_WAIT. 1 on success.
int TcpBindLoopback(int socket, int port);

// 1 on success.
int TcpListen(int socket, int backlog);

// The next client, or -1 (also once the listening socket was shut down, and
// at once when a non-blocking socket has none waiting). *peerIsLoopback
// (optional) tells whether the client is on 127.0.0.0/8.
int TcpAccept(int listenSocket, int* peerIsLoopback);

// Makes waits on the socket return at once instead of blocking (accept
// above); 1 on success.
int SocketSetNonBlocking(int socket);

// Waits at most timeoutMs (negative: no limit) until one of the count
// sockets can be read, has been closed by its peer or has failed (a
// listening socket: has a client waiting, or was shut down). Sets ready[i]
// to 1 for each such socket and 0 for the others. The number ready, 0 when
// the time ran out, -1 on failure.
int SocketWaitReadable(const int* sockets, int count, int timeoutMs, int* ready);

// Resolves host to its first IPv4 address and connects within timeoutMs.
// Returns the connected (blocking) socket, or -1.
int TcpConnect(const char* host, int port, int timeoutMs);

// The two steps of TcpConnect for callers that report them apart: the first
// IPv4 address of host (network byte order) into *address, 1 on success;
// then a connect of an existing socket within timeoutMs, 1 on success (the
// socket stays blocking either way).
int TcpResolve(const char* host, uint32_t* address);
int TcpConnectSocket(int socket, uint32_t address, int port, int timeoutMs);

// The local port of a bound socket, or -1.
int SocketLocalPort(int socket);

// Sends all of data, waiting at most timeoutMs in all for room. Returns the
// number of bytes that went out (less than length on failure or time-out).
long SocketSend(int socket, const char* data, std::size_t length, int timeoutMs);

// Receives up to length bytes, waiting at most timeoutMs (negative: no limit).
// Returns the count, kSocketClosed, kSocketError or kSocketTimedOut.
long SocketReceive(int socket, char* buffer, std::size_t length, int timeoutMs);

void SocketShutdownSend(int socket);
// Also wakes a thread blocked in TcpAccept on this socket.
void SocketShutdownBoth(int socket);
void SocketClose(int socket);

}  // namespace platform
