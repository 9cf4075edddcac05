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

constexpr int kIdlePriority = 0;
constexpr int kBacklog = 5;
constexpr int kSendPiece = 1024;
constexpr int kStopBufferSize = 1000;
// After answering, unread request bytes are drained (bounded in bytes and in
// total time) so that closing does not reset the connection before the client
// has read the answer.
constexpr int kDrainMs = 1000;
constexpr int kDrainMaxBytes = 65536;

constexpr char kEchoTail[] = "\n<br/>\nMerge destul bine!";
constexpr char kTooLarge[] =
    "HTTP/1.0 431 Request Header Fields Too Large\r\n"
    "Content-Type: text/plain\r\n"
    "Content-Length: 0\r\n"
    "\r\n";

void DrainAndClose(int client) {
  platform::SocketShutdownSend(client);
  char scrap[1024];
  int drained = 0;
  // One deadline for the whole drain: a client sending a byte now and then
  // must not hold the only worker.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainMs);
  while (drained < kDrainMaxBytes) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    const long n =
        platform::SocketReceive(client, scrap, sizeof scrap, static_cast<int>(left));
    if (n <= 0) break;
    drained += static_cast<int>(n);
  }
  platform::SocketClose(client);
}

}  // namespace

CQVHttpSimpleServer::CQVHttpSimpleServer() : FRequestBuffer(new char[kRequestBufferSize]) {
  FRequestBuffer[0] = '\0';
  FWorker.Start(&CQVHttpSimpleServer::ServeLoopCallback, this, kIdlePriority, kWorkerPeriodMs);
}

CQVHttpSimpleServer::~CQVHttpSimpleServer() { Stop(); }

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

int CQVHttpSimpleServer::SendData(const char* data, int length) {
  if (!FListening || !data || length <= 0) return 0;
  int sent = 0;
  while (sent < length) {
    const int piece = std::min(kSendPiece, length - sent);
    const long n = platform::SocketSend(FClientSocket, data + sent,
                                        static_cast<std::size_t>(piece), kClientTimeoutMs);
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
  body.resize(std::strlen(body.c_str()));
  body += kEchoTail;
  SendHeader("text/html", static_cast<int>(body.size()));
  SendData(body.data(), static_cast<int>(body.size()));
}

int CQVHttpSimpleServer::ServeLoopCallback(void* self) {
  static_cast<CQVHttpSimpleServer*>(self)->ServeLoop();
  return 0;
}

void CQVHttpSimpleServer::ServeLoop() {
  if (FRequest == 1 && !FStopped) {
    if (!OpenListener()) return;  // the start stays pending: tried again next run
    std::lock_guard<std::mutex> hold(FControlLock);
    FListening = 1;
    FRequest = 0;
  }
  while (FListening && FRequest == 0 && !FStopped) {
    int peerIsLoopback = 0;
    const int client = platform::TcpAccept(FListenSocket, &peerIsLoopback);
    if (client < 0) {
      if (FStopped) break;
      DebugLog("Eroare la accept()");
      SleepMs(100);  // never spin on a failing accept
      continue;
    }
    if (!peerIsLoopback) {
      DebugLog("warning: http client that is not local dropped");
      platform::SocketClose(client);
      continue;
    }
    ServeClient(client);
  }
  if (FRequest == 2 || FStopped) {
    std::lock_guard<std::mutex> hold(FControlLock);
    CloseListener();
    FRequest = 0;
  }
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
  if (!platform::TcpListen(s, kBacklog)) {
    DebugLog("Eroare la listen().");
    platform::SocketClose(s);
    return 0;
  }
  std::lock_guard<std::mutex> hold(FSocketLock);
  FListenSocket = s;
  return 1;
}

void CQVHttpSimpleServer::ServeClient(int client) {
  FClientSocket = client;
  char* text = FRequestBuffer.get();
  const int received = ReceiveRequest(text, kRequestReadSize, "\r\n\r\n", "\n\n", "\r\r");
  if (received < 0) {
    DebugLog("warning: http request header longer than %d bytes refused", kRequestReadSize - 1);
    SendData(kTooLarge, static_cast<int>(sizeof kTooLarge - 1));
  } else if (received > 0) {
    int kind = kRequestOther;
    std::size_t from = 0;
    if (std::strncmp(text, "GET ", 4) == 0) {
      kind = kRequestGet;
      from = 4;
    } else if (std::strncmp(text, "POST", 4) == 0) {
      kind = kRequestPost;
      from = text[4] ? 5 : 4;
    }
    if (kind == kRequestOther) {
      HandleRequest("/404", kRequestOther);
    } else {
      char path[kMaxPathLength + 1];
      const std::size_t length = std::min<std::size_t>(std::strcspn(text + from, "\r\n "),
                                                       kMaxPathLength);
      std::memcpy(path, text + from, length);
      path[length] = '\0';
      if (kind == kRequestPost && IsStopRequest(path)) FRequest = 2;
      HandleRequest(path, kind);
    }
  }
  DrainAndClose(client);
  FClientSocket = -1;
}

int CQVHttpSimpleServer::IsStopRequest(const char* path) { return std::strcmp(path, "/stopServer") == 0; }

void CQVHttpSimpleServer::CloseListener() {
  std::lock_guard<std::mutex> hold(FSocketLock);
  FListening = 0;
  platform::SocketClose(FListenSocket);
  FListenSocket = -1;
}
