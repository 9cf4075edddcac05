#include "common/HttpClient.h"

#include <atomic>
#include <chrono>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/DebugLog.h"
#include "common/TextHelpers.h"
#include "common/Utf.h"
#include "platform/Socket.h"

namespace {

std::atomic<int> g_connectTimeoutMs{kHttpDefaultConnectTimeoutMs};
std::atomic<int> g_receiveTimeoutMs{kHttpDefaultReceiveTimeoutMs};

constexpr int kReceiveChunk = 1024;

// How reading a reply ended.
enum class ReplyEnd {
  kComplete,  // Content-Length reached
  kClosed,    // the peer closed, nothing announced was missing
  kBroken,    // the peer closed before the announced length
  kFull,      // the buffer filled before the reply ended
  kTimedOut,
  kFailed,
};

struct Reply {
  int length;
  ReplyEnd end;
};

// Reads a reply into buffer (size bytes, zero-terminated), at most size - 1
// bytes, within timeoutMs in all.
Reply ReadReply(int socket, char* buffer, int size, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto msLeft = [&] {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
  };
  int used = 0;
  long long expected = -1;
  buffer[0] = '\0';
  for (;;) {
    if (expected >= 0 && used >= expected) return {used, ReplyEnd::kComplete};
    const int space = size - 1 - used;
    if (space <= 0) {
      // The reply may end exactly here: only the peer's close tells.
      char extra;
      const long n = platform::SocketReceive(socket, &extra, 1, msLeft());
      return {used, n == platform::kSocketClosed && expected < 0 ? ReplyEnd::kClosed
                                                                 : ReplyEnd::kFull};
    }
    const long n = platform::SocketReceive(socket, buffer + used,
                                           static_cast<std::size_t>(std::min(space, kReceiveChunk)),
                                           msLeft());
    if (n == platform::kSocketClosed) {
      return {used, expected >= 0 ? ReplyEnd::kBroken : ReplyEnd::kClosed};
    }
    if (n == platform::kSocketTimedOut) return {used, ReplyEnd::kTimedOut};
    if (n < 0) return {used, ReplyEnd::kFailed};
    used += static_cast<int>(n);
    buffer[used] = '\0';
    if (expected < 0) {
      const int contentLength = GetHttpContentLength(buffer, used);
      if (contentLength >= 0) {
        expected = static_cast<long long>(GetHttpHeaderLength(buffer, used)) + contentLength;
      }
    }
  }
}

// A host name or dotted address: no control characters, blanks, ':' or '/'
// that could change the request or the address.
bool IsAllowedHost(const char* host) {
  if (!host || !*host) return false;
  for (const char* p = host; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c <= 0x20 || c == 0x7F || c == ':' || c == '/') return false;
  }
  return true;
}

// A request path must not end the request line or add header lines.
bool IsAllowedPath(const char* path) {
  if (!path) return false;
  for (const char* p = path; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool IsSuccessReply(const char* reply, int length) {
  return length >= 12 && std::strncmp(reply, "HTTP/", 5) == 0 && reply[9] == '2' &&
         reply[10] == '0';
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Position just past the first occurrence of pattern within length bytes, or -1.
int FindEnd(const char* text, int length, std::string_view pattern) {
  const std::string_view view(text, static_cast<std::size_t>(length));
  const std::size_t at = view.find(pattern);
  return at == std::string_view::npos ? -1 : static_cast<int>(at + pattern.size());
}

}  // namespace

void SetHttpTimeouts(int connectMs, int receiveMs) {
  if (connectMs > 0) g_connectTimeoutMs = connectMs;
  if (receiveMs > 0) g_receiveTimeoutMs = receiveMs;
}

int GetHttpConnectTimeoutMs() { return g_connectTimeoutMs; }
int GetHttpReceiveTimeoutMs() { return g_receiveTimeoutMs; }

int HttpPost(const char* host, int port, const char* path, char* buffer, int size,
             int textPlain) {
  return HttpPostWithin(host, port, path, buffer, size, textPlain, GetHttpConnectTimeoutMs(),
                        GetHttpReceiveTimeoutMs());
}

int HttpPostWithin(const char* host, int port, const char* path, char* buffer, int size,
                   int textPlain, int connectMs, int receiveMs) {
  if (!buffer || size <= 0) return 0;
  if (!IsAllowedHost(host) || !IsAllowedPath(path) || port < 1 || port > 65535) {
    DebugLog("error: http request refused: host, port or path not allowed");
    return 0;
  }
  const std::size_t bodyLength = strnlen(buffer, static_cast<std::size_t>(size));
  if (bodyLength == static_cast<std::size_t>(size)) {
    DebugLog("error: http request body is not terminated within its buffer");
    return 0;
  }

  std::vector<char> request(static_cast<std::size_t>(size));
  const int headerLength = std::snprintf(
      request.data(), request.size(),
      "POST %s HTTP/1.1\r\n"
      "Host: %s\r\n"
      "User-Agent: Halvorsmere/1.1\r\n"
      "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
      "Accept-Language: en-us,en;q=0.5\r\n"
      "Accept-Charset: ISO-8859-1,utf-8;q=0.7,*;q=0.7\r\n"
      "Connection: close\r\n"
      "Content-Length: %zu\r\n"
      "Content-Type: %s\r\n"
      "\r\n",
      path, host, bodyLength, textPlain ? "text/plain" : "application/x-www-form-urlencoded");
  if (headerLength < 0 || static_cast<std::size_t>(headerLength) + bodyLength >= request.size()) {
    DebugLog("error: http request to '%s' does not fit in %d bytes", host, size);
    return 0;
  }
  std::memcpy(request.data() + headerLength, buffer, bodyLength + 1);
  const std::size_t requestLength = static_cast<std::size_t>(headerLength) + bodyLength;

  const int socket = platform::TcpConnect(host, port, connectMs);
  if (!IsValidSocket(socket)) {
    DebugLog("error: http connection to '%s' port %d failed", host, port);
    return 0;
  }
  buffer[0] = '\0';

  bool ok = false;
  Reply reply{0, ReplyEnd::kFailed};
  if (platform::SocketSend(socket, request.data(), requestLength, receiveMs) ==
      static_cast<long>(requestLength)) {
    reply = ReadReply(socket, request.data(), size, receiveMs);
    ok = reply.end == ReplyEnd::kComplete || reply.end == ReplyEnd::kClosed;
    if (reply.end == ReplyEnd::kFull) {
      DebugLog("error: http reply from '%s' is longer than %d bytes", host, size - 1);
    } else if (reply.end == ReplyEnd::kTimedOut) {
      DebugLog("error: http reply from '%s' timed out", host);
    }
  }
  if (ok && IsSuccessReply(request.data(), reply.length)) {
    std::memcpy(buffer, request.data(), static_cast<std::size_t>(reply.length) + 1);
  } else {
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", "error");
  }
  platform::SocketShutdownSend(socket);
  platform::SocketClose(socket);
  return 1;
}

int HttpExchange(int socket, char* buffer, int size, int alreadySent) {
  if (!IsValidSocket(socket) || !buffer || size <= 0) return 0;
  if (!alreadySent) {
    const std::size_t length = strnlen(buffer, static_cast<std::size_t>(size));
    if (platform::SocketSend(socket, buffer, length, GetHttpReceiveTimeoutMs()) !=
        static_cast<long>(length)) {
      return 0;
    }
  }
  return ReadReply(socket, buffer, size, GetHttpReceiveTimeoutMs()).length;
}

int GetHttpHeaderLength(const char* text, int length) {
  if (!text || length <= 0) return length;
  for (std::string_view end : {"\r\n\r\n", "\n\n", "\r\r"}) {
    const int at = FindEnd(text, length, end);
    if (at >= 0) return at;
  }
  return length;
}

int HasHttpHeaderEnd(const char* text, int length) {
  if (!text || length <= 0) return 0;
  for (std::string_view end : {"\r\n\r\n", "\n\n", "\r\r"}) {
    if (FindEnd(text, length, end) >= 0) return 1;
  }
  return 0;
}

int GetHttpContentLength(const char* text, int length) {
  if (!HasHttpHeaderEnd(text, length)) return -1;
  static constexpr std::string_view kName = "content-length:";
  const int headerLength = GetHttpHeaderLength(text, length);
  const int nameLength = static_cast<int>(kName.size());
  for (int i = 0; i + nameLength <= headerLength; ++i) {
    if (i > 0 && text[i - 1] != '\n' && text[i - 1] != '\r') continue;
    int k = 0;
    while (k < nameLength && AsciiLower(text[i + k]) == kName[static_cast<std::size_t>(k)]) ++k;
    if (k < nameLength) continue;
    int j = i + nameLength;
    while (j < length && (text[j] == ' ' || text[j] == '\t')) ++j;
    long long value = 0;
    for (; j < length && text[j] >= '0' && text[j] <= '9'; ++j) {
      value = value * 10 + (text[j] - '0');
      if (value > INT_MAX) value = INT_MAX;
    }
    return static_cast<int>(value);
  }
  return -1;
}

char* UrlEncode(const char* text) {
  if (!text) return nullptr;
  const std::size_t n = std::strlen(text);
  char* out = static_cast<char*>(std::malloc(n * 3 + 1));
  if (!out) return nullptr;
  char* w = out;
  for (const char* p = text; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        c == '-' || c == '.' || c == '_' || c == '~') {
      *w++ = static_cast<char>(c);
    } else if (c == ' ') {
      *w++ = '+';
    } else {
      *w++ = '%';
      *w++ = HexDigitChar(c >> 4);
      *w++ = HexDigitChar(c);
    }
  }
  *w = '\0';
  return out;
}

char* UrlDecode(const char* text) {
  if (!text) return nullptr;
  const std::size_t n = std::strlen(text);
  char* out = static_cast<char*>(std::malloc(n + 1));
  if (!out) return nullptr;
  char* w = out;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == '+') {
      *w++ = ' ';
    } else if (text[i] == '%') {
      // A '%' without two characters after it is dropped.
      if (i + 2 < n) {
        *w++ = static_cast<char>(16 * HexDigitValue(text[i + 1]) + HexDigitValue(text[i + 2]));
        i += 2;
      }
    } else {
      *w++ = text[i];
    }
  }
  *w = '\0';
  return out;
}

int FindXmlBodyStart(char* text) {
  if (!text) return 0;
  const std::size_t n = std::strlen(text);
  std::size_t start = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (text[i] == '<' && (text[i - 1] == '\r' || text[i - 1] == '\n')) {
      start = i;
      break;
    }
  }
  // Reading stays at or ahead of writing, so the scan sees original bytes.
  const std::string_view original(text, n);
  std::size_t r = start;
  std::size_t w = start;
  while (r < n) {
    const auto b = static_cast<unsigned char>(text[r]);
    if (b == 0x60) {
      text[w++] = '\'';
      ++r;
    } else if (b == 0xC2 && r + 1 < n && static_cast<unsigned char>(text[r + 1]) == 0xB4) {
      text[w++] = '\'';
      r += 2;
    } else if (const std::size_t len = Utf8CharLength(original, r); len > 0) {
      std::memmove(text + w, text + r, len);
      w += len;
      r += len;
    } else {
      text[w++] = b == 0xB4 ? '\'' : static_cast<char>(b);
      ++r;
    }
  }
  text[w] = '\0';
  return static_cast<int>(start);
}

int AppendCRLF(char* text, std::size_t size) {
  if (!text) return 0;
  const std::size_t n = strnlen(text, size);
  if (n + 3 > size) return 0;
  std::memcpy(text + n, "\r\n", 3);
  return 1;
}

int IsValidSocket(int socket) { return socket != -1; }

char HexDigitChar(int value) { return "0123456789abcdef"[value & 15]; }
