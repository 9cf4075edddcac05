#pragma once
// A CDDB server on 127.0.0.1 with an ephemeral port, for one connection:
// sends the banner, then answers every received line with what the handler
// gives. A reply holding kPause is sent in two parts 50 ms apart. Every wait
// is bounded, so a test that goes wrong fails instead of hanging.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hmtest {

class FakeCddbServer {
 public:
  static constexpr const char* kPause = "\x01";
  using Handler = std::function<std::string(const std::string& line)>;

  // An empty banner makes a server that never says anything.
  FakeCddbServer(std::string banner, Handler handler);
  ~FakeCddbServer();
  FakeCddbServer(const FakeCddbServer&) = delete;
  FakeCddbServer& operator=(const FakeCddbServer&) = delete;

  int Port() const { return FPort; }
  // Waits (bounded) for the client to close; the lines received, without
  // their line ends.
  std::vector<std::string> Lines();
  bool Connected() const { return FConnected; }

 private:
  void Serve();
  std::string FBanner;
  Handler FHandler;
  int FListen = -1;
  int FPort = -1;
  std::atomic<bool> FConnected{false};
  std::atomic<bool> FDone{false};
  std::mutex FLock;
  std::vector<std::string> FLines;
  std::thread FThread;
};

}  // namespace hmtest
