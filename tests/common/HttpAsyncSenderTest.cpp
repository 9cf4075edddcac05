/*
 * Checks the splitting of URLs and the sender that posts them, either at once or from a queue. A
 * LoopbackPeer plays the server, gives a fixed answer and keeps the request for comparison.
 * SendURLNow returns the outcome, whereas the outcome of PostURL has to be observed at the peer or
 * in the log.
 */
#include "common/CQVHttpAsyncSender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/LoopbackPeer.h"
#include "common/HttpClient.h"
#include "support/LogCapture.h"

using hmtest::LoopbackPeer;

namespace {

const char kOk[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// Without a CR LF find gives npos, and the whole text is returned.
std::string RequestLine(const std::string& request) {
  return request.substr(0, request.find("\r\n"));
}

}  // namespace

TEST(HttpAsyncSender, SplitsUrls) {
  // The last cases sit at the limits: a host of 127 characters passes and 128 fails, 16 port
  // digits are too many, and so is a path of 512 characters counting its '/'. Port 0 turns into
  // 80, and a colon after the first '/' belongs to the path. A null host on a good case only means
  // that it is not compared.
  struct Case {
    std::string url;
    int ok;
    const char* host;
    int port;
    const char* path;
  } cases[] = {
      {"http://example.org:8080/a/b?x=1", 1, "example.org", 8080, "/a/b?x=1"},
      {"example.org", 1, "example.org", 80, "/"},
      {"example.org:8080", 1, "example.org", 8080, "/"},
      {"h:0/x", 1, "h", 80, "/x"},
      {"h/p:9", 1, "h", 80, "/p:9"},
      {"http://" + std::string(127, 'h') + "/", 1, nullptr, 80, "/"},
      {std::string(128, 'h') + "/", 0, nullptr, 0, nullptr},
      {"h:" + std::string(16, '1'), 0, nullptr, 0, nullptr},
      {"h/" + std::string(511, 'p'), 0, nullptr, 0, nullptr},
  };
  for (const auto& c : cases) {
    // One more than the maximum leaves room for the terminator.
    char host[kHttpUrlMaxHost + 1] = "";
    char path[kHttpUrlMaxPath + 1] = "";
    int port = -1;
    ASSERT_EQ(SplitHttpUrl(c.url.c_str(), host, &port, path), c.ok) << c.url;
    if (!c.ok) continue;
    if (c.host) {
      EXPECT_STREQ(host, c.host) << c.url;
    }
    EXPECT_EQ(port, c.port) << c.url;
    EXPECT_STREQ(path, c.path) << c.url;
  }
  char host[kHttpUrlMaxHost + 1];
  char path[kHttpUrlMaxPath + 1];
  int port;
  EXPECT_EQ(SplitHttpUrl(nullptr, host, &port, path), 0);
}

TEST(HttpAsyncSender, SendNowReportsTheAnswer) {
  CQVHttpAsyncSender* sender = CQVHttpAsyncSender::GetInstance();
  ASSERT_NE(sender, nullptr);
  EXPECT_EQ(sender, CQVHttpAsyncSender::GetInstance());

  LoopbackPeer ok(kOk);
  EXPECT_TRUE(sender->SendURLNow(
      ("http://127.0.0.1:" + std::to_string(ok.Port()) + "/a/b?x=1").c_str()));
  const std::string request = ok.Request();
  EXPECT_EQ(RequestLine(request), "POST /a/b?x=1 HTTP/1.1");
  EXPECT_NE(request.find("Content-Length: 0\r\nContent-Type: text/plain\r\n\r\n"),
            std::string::npos);

  LoopbackPeer missing("HTTP/1.1 404 Not Found\r\n\r\n");
  // Scheme and path are both missing here, so the request asks for "/". A 404 answer counts as
  // failure although the exchange itself worked.
  EXPECT_FALSE(sender->SendURLNow(("127.0.0.1:" + std::to_string(missing.Port())).c_str()));
  EXPECT_EQ(RequestLine(missing.Request()), "POST / HTTP/1.1");

  EXPECT_FALSE(sender->SendURLNow(nullptr));
  hmtest::LogCapture log;
  EXPECT_FALSE(sender->SendURLNow("http://bad host/x"));
  EXPECT_TRUE(log.Contains("error http:'http://bad host/x'"));
}

TEST(HttpAsyncSender, QueuedUrlsArePosted) {
  CQVHttpAsyncSender* sender = CQVHttpAsyncSender::GetInstance();
  // Both values of the second argument must lead to a post. Each round has its own peer, so a
  // request cannot be mistaken for that of the round before.
  for (const int wake : {1, 0}) {
    LoopbackPeer peer(kOk);
    const std::string url =
        "http://127.0.0.1:" + std::to_string(peer.Port()) + "/queued?wake=" + std::to_string(wake);
    sender->PostURL(url.c_str(), wake);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The post is made in the background, so the test polls until the peer is connected, giving up
    // after 10 s instead of hanging.
    while (!peer.Connected() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(RequestLine(peer.Request()),
              "POST /queued?wake=" + std::to_string(wake) + " HTTP/1.1");
  }
  // The capture has to start before the post, as a queued URL that is refused shows up nowhere but
  // in the log.
  hmtest::LogCapture log;
  sender->PostURL("http://bad host/queued", 1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!log.Contains("error http:'http://bad host/queued'") &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(log.Contains("error http:'http://bad host/queued'"));
}
