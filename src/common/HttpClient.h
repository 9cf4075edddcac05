#pragma once
// A small blocking HTTP/1.1 client and the text helpers around it. Plain
// functions without shared state (apart from the time-outs); they block the
// calling thread, never longer than the time-outs allow.
#include <cstddef>

constexpr int kHttpDefaultConnectTimeoutMs = 5000;
constexpr int kHttpDefaultReceiveTimeoutMs = 30000;

// Time-outs of every later HttpPost / HttpExchange, process-wide. The receive
// time-out bounds the whole wait for a reply. Values below 1 are ignored.
void SetHttpTimeouts(int connectMs, int receiveMs);
int GetHttpConnectTimeoutMs();
int GetHttpReceiveTimeoutMs();

// Posts buffer's text to host:port/path and reads the reply into buffer.
// size is the capacity of buffer and bounds both the request and the reply.
// textPlain: "Content-Type: text/plain", else form-encoded.
// Returns 1 once the exchange with the server ended: buffer then holds the
// whole reply (header and body) for a 2xx status, else "error" (also for a
// reply that did not fit, broke off or timed out). Returns 0, buffer
// unchanged, when the host or path is not allowed (control characters,
// blanks, ':' or '/' in the host; control characters or blanks in the path),
// the request does not fit, the host does not resolve or the connection fails.
int HttpPost(const char* host, int port, const char* path, char* buffer, int size,
             int textPlain);
// HttpPost with its own connect and receive time-outs (the process-wide ones
// are left alone).
int HttpPostWithin(const char* host, int port, const char* path, char* buffer, int size,
                   int textPlain, int connectMs, int receiveMs);

// Sends buffer's text unless alreadySent (0 when not all of it went out), then
// reads the reply into buffer (at most size - 1 bytes, zero-terminated) until
// its Content-Length is reached, the peer closes, the buffer is full or the
// receive time-out passes. Returns the number of bytes read.
int HttpExchange(int socket, char* buffer, int size, int alreadySent);

// Offset just past the first "\r\n\r\n", else "\n\n", else "\r\r" within
// length bytes; length when there is none.
int GetHttpHeaderLength(const char* text, int length);
// 1 when one of the three header ends occurs within length bytes.
int HasHttpHeaderEnd(const char* text, int length);
// The Content-Length header's value (name matched without case at the start
// of a header line, blanks after the colon skipped); -1 before the header end
// is in or without the header.
int GetHttpContentLength(const char* text, int length);

// Form encoding: letters, digits and "-._~" stay, blank becomes "+", every
// other byte "%xx". The result is malloc'd (release with free); null for null.
char* UrlEncode(const char* text);
// "+" becomes a blank, "%xx" its byte; a "%" with fewer than two characters
// after it is dropped. malloc'd; null for null.
char* UrlDecode(const char* text);

// The index of the first "<" (from index 1 on) right after a CR or LF, 0 when
// there is none. From there to the end, grave accents, the UTF-8 acute accent
// (C2 B4) and stray 0xB4 bytes outside UTF-8 characters become apostrophes,
// in place (the text may get shorter).
int FindXmlBodyStart(char* text);

// Appends CR LF when it fits in size bytes with the terminator; 1 when done.
int AppendCRLF(char* text, std::size_t size);
int IsValidSocket(int socket);
// "0123456789abcdef"[value & 15].
char HexDigitChar(int value);
