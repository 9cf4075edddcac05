/*
 * Drives a live server over loopback sockets and compares what the client gets back with what the
 * server's handler was given. Before each test the fixture takes a free port, starts the server
 * and waits until it listens; the test then sends raw request text and splits the reply into
 * status line, declared length and body. An answered body is the escaped path followed by one
 * fixed tail. The handler's calls are kept under a lock and handed out as a copy, because requests
 * may be handled on another thread than the test's. A call is recorded before its answer is made,
 * so a test that holds the reply can already rely on the entry.
 */
#include "common/CQVHttpSimpleServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/LoopbackPeer.h"
#include "common/HttpClient.h"
#include "platform/Socket.h"
#include "support/LogCapture.h"

namespace {

constexpr char kTail[] = "\n<br/>\nMerge destul bine!";

// Polls every 5 ms and gives up after about 10 s. The condition is tested before the clock, so one
// that already holds returns at once.
bool WaitUntil(const std::function<bool()>& condition) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Records every request and answers as the base server does.
class RecordingServer : public CQVHttpSimpleServer {
 public:
  // Stopping here, and not only in the base, ends request handling while the override, FLock and
  // FCalls still exist; members are destroyed before the base destructor runs.
  ~RecordingServer() override { Stop(); }
  std::vector<std::pair<std::string, int>> Calls() {
    // The copy is made under the lock, so callers can index the result while further requests are
    // being recorded.
    std::lock_guard<std::mutex> hold(FLock);
    return FCalls;
  }

 protected:
  void HandleRequest(const char* path, int kind) override {
    {
      // The inner scope releases the lock before the base answers, so a slow client cannot block
      // Calls().
      std::lock_guard<std::mutex> hold(FLock);
      FCalls.emplace_back(path, kind);
    }
    CQVHttpSimpleServer::HandleRequest(path, kind);
  }

 private:
  std::mutex FLock;
  std::vector<std::pair<std::string, int>> FCalls;
};

struct Answer {
  std::string statusLine;
  int contentLength = -1;
  std::string body;
};

// Needs a reply whose header length lies between 0 and its size: substr throws beyond that, and a
// negative length turns into a huge one in the cast.
Answer Parse(const std::string& reply) {
  Answer a;
  a.statusLine = reply.substr(0, reply.find("\r\n"));
  const int n = static_cast<int>(reply.size());
  a.contentLength = GetHttpContentLength(reply.data(), n);
  a.body = reply.substr(static_cast<std::size_t>(GetHttpHeaderLength(reply.data(), n)));
  return a;
}

class HttpSimpleServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FPort = hmtest::FreeLoopbackPort();
    ASSERT_GT(FPort, 0);
    ASSERT_EQ(FServer.Start(FPort), 1);
    // A successful Start is not taken to mean that connections are accepted yet, so listening is
    // awaited separately.
    ASSERT_TRUE(WaitUntil([&] { return FServer.IsListening() == 1; }));
  }
  std::string Get(const std::string& path) {
    // The path goes into the request line as it is, without escaping. An empty result stands for
    // no answer, as the tests of a stopped server expect.
    return hmtest::RoundTrip(FPort, "GET " + path + " HTTP/1.0\r\nHost: x\r\n\r\n");
  }

  int FPort = -1;
  RecordingServer FServer;
};

}  // namespace

TEST_F(HttpSimpleServerTest, EchoesPathEscapedWithItsLength) {
  hmtest::LogCapture log;
  struct Case {
    std::string path, body;
  } cases[] = {
      {"/status", std::string("/status") + kTail},
      {"/<script>&'\"", std::string("/&lt;script&gt;&amp;&#39;&quot;") + kTail},
      {"/caf\xC3\xA9", std::string("/caf\xC3\xA9") + kTail},
  };
  // The length counts bytes after escaping: the third path has 6 bytes for 5 characters, and with
  // the 25 bytes of the tail the header must say 31.
  for (const auto& c : cases) {
    const Answer a = Parse(Get(c.path));
    EXPECT_EQ(a.statusLine, "HTTP/1.0 200 OK") << c.path;
    EXPECT_EQ(a.body, c.body) << c.path;
    EXPECT_EQ(a.contentLength, static_cast<int>(c.body.size())) << c.path;
  }
  EXPECT_TRUE(log.Contains("client GET path '/status', echo back to client"));

  // Our own client reads the whole answer of a POST.
  char buffer[4096] = "x=1";
  // The buffer is both input and output: it carries the POST body in and the whole reply, header
  // included, out.
  ASSERT_EQ(HttpPost("127.0.0.1", FPort, "/post", buffer, sizeof buffer, 1), 1);
  const Answer a = Parse(buffer);
  EXPECT_EQ(a.statusLine, "HTTP/1.0 200 OK");
  EXPECT_EQ(a.body, std::string("/post") + kTail);
  EXPECT_TRUE(log.Contains("client POST path '/post', echo back to client"));

  const auto calls = FServer.Calls();
  // Three GETs and one POST, in order of sending. The handler sees the raw path; escaping happens
  // only in the answer.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1].first, "/<script>&'\"");
  EXPECT_EQ(calls[1].second, CQVHttpSimpleServer::kRequestGet);
  EXPECT_EQ(calls[3].second, CQVHttpSimpleServer::kRequestPost);
}

TEST_F(HttpSimpleServerTest, OnlyPostToStopServerStopsAndStartWorksAgain) {
  EXPECT_EQ(FServer.Start(FPort), 0);  // already listening

  EXPECT_EQ(Parse(Get("/stopServer")).statusLine, "HTTP/1.0 200 OK");
  EXPECT_EQ(FServer.IsListening(), 1);
  EXPECT_EQ(Parse(Get("/still")).body, std::string("/still") + kTail);

  // The request to stop travels as an ordinary POST, which is why it shows up as the last recorded
  // call. Listening ends some time after it returns, hence the wait.
  EXPECT_EQ(FServer.RequestStop(), 1);
  ASSERT_TRUE(WaitUntil([&] { return FServer.IsListening() == 0; }));
  EXPECT_EQ(FServer.RequestStop(), 0);  // not listening
  EXPECT_EQ(FServer.Calls().back(),
            (std::pair<std::string, int>("/stopServer", CQVHttpSimpleServer::kRequestPost)));
  EXPECT_EQ(Get("/gone"), "");

  // The same port again, at once.
  ASSERT_TRUE(WaitUntil([&] { return FServer.Start(FPort) == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return FServer.IsListening() == 1; }));
  EXPECT_EQ(Parse(Get("/back")).body, std::string("/back") + kTail);
}

TEST_F(HttpSimpleServerTest, OtherMethodsAnswerAs404) {
  // The handler gets "/404" in place of the requested path, so "/thing" appears neither in the
  // calls nor in the body.
  const Answer a = Parse(hmtest::RoundTrip(FPort, "PUT /thing HTTP/1.0\r\n\r\n"));
  EXPECT_EQ(a.body, std::string("/404") + kTail);
  ASSERT_EQ(FServer.Calls().size(), 1u);
  EXPECT_EQ(FServer.Calls()[0],
            (std::pair<std::string, int>("/404", CQVHttpSimpleServer::kRequestOther)));
}

TEST_F(HttpSimpleServerTest, LongPathIsCut) {
  // The path is 2000 characters long, so the test cuts something only while kMaxPathLength is
  // below that.
  const std::string path = "/" + std::string(1999, 'a');
  const Answer a = Parse(Get(path));
  const std::string cut = path.substr(0, CQVHttpSimpleServer::kMaxPathLength);
  ASSERT_EQ(FServer.Calls().size(), 1u);
  EXPECT_EQ(FServer.Calls()[0].first, cut);
  EXPECT_EQ(a.body, cut + kTail);
}

TEST_F(HttpSimpleServerTest, HeaderWithoutEndIsRefused) {
  // No blank line ever ends this header, so the refusal comes before the handler and no call is
  // recorded.
  const std::string reply = hmtest::RoundTrip(FPort, std::string(5000, 'x'));
  EXPECT_EQ(reply.substr(0, reply.find("\r\n")), "HTTP/1.0 431 Request Header Fields Too Large");
  EXPECT_TRUE(FServer.Calls().empty());
  // The server goes on serving.
  EXPECT_EQ(Parse(Get("/next")).body, std::string("/next") + kTail);
}

TEST_F(HttpSimpleServerTest, StopEndsBlockedAccept) {
  FServer.Stop();
  // Unlike after RequestStop, no wait is needed: Stop returns with listening already ended. It is
  // also final, since Start on the same port now gives 0.
  EXPECT_EQ(FServer.IsListening(), 0);
  EXPECT_EQ(Get("/gone"), "");
  EXPECT_EQ(FServer.Start(FPort), 0);
  EXPECT_EQ(FServer.Start(0), 0);
}

TEST_F(HttpSimpleServerTest, TricklingClientCannotHoldTheWorker) {
  // Once answered, a client keeps sending a byte every 300 ms for 5 s.
  const int s = platform::TcpConnect("127.0.0.1", FPort, 2000);
  ASSERT_GE(s, 0);
  const std::string request = "GET /slow HTTP/1.0\r\n\r\n";
  ASSERT_EQ(platform::SocketSend(s, request.data(), request.size(), 2000),
            static_cast<long>(request.size()));
  std::thread trickle([s] {
    // 17 rounds of 300 ms make 5.1 s; the loop ends early once a send fails.
    for (int i = 0; i < 17; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (platform::SocketSend(s, "x", 1, 300) != 1) break;
    }
  });
  // Makes sure the slow client's request was taken first, so that the next one really has to get
  // past it.
  ASSERT_TRUE(WaitUntil([&] { return FServer.Calls().size() == 1; }));
  // The next client is served meanwhile (the drain keeps only its own
  // connection, for one deadline).
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Parse(Get("/next")).body, std::string("/next") + kTail);
  // The limit lies below the 5.1 s of trickling, so a server that waited for the slow client to
  // finish would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
  // The thread still uses the socket, so it must end before the socket is closed.
  trickle.join();
  platform::SocketClose(s);
}

// Local clients that never finish their request (silent, or stopping inside
// the header) keep no one waiting: a valid request is answered while every
// one of them is still open and unanswered, and a request holding a NUL byte
// is refused at once instead of waiting for an end it hides.
TEST_F(HttpSimpleServerTest, StalledConnectionsDoNotDelayAValidRequest) {
  // The explicit length of 21 keeps the text after the NUL; built from the literal alone, the
  // string would end at "GET /a".
  const std::string nul("GET /a\0b HTTP/1.0\r\n\r\n", 21);
  std::vector<int> stalled;
  for (int i = 0; i < 20; ++i) {
    const int s = platform::TcpConnect("127.0.0.1", FPort, 10000);
    ASSERT_GE(s, 0);
    // Odd connections send a header without its closing blank line, even ones send nothing: ten of
    // each.
    const std::string part = i % 2 ? "GET /stalled HTTP/1.0\r\nHost: 127.0.0.1\r\n" : "";
    if (!part.empty()) {
      ASSERT_EQ(platform::SocketSend(s, part.data(), part.size(), 2000), static_cast<long>(part.size()));
    }
    stalled.push_back(s);
  }
  const auto start = std::chrono::steady_clock::now();
  const std::string refused = hmtest::RoundTrip(FPort, nul);
  const std::string answer = Get("/valid");
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::cout << "valid request answered beside 20 stalled connections in " << took.count() << " ms\n";
  EXPECT_EQ(refused.substr(0, refused.find("\r\n")), "HTTP/1.0 400 Bad Request");
  EXPECT_EQ(Parse(answer).body, std::string("/valid") + kTail);
  // Only the valid request was served while the others stayed open (once a
  // client closes, its half request may be taken as it stands).
  const auto calls = FServer.Calls();
  char byte;
  for (int s : stalled) {
    // With a timeout of 0 this only looks: timing out means the connection is open and has
    // received nothing.
    EXPECT_EQ(platform::SocketReceive(s, &byte, 1, 0), platform::kSocketTimedOut) << "a stalled client was served first";
  }
  for (int s : stalled) platform::SocketClose(s);
  // Checked after the sockets are closed, because a failing ASSERT leaves the test at once. The
  // refused NUL request must not be among the calls.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, "/valid");
}
