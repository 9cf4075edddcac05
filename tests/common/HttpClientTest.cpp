/*
 * Checks the HTTP client from its text helpers up to whole exchanges with a LoopbackPeer on this
 * machine. HttpPost uses one buffer both ways: it holds the body on entry and the reply, header
 * included, on return. Its result tells whether the request went out: 0 leaves the buffer as it
 * was, while 1 with the text "error" means that no good reply came back. The tests that connect
 * share a fixture, because the time-outs are global.
 */
#include "common/HttpClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/LoopbackPeer.h"
#include "platform/Socket.h"

using hmtest::LoopbackPeer;

namespace {

// Takes over a text allocated with malloc. The returned string is built before the holder frees
// the memory, and null becomes a visible word so that a comparison can fail cleanly.
std::string Owned(char* text) {
  std::unique_ptr<char, decltype(&std::free)> holder(text, &std::free);
  return text ? text : "<null>";
}

// Short time-outs so that a failing test ends quickly; restored afterwards.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override { SetHttpTimeouts(2000, 2000); }
  void TearDown() override {
    SetHttpTimeouts(kHttpDefaultConnectTimeoutMs, kHttpDefaultReceiveTimeoutMs);
  }
};

}  // namespace

TEST(HttpText, HeaderEndAndLength) {
  // The length includes the blank line that ends the header: 15 characters of status line and two
  // LF make 17, with two CR LF it is 19. In the mixed case the CR LF pair wins over the earlier LF
  // LF, giving 1 + 2 + 1 + 4 = 8. Without an end the whole length comes back, so only
  // HasHttpHeaderEnd can tell such a text from a finished header.
  struct Case {
    std::string text;
    int headerLength, hasEnd;
  } cases[] = {
      {"HTTP/1.1 200 OK\n\nbody", 17, 1},  // 21 bytes, status line of 15
      {"HTTP/1.1 200 OK\r\n\r\nbody", 19, 1},
      {"HTTP/1.1 200 OK\r\rbody", 17, 1},
      {"A\n\nB\r\n\r\nC", 8, 1},  // CR LF CR LF wins wherever it is
      {"HTTP/1.1 200 OK\r\nX: y\r\n", 23, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.text.size());
    EXPECT_EQ(GetHttpHeaderLength(c.text.data(), n), c.headerLength) << c.text;
    EXPECT_EQ(HasHttpHeaderEnd(c.text.data(), n), c.hasEnd) << c.text;
  }
  // For null the given length is handed back, just as for a text whose header has not ended.
  EXPECT_EQ(GetHttpHeaderLength(nullptr, 5), 5);
  EXPECT_EQ(HasHttpHeaderEnd(nullptr, 5), 0);
  // Only the given length is searched.
  EXPECT_EQ(HasHttpHeaderEnd("ab\n\n", 3), 0);

  // -1 means that no length is known, because the header is unfinished or has no such field; 0 can
  // also come from a value that is not a number. The name is matched in any case, but only as a
  // whole field name and only inside the header. A value too big for an int is held at its
  // maximum, 2147483647.
  struct LengthCase {
    std::string text;
    int expected;
  } lengths[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length:12\r\n\r\n", 12},
      {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n", 12},
      {"HTTP/1.1 200 OK\r\ncontent-length: 12\r\n\r\n", 12},
      {"HTTP/1.1 200 OK\nCONTENT-LENGTH:\t7\n\n", 7},
      {"HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\n", 0},
      {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\n", -1},  // header not ended yet
      {"HTTP/1.1 200 OK\r\nX-Old-Content-Length: 12\r\n\r\n", -1},
      {"HTTP/1.1 200 OK\r\n\r\nContent-Length: 12\r\n\r\n", -1},  // in the body
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", 2147483647},
  };
  for (const auto& c : lengths) {
    EXPECT_EQ(GetHttpContentLength(c.text.data(), static_cast<int>(c.text.size())), c.expected)
        << c.text;
  }
}

TEST(HttpText, UrlEncodeDecode) {
  // A blank becomes '+', hex digits are lower case, and bytes are encoded one by one without
  // regard to the character set.
  struct Case {
    const char* text;
    const char* expected;
  } encode[] = {
      {"a b&c", "a+b%26c"},
      {"x~y.z", "x~y.z"},
      {"\xE9", "%e9"},
      {"A-Z_0/9", "A-Z_0%2f9"},
      {"", ""},
  };
  for (const auto& c : encode) EXPECT_EQ(Owned(UrlEncode(c.text)), c.expected) << c.text;

  // Hex digits are read in either case. An escape that is cut short loses its '%' and keeps the
  // rest: "50%" gives "50" and "%4" gives "4".
  Case decode[] = {
      {"a%2Bb+c", "a+b c"},
      {"a%2bb", "a+b"},
      {"50%", "50"},
      {"%4", "4"},
      {"%e9", "\xE9"},
      {"plain", "plain"},
  };
  for (const auto& c : decode) EXPECT_EQ(Owned(UrlDecode(c.text)), c.expected) << c.text;

  const char* roundTrip = "key=v\xC3\xA4lue & more/100%";
  // The inner Owned result is a temporary that lives until the end of the full expression, so its
  // c_str() stays valid during the decoding.
  EXPECT_EQ(Owned(UrlDecode(Owned(UrlEncode(roundTrip)).c_str())), roundTrip);
  EXPECT_EQ(UrlEncode(nullptr), nullptr);
  EXPECT_EQ(UrlDecode(nullptr), nullptr);
}

TEST(HttpText, FindXmlBodyStart) {
  // The start is the index of the first body character: in "H\r\n<p>" that is 3. Only accents from
  // there on are replaced, and a two-byte accent shrinks to one character, so the text after it
  // moves up.
  struct Case {
    std::string text;
    int start;
    std::string after;
  } cases[] = {
      // Header end at 15, body from 19; grave accents become apostrophes.
      {"HTTP/1.1 200 OK\r\n\r\n<a t=`x`/>", 19, "HTTP/1.1 200 OK\r\n\r\n<a t='x'/>"},
      // UTF-8 text keeps its characters: "ô" is C3 B4.
      {"H\r\n<p>c\xC3\xB4te</p>", 3, "H\r\n<p>c\xC3\xB4te</p>"},
      // The UTF-8 acute accent and a stray B4 byte become one apostrophe each.
      {"H\n<p>it\xC2\xB4s \xB4x\xB4</p>", 2, "H\n<p>it's 'x'</p>"},
      // Accents before the body stay.
      {"`\n<p>`</p>", 2, "`\n<p>'</p>"},
      // No body start: the whole text is cleaned.
      {"<p>`\xB4</p>", 0, "<p>''</p>"},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    // The function edits the text in place, so it gets a writable copy with its own terminator.
    std::vector<char> buffer(c.text.begin(), c.text.end());
    buffer.push_back('\0');
    EXPECT_EQ(FindXmlBodyStart(buffer.data()), c.start) << c.text;
    EXPECT_EQ(std::string(buffer.data()), c.after) << c.text;
  }
  EXPECT_EQ(FindXmlBodyStart(nullptr), 0);
}

TEST(HttpText, SmallHelpers) {
  // "abc", CR LF and the terminator take 6 of the 7 bytes. A second CR LF would need 8, so the
  // call returns 0 and leaves the text alone.
  char text[7] = "abc";
  EXPECT_EQ(AppendCRLF(text, sizeof text), 1);
  EXPECT_STREQ(text, "abc\r\n");
  EXPECT_EQ(AppendCRLF(text, sizeof text), 0);  // would not fit with its terminator
  EXPECT_STREQ(text, "abc\r\n");
  EXPECT_EQ(IsValidSocket(-1), 0);
  // Descriptor 0 is a legal one, so validity must not be tested as being above zero.
  EXPECT_EQ(IsValidSocket(0), 1);
  EXPECT_EQ(HexDigitChar(0), '0');
  EXPECT_EQ(HexDigitChar(11), 'b');
  // Only the low four bits count: 0x1F is taken as 15.
  EXPECT_EQ(HexDigitChar(0x1F), 'f');
}

TEST_F(HttpClientTest, PostsExactRequestAndReturnsReply) {
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n<ok/>";
  LoopbackPeer peer(reply);
  // Sized for the reply as well as for the short body put in below, since both use this buffer.
  std::vector<char> buffer(8192);
  std::strcpy(buffer.data(), "a=1&b=2");
  // The last argument chooses the content type: 0 sends the body as a form, 1 as plain text, as
  // the second request shows. The Content-Length of 7 is the length of "a=1&b=2".
  ASSERT_EQ(HttpPost("127.0.0.1", peer.Port(), "/api/x?y=1", buffer.data(),
                     static_cast<int>(buffer.size()), 0),
            1);
  EXPECT_EQ(std::string(buffer.data()), reply);
  EXPECT_EQ(peer.Request(),
            "POST /api/x?y=1 HTTP/1.1\r\n"
            "Host: 127.0.0.1\r\n"
            "User-Agent: Halvorsmere/1.1\r\n"
            "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
            "Accept-Language: en-us,en;q=0.5\r\n"
            "Accept-Charset: ISO-8859-1,utf-8;q=0.7,*;q=0.7\r\n"
            "Connection: close\r\n"
            "Content-Length: 7\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n"
            "\r\n"
            "a=1&b=2");

  LoopbackPeer plain(reply);
  std::strcpy(buffer.data(), "");
  ASSERT_EQ(HttpPost("localhost", plain.Port(), "/", buffer.data(),
                     static_cast<int>(buffer.size()), 1),
            1);
  const std::string request = plain.Request();
  EXPECT_NE(request.find("\r\nContent-Length: 0\r\nContent-Type: text/plain\r\n\r\n"),
            std::string::npos)
      << request;
}

TEST_F(HttpClientTest, ReplyEndsByContentLengthWhilePeerStaysOpen) {
  // The peer keeps the connection open: only the announced length ends the
  // read before the time-out (which would give "error").
  const std::string replies[] = {
      "HTTP/1.1 200 OK\r\nContent-Length:5\r\n\r\nhello",
      "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
      "HTTP/1.1 204 OK\r\ncontent-length: 5\r\n\r\nhello",
      "HTTP/1.1 200 OK\nContent-Length: 0\n\n",
  };
  for (const auto& reply : replies) {
    // One case has no blank after the colon, one spells the field in lower case with status 204,
    // and one uses bare LF with length 0, which is complete as soon as the header ends.
    LoopbackPeer peer(reply, LoopbackPeer::kHoldOpen);
    char buffer[1024] = "";
    EXPECT_EQ(HttpPost("127.0.0.1", peer.Port(), "/", buffer, sizeof buffer, 1), 1);
    EXPECT_EQ(std::string(buffer), reply);
  }
}

TEST_F(HttpClientTest, FailedRepliesGiveError) {
  struct Case {
    std::string reply;
    LoopbackPeer::Mode mode;
    const char* why;
  } cases[] = {
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", LoopbackPeer::kClose, "404"},
      {"HTTP/1.1 500 Oops\r\n\r\n", LoopbackPeer::kClose, "500"},
      {"HTTP/1.1 20", LoopbackPeer::kClose, "status line cut short"},
      {"SMTP/1.1 200 OK\r\n\r\n", LoopbackPeer::kClose, "not HTTP"},
      {"", LoopbackPeer::kClose, "no reply"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort", LoopbackPeer::kClose,
       "body broken off"},
      {"", LoopbackPeer::kSilent, "server never answers"},
      {"HTTP/1.1 200 OK\r\n\r\npartial", LoopbackPeer::kHoldOpen, "never ends"},
  };
  // Two cases, the silent peer and the one that never closes, have to run into the receive
  // time-out, so it is cut to 300 ms.
  SetHttpTimeouts(2000, 300);
  for (const auto& c : cases) {
    LoopbackPeer peer(c.reply, c.mode);
    char buffer[1024] = "body";
    // The result is still 1, because the request was sent; the failure shows only in the buffer.
    // The check of the peer's request confirms that the body did arrive.
    EXPECT_EQ(HttpPost("127.0.0.1", peer.Port(), "/", buffer, sizeof buffer, 1), 1) << c.why;
    EXPECT_STREQ(buffer, "error") << c.why;
    EXPECT_NE(peer.Request().find("\r\n\r\nbody"), std::string::npos) << c.why;
  }
}

TEST_F(HttpClientTest, ReplyLongerThanBufferStaysInside) {
  constexpr int kSize = 512;  // room for the request, not for the reply
  const std::string body(1000, 'x');
  // The overflow has to be caught both when the length is known beforehand and when it shows only
  // as data keeps coming.
  for (const bool announced : {false, true}) {
    LoopbackPeer peer(announced ? "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + body
                                : "HTTP/1.1 200 OK\r\n\r\n" + body);
    // HttpPost is told of kSize bytes only. The 32 '#' behind them reveal a write past the end.
    std::vector<char> memory(kSize + 32, '#');
    std::strcpy(memory.data(), "hi");
    EXPECT_EQ(HttpPost("127.0.0.1", peer.Port(), "/", memory.data(), kSize, 1), 1);
    EXPECT_STREQ(memory.data(), "error");
    for (std::size_t i = kSize; i < memory.size(); ++i) ASSERT_EQ(memory[i], '#') << i;
  }
  // A reply that fills the buffer exactly still fits.
  const std::string exact = "HTTP/1.1 200 OK\r\n\r\n" + std::string(kSize - 1 - 19, 'y');
  // The reply has 19 header and 492 body characters, 511 in all, which with the terminator fills
  // the 512 bytes.
  LoopbackPeer peer(exact);
  std::vector<char> memory(kSize);
  EXPECT_EQ(HttpPost("127.0.0.1", peer.Port(), "/", memory.data(), kSize, 1), 1);
  EXPECT_EQ(std::string(memory.data()), exact);
}

TEST_F(HttpClientTest, RefusesUnsafeHostPathAndOversizedRequests) {
  LoopbackPeer peer("HTTP/1.1 200 OK\r\n\r\n");
  const std::string port = std::to_string(peer.Port());
  // Blanks, tabs and line breaks would break up the request line or add header lines, so host and
  // path may not contain them. The port has its own argument and the path too, hence no ':' or '/'
  // in the host.
  struct Case {
    std::string host, path;
  } cases[] = {
      {"127.0.0.1 ", "/"},
      {"127.0.0.1\r\nX-Injected: 1", "/"},
      {"127.0.0.1:" + port, "/"},
      {"127.0.0.1/x", "/"},
      {"", "/"},
      {"127.0.0.1", "/a b"},
      {"127.0.0.1", "/a\r\nX-Injected: 1"},
      {"127.0.0.1", "/a\nb"},
      {"127.0.0.1", "/a\tb"},
      {"127.0.0.1", "/" + std::string(100, 'p')},  // the request would not fit
  };
  for (const auto& c : cases) {
    char buffer[128] = "body";
    // A refusal gives 0 and keeps the body, unlike a bad reply, which gives 1 and overwrites it.
    EXPECT_EQ(HttpPost(c.host.c_str(), peer.Port(), c.path.c_str(), buffer, sizeof buffer, 1), 0)
        << c.host << " " << c.path;
    EXPECT_STREQ(buffer, "body");
  }
  char buffer[128] = "body";
  EXPECT_EQ(HttpPost(nullptr, peer.Port(), "/", buffer, sizeof buffer, 1), 0);
  EXPECT_EQ(HttpPost("127.0.0.1", peer.Port(), nullptr, buffer, sizeof buffer, 1), 0);
  // 70000 is beyond the highest TCP port, 65535.
  EXPECT_EQ(HttpPost("127.0.0.1", 70000, "/", buffer, sizeof buffer, 1), 0);
  // An empty request and no connection show that the refusals came before any connecting.
  EXPECT_EQ(peer.Request(), "");
  EXPECT_FALSE(peer.Connected());

  // Nobody listening.
  EXPECT_EQ(HttpPost("127.0.0.1", hmtest::FreeLoopbackPort(), "/", buffer, sizeof buffer, 1), 0);
  // A connection that cannot be made counts as not sent, so the body is still there for the
  // caller.
  EXPECT_STREQ(buffer, "body");
}

TEST_F(HttpClientTest, ExchangeOnOpenSocket) {
  const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
  LoopbackPeer peer(reply, LoopbackPeer::kHoldOpen);
  const int socket = platform::TcpConnect("127.0.0.1", peer.Port(), 2000);
  ASSERT_TRUE(IsValidSocket(socket));
  char buffer[256] = "GET /x HTTP/1.0\r\n\r\n";
  // The result is the number of bytes in the reply, header included, here 40. The peer holds the
  // connection open, so the read ends through Content-Length.
  EXPECT_EQ(HttpExchange(socket, buffer, sizeof buffer, 0), static_cast<int>(reply.size()));
  EXPECT_EQ(std::string(buffer), reply);
  // HttpExchange works on a socket opened by the caller, and closing it stays the caller's task.
  platform::SocketClose(socket);
  EXPECT_EQ(peer.Request(), "GET /x HTTP/1.0\r\n\r\n");
}
