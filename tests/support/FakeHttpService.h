#pragma once
// A stand-in HTTP service on 127.0.0.1 (an ephemeral port) that answers every
// connection, one after another on its own thread, until it goes: each
// request's path is kept, and the reply's body is what the handler gives for
// that path (200, text/xml). Every wait is bounded.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hmtest {

class FakeHttpService {
 public:
  using Handler = std::function<std::string(const std::string& path)>;
  explicit FakeHttpService(Handler handler);
  ~FakeHttpService();
  FakeHttpService(const FakeHttpService&) = delete;
  FakeHttpService& operator=(const FakeHttpService&) = delete;

  int Port() const { return FPort; }
  // The paths of every request so far, in order (as sent, not decoded).
  std::vector<std::string> Paths() const;
  // The first path received that contains text; empty when none came.
  std::string PathWith(const std::string& text) const;

 private:
  void Serve();
  void Answer(int client);

  Handler FHandler;
  int FListen = -1;
  int FPort = -1;
  std::atomic<bool> FDone{false};
  mutable std::mutex FLock;
  std::vector<std::string> FPaths;
  std::thread FThread;
};

}  // namespace hmtest
