/*
 * Serves small HTTP requests from local clients on one worker thread, answering each with an echo
 * of its path. Start leaves a request in FRequest (1 start, 2 stop, 0 none) and the worker's
 * ServeLoop opens the listener, then stays in its loop for as long as the server listens. There a
 * connection is accepted, read until its header ends, answered, and then drained until the client
 * closes or a limit is reached. FControlLock guards the start and stop state, FSocketLock the
 * listening socket.
 */
#include "common/CQVHttpSimpleServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/DebugLog.h"
#include "common/HttpClient.h"
#include "common/TimeUtils.h"
#include "common/XmlFile.h"
#include "platform/Socket.h"

namespace {

using ServerClock = std::chrono::steady_clock;

// Clients are accepted as soon as they come, so the queue only has to take a
// burst of them.
constexpr int kBacklog = 64;
constexpr int kSendPiece = 1024;
// Room for the stop request's body and for the reply, which comes back in the same buffer.
constexpr int kStopBufferSize = 1000;
constexpr int kDrainMs = 1000;
constexpr int kDrainMaxBytes = 65536;

constexpr char kEchoTail[] = "\n<br/>\nMerge destul bine!";
constexpr char kTooLarge[] =
    "HTTP/1.0 431 Request Header Fields Too Large\r\n"
    "Content-Type: text/plain\r\n"
    "Content-Length: 0\r\n"
    "\r\n";
constexpr char kBadRequest[] =
    "HTTP/1.0 400 Bad Request\r\n"
    "Content-Type: text/plain\r\n"
    "Content-Length: 0\r\n"
    "\r\n";

// Where the header ends (the first of the three blank-line forms), or npos.
std::size_t HeaderEnd(const std::string& text) {
  std::size_t end = std::string::npos;
  // The earliest match wins, whatever its form: in "GET /a\n\nx\r\n\r\n" the header ends at 6, not
  // at 9.
  for (const char* pattern : {"\r\n\r\n", "\n\n", "\r\r"}) {
    const std::size_t at = text.find(pattern);
    if (at != std::string::npos && (end == std::string::npos || at < end)) end = at;
  }
  return end;
}

// Whole milliseconds left, rounded down, and 0 once the time has passed, so that a wait never gets
// a negative value. The cap keeps the result within an int.
int MsUntil(ServerClock::time_point when) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - ServerClock::now()).count();
  return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

}  // namespace

CQVHttpSimpleServer::CQVHttpSimpleServer() : FRequestBuffer(new char[kRequestBufferSize]) {
  FRequestBuffer[0] = '\0';
  FWorker.Start(&CQVHttpSimpleServer::ServeLoopCallback, this, kIdlePriority, kWorkerPeriodMs);
}

CQVHttpSimpleServer::~CQVHttpSimpleServer() { Stop(); }

// A result of 1 means that the start was noted, not that the port is open: the worker opens it
// later and tries again on its next run if that fails. Refused while listening, while another
// request is pending, and for good after Stop.
int CQVHttpSimpleServer::Start(int port) {
  if (port < 1 || port > 65535) {
    DebugLog("error: http server port %d is not valid", port);
    return 0;
  }
  {
    std::lock_guard<std::mutex> hold(FControlLock);
    if (FStopped || FListening || FRequest != 0) return 0;
    FPort = port;
    FRequest = 1;
  }
  FWorker.Wake();
  return 1;
}

// Stops the server through its own front door: the worker reads this POST, and Answer sets
// FRequest to 2. The lock is released before the post because Start, Stop and the worker need it
// too. Unlike Stop, this lets the server be started again.
int CQVHttpSimpleServer::RequestStop() {
  int port;
  {
    std::lock_guard<std::mutex> hold(FControlLock);
    if (!FListening || FRequest != 0) return 0;
    port = FPort;
  }
  char buffer[kStopBufferSize] = "stopServer=yes";
  return HttpPost("127.0.0.1", port, "/stopServer", buffer, kStopBufferSize, 1);
}

// The order matters: FStopped is set first, so that a worker woken by the socket shutdown finds it
// and leaves its loop. Only then is the worker stopped and the listener closed.
void CQVHttpSimpleServer::Stop() {
  {
    std::lock_guard<std::mutex> hold(FControlLock);
    FStopped = 1;
  }
  {
    std::lock_guard<std::mutex> hold(FSocketLock);
    platform::SocketShutdownBoth(FListenSocket);
  }
  FWorker.Stop();
  CloseListener();
}

// The length must be the exact byte count of the body that follows. The content type passed in is
// not used; the header names HTML in UTF-8 whatever the caller gives.
int CQVHttpSimpleServer::SendHeader(const char* /*contentType*/, int length) {
  if (!FListening) return 0;
  char header[512];
  const int n = std::snprintf(header, sizeof header,
                              "HTTP/1.0 200 OK\r\n"
                              "Date: Mon, 08 Jun 2009 19:21:18 GMT\r\n"
                              "Server: Halvorsmere/1.3.x (Win32)\r\n"
                              "Expires: -1\r\n"
                              "Cache-Control: no-cache, must-revalidate\r\n"
                              "Pragma: no-cache\r\n"
                              "Last-Modified: Mon, 08 Jun 2009 19:21:18 GMT\r\n"
                              "Content-Type: text/html; charset=UTF-8\r\n"
                              "Content-Length: %d\r\n"
                              "\r\n",
                              length);
  SendData(header, n);
  return 1;
}

// Sends to FClientSocket, which the caller must have set. A body of 2500 bytes goes out as 1024,
// 1024 and 452, each piece with its own time-out; a failed or short piece ends the sending and
// gives 0.
int CQVHttpSimpleServer::SendData(const char* data, int length) {
  if (!FListening || !data || length <= 0) return 0;
  int sent = 0;
  while (sent < length) {
    const int piece = std::min(kSendPiece, length - sent);
    const long n = platform::SocketSend(FClientSocket, data + sent,
                                        static_cast<std::size_t>(piece), kSendTimeoutMs);
    if (n <= 0) break;
    sent += static_cast<int>(n);
    if (n < piece) break;
  }
  return sent == length ? 1 : 0;
}

int CQVHttpSimpleServer::ReceiveRequest(char* buffer, int size, const char* pattern1,
                                        const char* pattern2, const char* pattern3) {
  if (!FListening || !buffer || size <= 0) return 0;
  std::memset(buffer, 0, static_cast<std::size_t>(size));
  const char* patterns[] = {pattern1, pattern2, pattern3};
  // One time-out for the whole request: a client cannot hold the server by
  // sending a byte now and then.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kClientTimeoutMs);
  int used = 0;
  for (;;) {
    for (const char* pattern : patterns) {
      if (pattern && std::strstr(buffer, pattern)) return 1;
    }
    const int space = size - 1 - used;
    if (space <= 0) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    const long n = platform::SocketReceive(FClientSocket, buffer + used,
                                           static_cast<std::size_t>(std::min(space, kSendPiece)),
                                           left > 0 ? static_cast<int>(left) : 0);
    if (n <= 0) return 1;
    used += static_cast<int>(n);
  }
}

void CQVHttpSimpleServer::HandleRequest(const char* path, int kind) {
  if (kind == kRequestGet) {
    DebugLog("client GET path '%s', echo back to client", path);
  } else if (kind == kRequestPost) {
    DebugLog("client POST path '%s', echo back to client", path);
  } else {
    DebugLog("unknown request type - path '%s', echo back to client", path);
  }
  // The path is the client's text: escape it before it becomes HTML.
  std::string body(std::strlen(path) * 6 + 1, '\0');
  EscapeXmlText(path, body.data(), static_cast<int>(body.size()));
  // Cuts off the unused rest of the buffer, which was sized at six bytes per character for the
  // longest XML entity, &quot;. Without this the NULs would be counted in Content-Length and sent.
  body.resize(std::strlen(body.c_str()));
  body += kEchoTail;
  SendHeader("text/html", static_cast<int>(body.size()));
  SendData(body.data(), static_cast<int>(body.size()));
}

int CQVHttpSimpleServer::ServeLoopCallback(void* self) {
  static_cast<CQVHttpSimpleServer*>(self)->ServeLoop();
  return 0;
}

// One run lasts from the opening of the listener to its closing; with nothing to start, it returns
// at once. The connections live in this call alone, so each way out of the loop must pass the
// closing of their sockets below.
void CQVHttpSimpleServer::ServeLoop() {
  if (FRequest == 1 && !FStopped) {
    if (!OpenListener()) return;  // the start stays pending: tried again next run
    // Both change under one lock, so RequestStop and Start never see a server that listens with
    // its start still pending.
    std::lock_guard<std::mutex> hold(FControlLock);
    FListening = 1;
    FRequest = 0;
  }
  std::vector<TConnection> connections;
  std::vector<int> sockets;
  std::vector<int> ready;
  while (FListening && !FStopped) {
    if (FRequest != 0) {
      // Stopping: the answered connections (the stop request's among them)
      // are still drained; nothing else is read or accepted.
      std::vector<TConnection> answered;
      for (TConnection& c : connections) {
        if (c.answered) answered.push_back(std::move(c));
        else platform::SocketClose(c.socket);
      }
      connections.swap(answered);
      if (connections.empty()) break;
    }
    // One wait for the listening socket and every connection, until the
    // nearest deadline.
    sockets.assign(1, FListenSocket);
    // The listener is entry 0, so connection i is found at ready[i + 1]. The wait shrinks to the
    // nearest deadline, since an expired connection has to be handled even when no socket becomes
    // readable.
    int waitMs = kWorkerPeriodMs;
    for (const TConnection& c : connections) {
      sockets.push_back(c.socket);
      waitMs = std::min(waitMs, MsUntil(c.deadline));
    }
    ready.assign(sockets.size(), 0);
    if (platform::SocketWaitReadable(sockets.data(), static_cast<int>(sockets.size()), waitMs,
                                     ready.data()) < 0) {
      DebugLog("Eroare la accept()");
      SleepMs(100);  // never spin on a failing wait
      continue;
    }
    if (FStopped) break;
    std::vector<TConnection> kept;
    kept.reserve(connections.size());
    for (std::size_t i = 0; i < connections.size(); ++i) {
      TConnection& c = connections[i];
      int open = 1;
      if (ready[i + 1] && (c.answered || FRequest == 0)) open = ReadFrom(c);
      // Checked after the read, so bytes that have just arrived still count. A request answered by
      // that read already has its new drain deadline and stays open.
      if (open && ServerClock::now() >= c.deadline) {
        // An unfinished request is served as far as it came (as one whose
        // client closed early is); a drained connection is simply closed.
        if (!c.answered && !c.request.empty() && FRequest == 0) {
          Answer(c);
        } else {
          open = 0;
        }
      }
      if (open) {
        kept.push_back(std::move(c));
      } else {
        platform::SocketClose(c.socket);
      }
    }
    connections.swap(kept);
    // Accepting comes last: a connection added earlier in the pass would have no entry in ready.
    if (ready[0] && FRequest == 0) AcceptClients(connections);
  }
  for (const TConnection& c : connections) platform::SocketClose(c.socket);
  // CloseListener takes FSocketLock while FControlLock is held; code that needs both must take
  // them in this order. Clearing FRequest lets a later Start through, unless FStopped is set.
  if (FRequest == 2 || FStopped) {
    std::lock_guard<std::mutex> hold(FControlLock);
    CloseListener();
    FRequest = 0;
  }
}

// Takes all waiting clients in one go, which relies on the listener being non-blocking: otherwise
// the last accept would hold up the connections already open.
void CQVHttpSimpleServer::AcceptClients(std::vector<TConnection>& connections) {
  for (;;) {
    int peerIsLoopback = 0;
    const int client = platform::TcpAccept(FListenSocket, &peerIsLoopback);
    if (client < 0) return;  // none waiting any more
    if (!peerIsLoopback) {
      DebugLog("warning: http client that is not local dropped");
      platform::SocketClose(client);
      continue;
    }
    if (static_cast<int>(connections.size()) >= kMaxConnections) {
      // The oldest unanswered connection makes room: a flood of silent
      // clients cannot shut a real one out.
      auto oldest = connections.end();
      // A connection that is already answered goes before one that is not, and among equals the
      // one with the nearest deadline goes. With an answered one due in 900 ms and an unanswered
      // one due in 200 ms, the answered one is dropped.
      for (auto it = connections.begin(); it != connections.end(); ++it)
        if (oldest == connections.end() || it->answered > oldest->answered ||
            (it->answered == oldest->answered && it->deadline < oldest->deadline))
          oldest = it;
      DebugLog("warning: too many http clients, the oldest dropped");
      platform::SocketClose(oldest->socket);
      connections.erase(oldest);
    }
    TConnection c;
    c.socket = client;
    c.deadline = ServerClock::now() + std::chrono::milliseconds(kClientTimeoutMs);
    connections.push_back(std::move(c));
  }
}

// Does a single receive with no waiting, so one client cannot hold up the others. Returns 1 to
// keep the connection and 0 to have the caller close it.
int CQVHttpSimpleServer::ReadFrom(TConnection& c) {
  char chunk[kSendPiece];
  if (c.answered) {
    const long n = platform::SocketReceive(c.socket, chunk, sizeof chunk, 0);
    if (n == platform::kSocketTimedOut) return 1;
    if (n <= 0) return 0;
    c.drained += static_cast<int>(n);
    return c.drained < kDrainMaxBytes;
  }
  // At least 1 here, because a request that reaches the limit is answered or refused below and is
  // not read into again. A receive of zero bytes would look like a closed client.
  const std::size_t space = static_cast<std::size_t>(kRequestReadSize - 1) - c.request.size();
  const long n = platform::SocketReceive(c.socket, chunk, std::min(space, sizeof chunk), 0);
  if (n == platform::kSocketTimedOut) return 1;
  if (n <= 0) {
    // The client closed or failed: what came is served (it may still read
    // the answer after closing its side).
    if (c.request.empty()) return 0;
    Answer(c);
    return 1;
  }
  c.request.append(chunk, static_cast<std::size_t>(n));
  const std::size_t end = HeaderEnd(c.request);
  // Only the header is checked; a NUL after the blank line is let through. With no NUL, find gives
  // npos, which is never below the bound.
  if (c.request.find('\0') < std::min(end, c.request.size())) {
    // A NUL byte inside the header hides its end from the parsing below.
    DebugLog("warning: http request with a NUL byte refused");
    FClientSocket = c.socket;
    SendData(kBadRequest, static_cast<int>(sizeof kBadRequest - 1));
    FClientSocket = -1;
    StartDrain(c);
  } else if (end != std::string::npos) {
    Answer(c);
  } else if (c.request.size() >= static_cast<std::size_t>(kRequestReadSize - 1)) {
    DebugLog("warning: http request header longer than %d bytes refused", kRequestReadSize - 1);
    FClientSocket = c.socket;
    SendData(kTooLarge, static_cast<int>(sizeof kTooLarge - 1));
    FClientSocket = -1;
    StartDrain(c);
  }
  return 1;
}

// Works on a NUL-terminated copy in the shared buffer, as the parsing uses C string functions.
// "GET /a HTTP/1.0" gives from 4, length 2 and path "/a"; a longer path is cut at kMaxPathLength.
void CQVHttpSimpleServer::Answer(TConnection& c) {
  char* text = FRequestBuffer.get();
  const std::size_t size = std::min(c.request.size(), static_cast<std::size_t>(kRequestBufferSize - 1));
  std::memcpy(text, c.request.data(), size);
  text[size] = '\0';
  FClientSocket = c.socket;
  int kind = kRequestOther;
  std::size_t from = 0;
  if (std::strncmp(text, "GET ", 4) == 0) {
    kind = kRequestGet;
    from = 4;
  } else if (std::strncmp(text, "POST", 4) == 0) {
    kind = kRequestPost;
    // Skips the blank after POST, but not the terminator when the text ends there; the path is
    // then empty.
    from = text[4] ? 5 : 4;
  }
  if (kind == kRequestOther) {
    HandleRequest("/404", kRequestOther);
  } else {
    char path[kMaxPathLength + 1];
    const std::size_t length = std::min<std::size_t>(std::strcspn(text + from, "\r\n "), kMaxPathLength);
    std::memcpy(path, text + from, length);
    path[length] = '\0';
    // Set before the reply goes out, yet the client still gets it: ServeLoop keeps answered
    // connections until they are drained. A GET of the same path stops nothing.
    if (kind == kRequestPost && IsStopRequest(path)) FRequest = 2;
    HandleRequest(path, kind);
  }
  FClientSocket = -1;
  StartDrain(c);
}

// Ends the sending side but goes on reading, because closing a socket with unread input can make
// TCP reset the connection and lose the answer before the client has read it.
void CQVHttpSimpleServer::StartDrain(TConnection& c) {
  platform::SocketShutdownSend(c.socket);
  c.answered = 1;
  c.drained = 0;
  c.request.clear();
  c.request.shrink_to_fit();
  // One deadline for the whole drain: a client sending a byte now and then
  // keeps nothing but its own connection.
  c.deadline = ServerClock::now() + std::chrono::milliseconds(kDrainMs);
}

int CQVHttpSimpleServer::OpenListener() {
  const int s = platform::TcpSocketCreate();
  if (s < 0) {
    DebugLog("error: socket was not created ok");
    return 0;
  }
  if (!platform::TcpBindLoopback(s, FPort)) {
    DebugLog("Eroare la bind().");
    platform::SocketClose(s);
    return 0;
  }
  if (!platform::TcpListen(s, kBacklog) || !platform::SocketSetNonBlocking(s)) {
    DebugLog("Eroare la listen().");
    platform::SocketClose(s);
    return 0;
  }
  // The socket is published only once it is bound, listening and non-blocking, so Stop cannot shut
  // down a half-prepared one.
  std::lock_guard<std::mutex> hold(FSocketLock);
  FListenSocket = s;
  return 1;
}

int CQVHttpSimpleServer::IsStopRequest(const char* path) { return std::strcmp(path, "/stopServer") == 0; }

// Closing and resetting to -1 happen under the lock that Stop holds for its shutdown, so Stop
// cannot act on a descriptor number that has been closed and given out again.
void CQVHttpSimpleServer::CloseListener() {
  std::lock_guard<std::mutex> hold(FSocketLock);
  FListening = 0;
  platform::SocketClose(FListenSocket);
  FListenSocket = -1;
}
