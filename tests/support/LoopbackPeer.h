#pragma once
// Test peers on 127.0.0.1 with ephemeral ports. Every wait is bounded, so a
// test that goes wrong fails instead of hanging.
#include <atomic>
#include <string>
#include <thread>

namespace hmtest {

// Serves one connection on its own thread: reads the request (header and the
// announced body), keeps it, sends the scripted reply, then closes, or with
// holdOpen waits (at most 10 s) for the client to close first. A silent peer
// never answers.
class LoopbackPeer {
 public:
  enum Mode { kClose, kHoldOpen, kSilent };
  explicit LoopbackPeer(std::string reply, Mode mode = kClose);
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  int Port() const { return FPort; }
  // Waits (bounded) for the connection to end; the request as received, or
  // empty when no client came.
  std::string Request();
  bool Connected() const { return FConnected; }

 private:
  void Serve();
  std::string FReply;
  Mode FMode;
  int FListen = -1;
  int FPort = -1;
  std::atomic<bool> FConnected{false};
  std::atomic<bool> FDone{false};
  std::string FRequest;
  std::thread FThread;
};

// A port on 127.0.0.1 that nothing listens on right now.
int FreeLoopbackPort();

// Reads one HTTP request from a connected client: its header and the body
// its Content-Length announces, or what came before the client closed or
// 10 s passed without a byte.
std::string ReceiveHttpRequest(int client);

// Connects to 127.0.0.1:port, sends request, reads until the peer closes
// (bounded); returns what came back.
std::string RoundTrip(int port, const std::string& request);

}  // namespace hmtest
