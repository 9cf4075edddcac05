#pragma once
// A minimal HTTP server on 127.0.0.1. One worker thread serves every open
// connection at once: it waits on all of them together, reads each request up
// to the end of its header under the connection's own deadline, and answers
// a request as soon as its header is complete, through HandleRequest, which a
// derived server overrides (the base echoes the path). So a client that sends
// nothing, or stops half-way, delays no other. The worker serves until a POST
// to "/stopServer".
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/QVThread.h"

class CQVHttpSimpleServer {
 public:
  enum RequestKind { kRequestOther = 0, kRequestGet = 1, kRequestPost = 2 };
  static constexpr int kRequestBufferSize = 4096;
  static constexpr int kRequestReadSize = 4000;
  static constexpr int kMaxPathLength = 1023;
  static constexpr int kClientTimeoutMs = 10000;
  static constexpr int kWorkerPeriodMs = 1000;
  // Connections open at once; a newer one pushes out the oldest unanswered.
  static constexpr int kMaxConnections = 64;

  CQVHttpSimpleServer();
  // Calls Stop. A derived server calls Stop in its own destructor, so that no
  // request reaches a half-destroyed object.
  virtual ~CQVHttpSimpleServer();
  CQVHttpSimpleServer(const CQVHttpSimpleServer&) = delete;
  CQVHttpSimpleServer& operator=(const CQVHttpSimpleServer&) = delete;

  // Asks the worker to listen on 127.0.0.1:port. 0 while listening, while a
  // request is pending, after Stop, or for a port outside 1..65535.
  int Start(int port);
  // Posts "stopServer=yes" to the server's own "/stopServer"; the accept loop
  // ends once that request is answered. 0 when not listening, while a request
  // is pending, or when the server could not be reached.
  int RequestStop();
  // Ends serving for good: shuts the listening socket down (so a blocked
  // accept returns) and stops the worker once the client in hand is done.
  void Stop();
  int IsListening() const { return FListening.load(); }

  // For HandleRequest, on the worker thread: the reply header ("HTTP/1.0 200
  // OK", text/html in UTF-8 whatever contentType says, and the length).
  int SendHeader(const char* contentType, int length);
  // Sends to the current client in pieces of at most 1,024 bytes, waiting at
  // most kSendTimeoutMs in all; 1 when all of it went out.
  int SendData(const char* data, int length);
  // Zeroes size bytes of buffer, then receives at most size - 1 bytes from
  // the current client until a non-null pattern occurs, the client closes or
  // fails, or kClientTimeoutMs pass: 1. -1 when the buffer filled first; 0
  // without a listening server. (The worker reads requests itself, from all
  // connections at once.)
  int ReceiveRequest(char* buffer, int size, const char* pattern1, const char* pattern2,
                     const char* pattern3);
  static constexpr int kSendTimeoutMs = 1000;

 protected:
  // Answers one request; path has at most kMaxPathLength bytes. The base
  // version echoes the path, HTML-escaped.
  virtual void HandleRequest(const char* path, int kind);
  // Whether a POST of path ends serving, on the worker thread before
  // HandleRequest. The base takes "/stopServer" exactly; a server that
  // checks its clients applies the same checks here.
  virtual int IsStopRequest(const char* path);
  // The request as received (request line and header), for HandleRequest.
  const char* GetRequestText() const { return FRequestBuffer.get(); }

 private:
  // One open connection (worker thread only): the request read so far, or,
  // once answered, the bytes still drained before it is closed.
  struct TConnection {
    int socket = -1;
    std::string request;
    std::chrono::steady_clock::time_point deadline;
    int answered = 0;
    int drained = 0;
  };

  static int ServeLoopCallback(void* self);
  void ServeLoop();
  int OpenListener();
  void AcceptClients(std::vector<TConnection>& connections);
  // Reads what the connection has; 0 when it is done with and may be closed.
  int ReadFrom(TConnection& connection);
  // Serves the request read so far, then drains the connection.
  void Answer(TConnection& connection);
  // After the answer: unread bytes are drained (bounded in bytes and time) so
  // that closing does not reset the connection before the client has read
  // the answer.
  void StartDrain(TConnection& connection);
  void CloseListener();

  std::mutex FControlLock;  // Start and RequestStop callers
  std::mutex FSocketLock;   // the listening socket's creation, shutdown and close
  int FListenSocket = -1;
  int FClientSocket = -1;  // the client being answered; worker thread only
  std::atomic<int> FListening{0};
  std::atomic<int> FPort{-1};
  std::atomic<int> FRequest{0};  // 0 none, 1 start, 2 stop
  std::atomic<int> FStopped{0};
  std::unique_ptr<char[]> FRequestBuffer;
  QVPeriodicThread FWorker;
};
